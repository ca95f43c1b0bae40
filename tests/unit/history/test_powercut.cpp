// Power cuts under the program's own storage path. A file layer of the
// test's sits under the read-ahead layer (and so under the page cipher,
// which works in the engine above both): it passes every call through to the
// disk and remembers, for each 512-byte sector written since that file's
// last completed sync, what the sector held before and after each write. At
// a chosen call the power goes: nothing more reaches the disk, and each
// unsynced sector is left as it was before the writes (dropped), as the last
// one left it (kept), or as any write in between left it (written out of
// order), by a seeded draw. The book is then opened again: it must pass the
// engine's integrity check and hold every post and delete that returned
// before the cut; the one under way may have happened or not, whole.
//
// The workload mixes posts, new pages, deletes (to the deleted pages),
// restores from them, the history's thinning and the layout upgrade.
// SK_POWERCUT_RUNS sets the number of cuts (200 by default); the figures are
// printed at the end. A long run needs QTEST_FUNCTION_TIMEOUT (ms) beyond
// Qt Test's five minutes.

#include "data/bookkey.h"
#include "data/booklayout.h"
#include "data/booktable.h"
#include "data/pagehistory.h"
#include "data/readahead.h"
#include "data/sqlite.h"
#include "filelayer.h"
#include "platform/error.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString password = QStringLiteral("Elektrik;Kesildi");
constexpr int Sector = 512;

// ---- the test's file layer ----

struct SectorLog {
    bool beyondEnd = false;         // the sector lay past the synced end of the file
    std::vector<QByteArray> states; // [0] before the first unsynced write, then after each
};
struct FileLog {
    sqlite3_int64 syncedSize = 0;
    std::map<sqlite3_int64, SectorLog> sectors;
};

struct PowerState {
    std::map<std::string, FileLog> files; // by path
    long long calls = 0;                  // writes, syncs, truncates and deletes so far
    long long cutAt = -1;                 // the call at which the power goes; -1: never
    bool off = false;
} power;

// Whether the power goes with this call (or went before).
bool powerFails() {
    if (power.off)
        return true;
    ++power.calls;
    if (power.cutAt >= 0 && power.calls >= power.cutAt)
        power.off = true;
    return power.off;
}

class CutLayer : public testsupport::FileLayer {
public:
    int write(File& f, const void* b, int n, sqlite3_int64 o) override {
        if (powerFails())
            return SQLITE_IOERR_WRITE;
        FileLog& log = power.files[f.path];
        const sqlite3_int64 first = o / Sector;
        const sqlite3_int64 last = (o + n - 1) / Sector;
        for (sqlite3_int64 s = first; s <= last; ++s) {
            SectorLog& sector = log.sectors[s];
            if (sector.states.empty()) {
                sector.beyondEnd = (s + 1) * Sector > log.syncedSize;
                sector.states.push_back(readSector(f, s));
            }
        }
        const int rc = FileLayer::write(f, b, n, o);
        for (sqlite3_int64 s = first; s <= last; ++s)
            log.sectors[s].states.push_back(readSector(f, s));
        return rc;
    }
    int truncate(File& f, sqlite3_int64 size) override {
        if (powerFails())
            return SQLITE_IOERR_TRUNCATE;
        return FileLayer::truncate(f, size);
    }
    int sync(File& f, int flags) override {
        if (powerFails())
            return SQLITE_IOERR_FSYNC;
        const int rc = FileLayer::sync(f, flags);
        if (rc == SQLITE_OK) {
            FileLog& log = power.files[f.path];
            log.sectors.clear();
            log.syncedSize = sizeOf(f);
        }
        return rc;
    }
    void opened(File& f) override {
        if (!f.path.empty() && !power.files.count(f.path))
            power.files[f.path].syncedSize = sizeOf(f);
    }
    int remove(const char* path, int syncDir) override {
        if (powerFails())
            return SQLITE_IOERR_DELETE;
        power.files.erase(path);
        return FileLayer::remove(path, syncDir);
    }

private:
    QByteArray readSector(File& f, sqlite3_int64 sector) {
        QByteArray bytes(Sector, '\0');
        // A short read fills the rest with zeros, which is what is wanted.
        FileLayer::read(f, bytes.data(), Sector, sector * Sector);
        return bytes;
    }
} cutLayer;

// How the unsynced sectors land when the power goes.
enum class Landing { Dropped, Kept, Mixed };

struct CutFigures {
    long long sectorsDropped = 0, sectorsKept = 0, sectorsBetween = 0;
};

// Puts each unsynced sector as the power cut leaves it.
void applyCut(Landing landing, QRandomGenerator& random, CutFigures& figures) {
    for (auto& [path, log] : power.files) {
        if (log.sectors.empty())
            continue;
        QFile file(QString::fromStdString(path));
        if (!file.exists() || !file.open(QIODevice::ReadWrite))
            continue;
        sqlite3_int64 end = log.syncedSize;
        for (auto& [s, sector] : log.sectors) {
            size_t pick = sector.states.size() - 1;
            if (landing == Landing::Dropped)
                pick = 0;
            else if (landing == Landing::Mixed)
                pick = size_t(random.bounded(int(sector.states.size())));
            (pick == 0                          ? figures.sectorsDropped
             : pick + 1 == sector.states.size() ? figures.sectorsKept
                                                : figures.sectorsBetween)++;
            file.seek(s * Sector);
            file.write(sector.states[pick]);
            // A sector past the synced end that never reached the disk does
            // not make the file longer.
            if (pick > 0 || !sector.beyondEnd)
                end = std::max(end, (s + 1) * Sector);
        }
        // What lies past the last sector that reached the disk is gone.
        if (file.size() > end)
            file.resize(end);
    }
    power.files.clear();
}

// ---- the workload ----

struct Expected {
    QString konu;
    QString altkonu;
    QByteArray aciklama;
};
using Book = std::map<qint64, Expected>;

// The one change under way when the power went.
struct InFlight {
    enum Kind { None, Update, Insert, Delete } kind = None;
    qint64 rowid = 0;
    Expected after;
};

QByteArray pageText(QRandomGenerator& random, int run, int step) {
    // Some pages span several file pages, so that a torn page would show.
    const int length = random.bounded(2) ? random.bounded(40, 300) : random.bounded(1500, 7000);
    QByteArray text =
        QByteArray("{\\rtf1 ") + QByteArray::number(run) + " " + QByteArray::number(step) + " ";
    while (text.size() < length)
        text += QByteArray::number(random.generate(), 36) + ' ';
    return text + '}';
}

struct RunResult {
    bool cut = false;
    int acknowledged = 0;
    QString failure; // empty when the book came back as it must
};

class Workload {
public:
    Workload(const QString& fileName, QRandomGenerator& random, int run)
        : m_file(fileName), m_random(random), m_run(run) {}

    // Runs until the power goes or the steps are done; never throws.
    void run(int steps) {
        try {
            m_table.setFileName(m_file);
            m_table.setPassword(password);
            m_table.open();
            for (int i = 0; i < m_table.recordCount(); ++i) {
                if (i)
                    m_table.next();
                m_book[m_table.bookmark()] = {m_table.fieldText("Konu"),
                                              m_table.fieldText("Altkonu"),
                                              m_table.fieldValue("Aciklama").toByteArray()};
            }
            data::history::Recorder recorder(m_table);
            const int upgradeAt = m_random.bounded(steps);
            for (int step = 0; step < steps && !power.off; ++step) {
                if (step == upgradeAt)
                    upgrade();
                else
                    change(recorder, step);
            }
        } catch (const platform::Error& error) {
            if (!power.off)
                m_error = error.text();
        }
        m_table.close();
    }

    const Book& book() const { return m_book; }
    const InFlight& inFlight() const { return m_inFlight; }
    int acknowledged() const { return m_acknowledged; }
    // What stopped the work other than the power cut.
    const QString& error() const { return m_error; }

private:
    void upgrade() {
        data::BookUpgrade upgrade;
        QSignalSpy finished(&upgrade, &data::BookUpgrade::finished);
        upgrade.start(m_file, password, m_table.recordCount(), m_table.derivedKey());
        (void)finished.wait(20000);
    }

    void change(data::history::Recorder& recorder, int step) {
        const int what = m_random.bounded(100);
        if (m_book.empty() || what < 15) {
            m_inFlight = {InFlight::Insert,
                          0,
                          {QStringLiteral("Konu %1").arg(m_random.bounded(4)),
                           QStringLiteral("Sayfa %1").arg(step), pageText(m_random, m_run, step)}};
            m_table.insert();
            m_table.setFieldValue("Konu", m_inFlight.after.konu);
            m_table.setFieldValue("Altkonu", m_inFlight.after.altkonu);
            m_table.setFieldValue("Aciklama", m_inFlight.after.aciklama);
            m_table.post();
            m_book[m_table.bookmark()] = m_inFlight.after;
        } else if (what < 25) {
            const qint64 rowid = pick();
            m_table.gotoBookmark(rowid);
            m_inFlight = {InFlight::Delete, rowid, {}};
            m_table.remove();
            m_book.erase(rowid);
        } else if (what < 32) {
            if (!data::history::hasTables(m_table.connection()))
                return;
            const auto deleted = data::history::deletedPages(m_table.connection());
            if (deleted.isEmpty())
                return;
            const auto& page = deleted[m_random.bounded(int(deleted.size()))];
            const data::history::Stored stored =
                data::history::deletedPage(m_table.connection(), page.id);
            m_inFlight = {InFlight::Insert,
                          0,
                          {stored.konu.toVariant().toString(),
                           stored.altkonu.toVariant().toString(), stored.aciklama.bytes}};
            recorder.restoreDeleted(page.id);
            m_book[m_table.bookmark()] = m_inFlight.after;
        } else if (what < 37) {
            m_inFlight = {};
            if (!data::history::hasTables(m_table.connection()))
                return;
            data::history::thin(m_table.connection(), {0, 20000}, data::history::nowMs());
        } else {
            const qint64 rowid = pick();
            m_table.gotoBookmark(rowid);
            Expected after = m_book[rowid];
            after.aciklama = pageText(m_random, m_run, step);
            m_inFlight = {InFlight::Update, rowid, after};
            m_table.edit();
            m_table.setFieldValue("Aciklama", after.aciklama);
            m_table.post();
            m_book[rowid] = after;
        }
        m_inFlight = {};
        ++m_acknowledged;
    }

    qint64 pick() {
        auto it = m_book.begin();
        std::advance(it, m_random.bounded(int(m_book.size())));
        return it->first;
    }

    QString m_file;
    QRandomGenerator& m_random;
    int m_run;
    data::BookTable m_table;
    Book m_book;
    InFlight m_inFlight;
    int m_acknowledged = 0;
    QString m_error;
};

// What the book holds after the cut, against what was acknowledged.
QString checkBook(const QString& fileName, const data::BookKey& key, const Book& expected,
                  const InFlight& inFlight) {
    data::SqliteDb db;
    if (db.open(fileName) != SQLITE_OK)
        return QStringLiteral("the book does not open");
    try {
        db.keyWith(key, password.toUtf8());
        {
            data::SqliteStatement check(db, "PRAGMA integrity_check");
            if (!check.step() || check.columnText(0) != QLatin1String("ok"))
                return QStringLiteral("integrity check: %1").arg(check.columnText(0));
        }
        Book found;
        {
            data::SqliteStatement rows(db, "SELECT rowid, Konu, Altkonu, Aciklama FROM Sarmalkent");
            while (rows.step())
                found[rows.columnInt64(0)] = {rows.columnText(1), rows.columnText(2),
                                              rows.columnStored(3).bytes};
        }
        const auto same = [](const Expected& a, const Expected& b) {
            return a.konu == b.konu && a.altkonu == b.altkonu && a.aciklama == b.aciklama;
        };
        for (const auto& [rowid, page] : expected) {
            const auto it = found.find(rowid);
            const bool underWay = inFlight.rowid == rowid;
            if (it == found.end()) {
                if (underWay && inFlight.kind == InFlight::Delete)
                    continue;
                return QStringLiteral("page %1 is missing").arg(rowid);
            }
            if (!same(it->second, page) && !(underWay && inFlight.kind == InFlight::Update &&
                                             same(it->second, inFlight.after)))
                return QStringLiteral("page %1 is neither its old nor its new version").arg(rowid);
        }
        for (const auto& [rowid, page] : found)
            if (!expected.count(rowid) &&
                !(inFlight.kind == InFlight::Insert && same(page, inFlight.after)))
                return QStringLiteral("page %1 was never acknowledged").arg(rowid);
        // History and deleted pages are whole and readable.
        if (data::history::hasTables(db)) {
            data::SqliteStatement history(
                db, "SELECT (SELECT count(*) + coalesce(sum(length(Aciklama)), 0) FROM "
                    "SarmalkentGecmis), (SELECT count(*) FROM SarmalkentSilinen)");
            history.step();
        }
    } catch (const platform::Error& error) {
        return error.text();
    }
    return {};
}

int runsWanted() {
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("SK_POWERCUT_RUNS", &ok);
    return ok && runs > 0 ? runs : 200;
}

} // namespace

class TestPowerCut : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Under the read-ahead layer: the default one when that is first asked for.
        QVERIFY(cutLayer.install("sarmalkent-test-powercut"));
        QVERIFY(m_dir.isValid());
        // A book of the layout before the history: the upgrade is part of the work.
        m_template = m_dir.filePath("vorlage.mdb");
        QList<testsupport::Page> pages;
        for (int i = 0; i < 6; ++i)
            pages.append({QStringLiteral("Konu %1").arg(i % 3), QStringLiteral("Sayfa %1").arg(i),
                          testsupport::rtfPage(QStringLiteral("başlangıç %1").arg(i))});
        testsupport::makeBook(m_template, password, pages);
        data::SqliteDb db;
        QCOMPARE(db.open(m_template), SQLITE_OK);
        db.key(password.toUtf8());
        db.exec("DROP TABLE SarmalkentGecmis");
        db.exec("DROP TABLE SarmalkentSilinen");
        db.exec("PRAGMA user_version = 1");
        m_key = data::BookKey::forFile(m_template, password.toUtf8());
        QVERIFY(!m_key.isEmpty());
        db.close();
        power.files.clear();
    }

    // Counts the calls of a whole workload without a cut, so that the cuts
    // fall anywhere inside one; then cuts at random points.
    void cutsLoseNothingAcknowledged() {
        const int runs = runsWanted();
        const quint32 seed = quint32(qEnvironmentVariableIntValue("SK_POWERCUT_SEED"));
        const QString book = m_dir.filePath("Data.mdb");
        constexpr int Steps = 14;
        long long longest = 1;
        {
            QFile::remove(book);
            QVERIFY(QFile::copy(m_template, book));
            QRandomGenerator random(seed);
            power = {};
            Workload work(book, random, -1);
            work.run(Steps);
            QCOMPARE(work.error(), QString());
            QVERIFY(work.acknowledged() > Steps / 2);
            longest = std::max(10LL, power.calls);
            QCOMPARE(checkBook(book, m_key, work.book(), work.inFlight()), QString());
        }
        CutFigures figures;
        int acknowledged = 0;
        int cutDuring = 0;
        QElapsedTimer timer;
        timer.start();
        for (int run = 0; run < runs; ++run) {
            QFile::remove(book);
            QFile::remove(book + "-journal");
            QVERIFY(QFile::copy(m_template, book));
            QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
            QRandomGenerator random(seed * 100003u + quint32(run));
            power = {};
            power.cutAt = 1 + random.bounded(int(longest + longest / 4));
            const auto landing = Landing(random.bounded(3));
            Workload work(book, random, run);
            work.run(Steps);
            cutDuring += power.off ? 1 : 0;
            power.cutAt = -1;
            power.off = true; // nothing more reaches the disk until the cut is applied
            applyCut(landing, random, figures);
            power = {};
            acknowledged += work.acknowledged();
            QCOMPARE(work.error(), QString());
            const QString failure = checkBook(book, m_key, work.book(), work.inFlight());
            if (!failure.isEmpty())
                QFAIL(qPrintable(QStringLiteral("run %1 (seed %2, landing %3): %4")
                                     .arg(run)
                                     .arg(seed)
                                     .arg(int(landing))
                                     .arg(failure)));
        }
        qInfo("power cuts: %d runs, %d cut inside the work, %d changes acknowledged and found, "
              "sectors dropped %lld, kept %lld, left between %lld, %.1f s",
              runs, cutDuring, acknowledged, figures.sectorsDropped, figures.sectorsKept,
              figures.sectorsBetween, timer.elapsed() / 1000.0);
        QVERIFY(cutDuring > runs / 2);
    }

private:
    QTemporaryDir m_dir;
    QString m_template;
    data::BookKey m_key;
};

QTEST_GUILESS_MAIN(TestPowerCut)
#include "test_powercut.moc"
