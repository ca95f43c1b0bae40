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
// restores from them, the history's thinning and the layout upgrade, with
// the writes of the two files of the user's own beside the book: drafts of
// the pages being edited (the draft store, in the data folder) and the
// search index catching up with each change (in the cache folder). After
// the cut the draft store must hold every draft written before it (or be
// set aside and reported, never stopping the book), and the search index
// must open and, once caught up, find exactly what the book holds.
// SK_POWERCUT_RUNS sets the number of cuts (200 by default); the figures are
// printed at the end. A long run needs QTEST_FUNCTION_TIMEOUT (ms) beyond
// Qt Test's five minutes.

#include "data/bookkey.h"
#include "data/booklayout.h"
#include "data/booktable.h"
#include "data/draftstore.h"
#include "data/pagehistory.h"
#include "data/readahead.h"
#include "data/sqlite.h"
#include "filelayer.h"
#include "platform/error.h"
#include "search/query.h"
#include "search/searchindex.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
        // What the test's disk holds is what the system holds: the sync
        // only marks the file's writes as safe from the power cut.
        (void)flags;
        FileLog& log = power.files[f.path];
        log.sectors.clear();
        log.syncedSize = sizeOf(f);
        return SQLITE_OK;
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

// The drafts in the store: the page's rowid and the draft's text.
using Drafts = std::map<qint64, QByteArray>;

// The one change under way when the power went.
struct InFlight {
    enum Kind { None, Update, Insert, Delete } kind = None;
    qint64 rowid = 0;
    Expected after;
};
// The draft write or removal under way when the power went.
struct DraftInFlight {
    bool active = false;
    qint64 page = 0;
    std::optional<QByteArray> after; // none: a removal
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
    Workload(const QString& fileName, const data::BookKey& draftKey, QRandomGenerator& random,
             int run)
        : m_file(fileName), m_draftKey(draftKey), m_random(random), m_run(run) {}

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
            m_drafts.open(data::DraftStore::pathFor(m_file), m_draftKey);
            for (const data::Draft& draft : m_drafts.all())
                m_draftsWritten[draft.page] = draft.body;
            // As the program does at the opening: the index is made when
            // there is none, built to the end and brought up to date.
            m_index = search::SearchIndex::open({m_file, password.toUtf8(), m_table.derivedKey()});
            if (!m_index)
                throw platform::Error(QStringLiteral("the book has no search index"));
            while (m_index->buildSome(4) > 0) {
            }
            m_index->catchUp();
            m_indexCaughtUp = m_index->caughtUpTo();
            data::history::Recorder recorder(m_table);
            const int upgradeAt = m_random.bounded(steps);
            for (int step = 0; step < steps && !power.off; ++step) {
                if (step == upgradeAt)
                    upgrade();
                else
                    change(recorder, step);
                if (!power.off) {
                    m_index->catchUp();
                    m_indexCaughtUp = m_index->caughtUpTo();
                }
            }
        } catch (const platform::Error& error) {
            if (!power.off)
                m_error = error.text();
        }
        m_index.reset();
        m_drafts.close();
        m_table.close();
    }

    const Book& book() const { return m_book; }
    const InFlight& inFlight() const { return m_inFlight; }
    int acknowledged() const { return m_acknowledged; }
    // How far the index had caught up with the book's log when its last
    // update returned (its commits are not synced one by one).
    qint64 indexCaughtUp() const { return m_indexCaughtUp; }
    const Drafts& drafts() const { return m_draftsWritten; }
    const DraftInFlight& draftInFlight() const { return m_draftInFlight; }
    int draftsAcknowledged() const { return m_draftsAcknowledged; }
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
        } else if (what < 52) {
            // Typing paused on a page not stored yet: only its draft is written.
            writeDraft(pick(), pageText(m_random, m_run, step));
            return;
        } else {
            // Typing, its draft, the post, and the draft's removal.
            const qint64 rowid = pick();
            Expected after = m_book[rowid];
            after.aciklama = pageText(m_random, m_run, step);
            writeDraft(rowid, after.aciklama);
            m_table.gotoBookmark(rowid);
            m_inFlight = {InFlight::Update, rowid, after};
            m_table.edit();
            m_table.setFieldValue("Aciklama", after.aciklama);
            m_table.post();
            m_book[rowid] = after;
            m_inFlight = {};
            ++m_acknowledged;
            removeDraft(rowid);
            return;
        }
        m_inFlight = {};
        ++m_acknowledged;
    }

    void writeDraft(qint64 page, const QByteArray& text) {
        m_draftInFlight = {true, page, text};
        data::Draft draft;
        draft.page = page;
        draft.konu = m_book[page].konu;
        draft.altkonu = m_book[page].altkonu;
        draft.body = text;
        draft.base = data::pageDigest(draft.konu, draft.altkonu, m_book[page].aciklama);
        draft.saved = QDateTime::currentDateTime();
        m_drafts.write(draft);
        m_draftsWritten[page] = text;
        m_draftInFlight = {};
        ++m_draftsAcknowledged;
    }

    void removeDraft(qint64 page) {
        m_draftInFlight = {true, page, std::nullopt};
        m_drafts.remove(page);
        m_draftsWritten.erase(page);
        m_draftInFlight = {};
        ++m_draftsAcknowledged;
    }

    qint64 pick() {
        auto it = m_book.begin();
        std::advance(it, m_random.bounded(int(m_book.size())));
        return it->first;
    }

    QString m_file;
    data::BookKey m_draftKey;
    QRandomGenerator& m_random;
    int m_run;
    data::BookTable m_table;
    data::DraftStore m_drafts;
    std::unique_ptr<search::SearchIndex> m_index;
    Book m_book;
    InFlight m_inFlight;
    Drafts m_draftsWritten;
    DraftInFlight m_draftInFlight;
    int m_acknowledged = 0;
    qint64 m_indexCaughtUp = 0;
    int m_draftsAcknowledged = 0;
    QString m_error;
};

// What the book holds after the cut, against what was acknowledged.
QString checkBook(const QString& fileName, const data::BookKey& key, const Book& expected,
                  const InFlight& inFlight, Book* holds = nullptr) {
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
        if (holds)
            *holds = found;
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

// What the draft store holds after the cut: every draft written before it,
// and the one under way written or not. A store the cut damaged is set
// aside and reported, and a new one made: never a reason to refuse the book.
QString checkDrafts(const QString& path, const data::BookKey& key, const Drafts& expected,
                    const DraftInFlight& inFlight, bool& setAside) {
    data::DraftStore store;
    try {
        store.open(path, key);
    } catch (const platform::Error& error) {
        return QStringLiteral("the draft store does not open: %1").arg(error.text());
    }
    setAside = !store.setAside().isEmpty();
    if (setAside)
        return QFileInfo::exists(store.setAside()) && store.all().isEmpty()
                   ? QString()
                   : QStringLiteral("the damaged draft store was not set aside for a new one");
    Drafts found;
    for (const data::Draft& draft : store.all())
        found[draft.page] = draft.body;
    Drafts pages = expected;
    pages.insert(found.begin(), found.end());
    for (const auto& [page, unused] : pages) {
        const auto want = expected.find(page);
        const auto got = found.find(page);
        const bool same = (want == expected.end()) == (got == found.end()) &&
                          (got == found.end() || got->second == want->second);
        const bool underWay = inFlight.active && inFlight.page == page &&
                              (inFlight.after ? got != found.end() && got->second == *inFlight.after
                                              : got == found.end());
        if (!same && !underWay)
            return QStringLiteral("the draft of page %1 is not the last one written").arg(page);
    }
    return {};
}

// A page the workload wrote: "{\rtf1 <run> <step> <words>}".
bool written(const QByteArray& page) {
    return page.startsWith("{\\rtf1 ") && page.size() > 7 &&
           (std::isdigit(static_cast<unsigned char>(page[7])) || page[7] == '-');
}
// The first of the page's random words, each page's own.
QByteArray ownWord(const QByteArray& page) {
    const QList<QByteArray> words = page.mid(7).split(' ');
    return words.size() > 2 ? words[2] : QByteArray();
}
bool holdsWord(const QByteArray& page, const QByteArray& word) {
    return page.contains(' ' + word + ' ') || page.contains(' ' + word + '}');
}

// The search index after the cut: it opens (or is made again), and once
// caught up with the book and built to the end it finds every page by its
// names and its own words, and nothing the book no longer holds.
QString checkIndex(const QString& fileName, const data::BookKey& key, const Book& book, bool& built,
                   qint64 caughtUp = 0, bool* lost = nullptr) {
    try {
        auto index = search::SearchIndex::open({fileName, password.toUtf8(), key});
        if (!index)
            return QStringLiteral("the search index does not open");
        built = !index->complete();
        // The cut took index commits that had returned, while the book kept
        // the posts they followed: the catching up below must redo them.
        if (lost)
            *lost = index->complete() && index->caughtUpTo() < caughtUp;
        index->catchUp();
        while (index->buildSome(50) > 0) {
        }
        const auto found = [&](const QString& text) {
            std::set<qint64> rowids;
            const search::Results results = index->search(search::Query(text, true));
            for (const search::Result& result : results.pages)
                rowids.insert(result.rowid);
            return rowids;
        };
        std::set<qint64> all, untouched;
        for (const auto& [rowid, page] : book) {
            all.insert(rowid);
            if (!written(page.aciklama))
                untouched.insert(rowid);
        }
        if (found(QStringLiteral("sayfa")) != all)
            return QStringLiteral("the index does not list the book's pages by name");
        if (found(QStringLiteral("başlangıç")) != untouched)
            return QStringLiteral("the index finds text the book no longer holds");
        for (const auto& [rowid, page] : book) {
            if (!written(page.aciklama))
                continue;
            const QByteArray word = ownWord(page.aciklama);
            std::set<qint64> holders;
            for (const auto& [other, otherPage] : book)
                if (holdsWord(otherPage.aciklama, word))
                    holders.insert(other);
            if (found(QString::fromLatin1(word)) != holders)
                return QStringLiteral("the index does not find page %1 by its words").arg(rowid);
        }
    } catch (const platform::Error& error) {
        return QStringLiteral("the search index: %1").arg(error.text());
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
        // The user's data and cache folders, for the drafts and the index.
        m_ws = std::make_unique<testsupport::Workspace>();
        // A book of the layout before the history: the upgrade is part of the work.
        m_template = m_dir.filePath("vorlage.mdb");
        QList<testsupport::Page> pages;
        for (int i = 0; i < 6; ++i)
            pages.append({QStringLiteral("Konu %1").arg(i % 3), QStringLiteral("Sayfa %1").arg(i),
                          testsupport::rtfPage(QStringLiteral("başlangıç %1").arg(i))});
        testsupport::makeBook(m_template, password, pages);
        {
            data::SqliteDb db;
            QCOMPARE(db.open(m_template), SQLITE_OK);
            db.key(password.toUtf8());
            db.exec("DROP TABLE SarmalkentGecmis");
            db.exec("DROP TABLE SarmalkentSilinen");
            db.exec("PRAGMA user_version = 1");
            m_key = data::BookKey::forFile(m_template, password.toUtf8());
            QVERIFY(!m_key.isEmpty());
        }
        // The book's index, built, and its draft store with a draft left
        // from before: where each run starts.
        m_book = m_dir.filePath("Data.mdb");
        QVERIFY(QFile::copy(m_template, m_book));
        {
            data::BookTable table;
            table.setFileName(m_book);
            table.setPassword(password);
            table.open();
            m_draftKey = data::draftKey(table);
            QVERIFY(!m_draftKey.isEmpty());
            data::DraftStore drafts;
            drafts.open(data::DraftStore::pathFor(m_book), m_draftKey);
            data::Draft draft;
            draft.page = table.bookmark();
            draft.konu = table.fieldText("Konu");
            draft.altkonu = table.fieldText("Altkonu");
            draft.body = "{\\rtf1 -2 0 eskitaslak}";
            drafts.write(draft);
            drafts.close();
            auto index = search::SearchIndex::open({m_book, password.toUtf8(), {}});
            QVERIFY(index);
            while (index->buildSome(50) > 0) {
            }
            m_indexFile = index->fileName();
        }
        for (const QString& file : {data::DraftStore::pathFor(m_book), m_indexFile})
            QVERIFY(QFile::copy(file, m_dir.filePath(QFileInfo(file).fileName())));
        power.files.clear();
    }

    // Counts the calls of a whole workload without a cut, so that the cuts
    // fall anywhere inside one; then cuts at random points.
    void cutsLoseNothingAcknowledged() {
        const int runs = runsWanted();
        const quint32 seed = quint32(qEnvironmentVariableIntValue("SK_POWERCUT_SEED"));
        constexpr int Steps = 14;
        long long longest = 1;
        {
            startRun(true);
            QRandomGenerator random(seed);
            power = {};
            Workload work(m_book, m_draftKey, random, -1);
            work.run(Steps);
            QCOMPARE(work.error(), QString());
            QVERIFY(work.acknowledged() > Steps / 2);
            QVERIFY(work.draftsAcknowledged() > 0);
            longest = std::max(10LL, power.calls);
            Book holds;
            QCOMPARE(checkBook(m_book, m_key, work.book(), work.inFlight(), &holds), QString());
            bool setAside = false, built = false;
            QCOMPARE(checkDrafts(data::DraftStore::pathFor(m_book), m_draftKey, work.drafts(),
                                 work.draftInFlight(), setAside),
                     QString());
            QVERIFY(!setAside);
            QCOMPARE(checkIndex(m_book, m_key, holds, built), QString());
            QVERIFY(!built);
        }
        CutFigures figures;
        int acknowledged = 0, draftsAcknowledged = 0, draftsSetAside = 0, indexBuilt = 0;
        int indexLost = 0;
        int cutDuring = 0;
        QElapsedTimer timer;
        timer.start();
        for (int run = 0; run < runs; ++run) {
            QRandomGenerator random(seed * 100003u + quint32(run));
            // One run in four starts without an index: its first build is
            // part of the work.
            startRun(random.bounded(4) != 0);
            power = {};
            power.cutAt = 1 + random.bounded(int(longest + longest / 4));
            const auto landing = Landing(random.bounded(3));
            Workload work(m_book, m_draftKey, random, run);
            work.run(Steps);
            cutDuring += power.off ? 1 : 0;
            power.cutAt = -1;
            power.off = true; // nothing more reaches the disk until the cut is applied
            applyCut(landing, random, figures);
            power = {};
            acknowledged += work.acknowledged();
            draftsAcknowledged += work.draftsAcknowledged();
            QCOMPARE(work.error(), QString());
            Book holds;
            bool setAside = false, built = false, lost = false;
            QString failure = checkBook(m_book, m_key, work.book(), work.inFlight(), &holds);
            if (failure.isEmpty())
                failure = checkDrafts(data::DraftStore::pathFor(m_book), m_draftKey, work.drafts(),
                                      work.draftInFlight(), setAside);
            if (failure.isEmpty())
                failure = checkIndex(m_book, m_key, holds, built, work.indexCaughtUp(), &lost);
            if (!failure.isEmpty())
                QFAIL(qPrintable(QStringLiteral("run %1 (seed %2, landing %3): %4")
                                     .arg(run)
                                     .arg(seed)
                                     .arg(int(landing))
                                     .arg(failure)));
            draftsSetAside += setAside ? 1 : 0;
            indexBuilt += built ? 1 : 0;
            indexLost += lost ? 1 : 0;
        }
        qInfo("power cuts: %d runs, %d cut inside the work, %d changes acknowledged and found, "
              "%d draft writes and removals acknowledged and found, %d draft stores set aside, "
              "%d indexes built again or finished after the cut, %d lost index commits that had "
              "returned and caught up, sectors dropped %lld, kept %lld, left between %lld, %.1f s",
              runs, cutDuring, acknowledged, draftsAcknowledged, draftsSetAside, indexBuilt,
              indexLost, figures.sectorsDropped, figures.sectorsKept, figures.sectorsBetween,
              timer.elapsed() / 1000.0);
        QVERIFY(cutDuring > runs / 2);
        // The index's commits are not synced one by one: cuts do take some
        // that had returned, and the checks above found them caught up.
        if (runs >= 100)
            QVERIFY(indexLost > 0);
    }

private:
    // The book, its draft store and (when asked for) its index as each run
    // finds them.
    void startRun(bool withIndex) {
        const QString drafts = data::DraftStore::pathFor(m_book);
        for (const QString& folder :
             {QFileInfo(drafts).absolutePath(), QFileInfo(m_indexFile).absolutePath()}) {
            QDir(folder).removeRecursively();
            QVERIFY(QDir().mkpath(folder));
        }
        QFile::remove(m_book);
        QFile::remove(m_book + "-journal");
        QVERIFY(QFile::copy(m_template, m_book));
        QFile::setPermissions(m_book, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(QFile::copy(m_dir.filePath(QFileInfo(drafts).fileName()), drafts));
        QFile::setPermissions(drafts, QFile::ReadOwner | QFile::WriteOwner);
        if (withIndex) {
            QVERIFY(QFile::copy(m_dir.filePath(QFileInfo(m_indexFile).fileName()), m_indexFile));
            QFile::setPermissions(m_indexFile, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<testsupport::Workspace> m_ws;
    QString m_template;
    QString m_book;
    QString m_indexFile;
    data::BookKey m_key;
    data::BookKey m_draftKey;
};

QTEST_GUILESS_MAIN(TestPowerCut)
#include "test_powercut.moc"
