#include "data/pagehistory.h"

#include "data/booktable.h"
#include "platform/error.h"
#include "platform/wipe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sqlcipher/sqlite3.h>

namespace data {
namespace history {

namespace {

std::function<qint64()>& clock() {
    static std::function<qint64()> c;
    return c;
}

constexpr qint64 DayMs = 24LL * 60 * 60 * 1000;

qint64 sizeOf(const SqliteValue* fields) {
    qint64 size = 0;
    for (int f = 0; f < 3; ++f)
        size += fields[f].bytes.size();
    return size;
}

bool sameFields(const SqliteValue* a, const SqliteValue* b) {
    for (int f = 0; f < 3; ++f)
        if (a[f].type != b[f].type || a[f].bytes != b[f].bytes || a[f].integer != b[f].integer ||
            a[f].real != b[f].real)
            return false;
    return true;
}

QList<Entry> list(SqliteDb& db, const char* sql, qint64 page) {
    QList<Entry> entries;
    SqliteStatement query(db, sql);
    if (page)
        query.bind(1, QVariant(page));
    while (query.step()) {
        Entry e;
        e.id = query.columnInt64(0);
        e.page = query.columnInt64(1);
        e.when = QDateTime::fromMSecsSinceEpoch(query.columnInt64(2));
        e.konu = query.columnText(3);
        e.altkonu = query.columnText(4);
        e.bytes = query.columnInt64(5);
        entries << e;
    }
    return entries;
}

Stored read(SqliteDb& db, const char* sql, qint64 id) {
    SqliteStatement query(db, sql);
    query.bind(1, QVariant(id));
    if (!query.step())
        throw platform::Error(QStringLiteral("İstenen sürüm kitapta artık yok."));
    return {query.columnStored(0), query.columnStored(1), query.columnStored(2)};
}

// Runs work in a transaction of its own unless one is open already.
template <typename Work> void inTransaction(SqliteDb& db, Work work) {
    const bool own = sqlite3_get_autocommit(db.handle()) != 0;
    if (own)
        db.exec("BEGIN IMMEDIATE");
    try {
        work();
        if (own)
            db.exec("COMMIT");
    } catch (...) {
        if (own)
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

void createTables(SqliteDb& db) {
    db.exec("CREATE TABLE IF NOT EXISTS SarmalkentGecmis (Id INTEGER PRIMARY KEY, Sayfa INTEGER "
            "NOT NULL, Zaman INTEGER NOT NULL, Konu TEXT, Altkonu TEXT, Aciklama BLOB, Boyut "
            "INTEGER NOT NULL)");
    db.exec("CREATE INDEX IF NOT EXISTS SarmalkentGecmisSayfa ON SarmalkentGecmis (Sayfa, Zaman)");
    db.exec("CREATE TABLE IF NOT EXISTS SarmalkentSilinen (Id INTEGER PRIMARY KEY, Sayfa INTEGER "
            "NOT NULL, Zaman INTEGER NOT NULL, Konu TEXT, Altkonu TEXT, Aciklama BLOB, Boyut "
            "INTEGER NOT NULL)");
}

bool hasTables(SqliteDb& db) {
    SqliteStatement query(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                              "IN ('SarmalkentGecmis', 'SarmalkentSilinen')");
    return query.step() && query.columnInt64(0) == 2;
}

qint64 nowMs() {
    return clock() ? clock()() : QDateTime::currentMSecsSinceEpoch();
}

void setClockForTests(std::function<qint64()> c) {
    clock() = std::move(c);
}

QList<Entry> versions(SqliteDb& db, qint64 page) {
    return list(db,
                "SELECT Id, Sayfa, Zaman, Konu, Altkonu, Boyut FROM SarmalkentGecmis WHERE Sayfa "
                "= ? ORDER BY Zaman DESC, Id DESC",
                page);
}

Stored version(SqliteDb& db, qint64 id) {
    return read(db, "SELECT Konu, Altkonu, Aciklama FROM SarmalkentGecmis WHERE Id = ?", id);
}

int thin(SqliteDb& db, const Budget& budget, qint64 now) {
    int removed = 0;
    inTransaction(db, [&] {
        // Older than the days kept whole: the last version of each page's day.
        const qint64 cutoff = now - qint64(budget.keepAllDays) * DayMs;
        SqliteStatement daily(db, "DELETE FROM SarmalkentGecmis WHERE Zaman < ?1 AND Id NOT IN "
                                  "(SELECT max(Id) FROM SarmalkentGecmis WHERE Zaman < ?1 GROUP "
                                  "BY Sayfa, Zaman / 86400000)");
        daily.bind(1, QVariant(cutoff));
        daily.step();
        removed += db.changes();
        qint64 total = totalBytes(db);
        if (total <= budget.maxBytes)
            return;
        std::vector<qint64> drop;
        {
            SqliteStatement oldest(db, "SELECT Id, Boyut FROM SarmalkentGecmis ORDER BY Zaman, Id");
            while (total > budget.maxBytes && oldest.step()) {
                drop.push_back(oldest.columnInt64(0));
                total -= oldest.columnInt64(1);
            }
        }
        SqliteStatement del(db, "DELETE FROM SarmalkentGecmis WHERE Id = ?");
        for (const qint64 id : drop) {
            del.bind(1, QVariant(id));
            del.step();
            del.reset();
        }
        removed += int(drop.size());
    });
    return removed;
}

void clearAll(SqliteDb& db) {
    // Versions of deleted pages stay with them until they are deleted for good.
    inTransaction(db, [&] { db.exec("DELETE FROM SarmalkentGecmis WHERE Sayfa > 0"); });
}

qint64 totalBytes(SqliteDb& db) {
    SqliteStatement sum(db, "SELECT coalesce(sum(Boyut), 0) FROM SarmalkentGecmis");
    return sum.step() ? sum.columnInt64(0) : 0;
}

QList<Entry> deletedPages(SqliteDb& db) {
    return list(db,
                "SELECT Id, Sayfa, Zaman, Konu, Altkonu, Boyut FROM SarmalkentSilinen ORDER BY "
                "Zaman DESC, Id DESC",
                0);
}

Stored deletedPage(SqliteDb& db, qint64 id) {
    return read(db, "SELECT Konu, Altkonu, Aciklama FROM SarmalkentSilinen WHERE Id = ?", id);
}

void purgeDeleted(SqliteDb& db, qint64 id) {
    inTransaction(db, [&] {
        SqliteStatement versions(db, "DELETE FROM SarmalkentGecmis WHERE Sayfa = ?");
        versions.bind(1, QVariant(-id));
        versions.step();
        SqliteStatement page(db, "DELETE FROM SarmalkentSilinen WHERE Id = ?");
        page.bind(1, QVariant(id));
        page.step();
    });
}

void purgeAllDeleted(SqliteDb& db) {
    inTransaction(db, [&] {
        db.exec("DELETE FROM SarmalkentGecmis WHERE Sayfa < 0");
        db.exec("DELETE FROM SarmalkentSilinen");
    });
}

Recorder::Recorder(BookTable& table) : m_table(&table) {
    m_observer =
        table.addWriteObserver([this](SqliteDb& db, BookTable::WriteKind kind, qint64 rowid,
                                      const SqliteValue* before, const SqliteValue* after) {
            if (kind == BookTable::WriteKind::Update && sameFields(before, after))
                return;
            record(db, int(kind), rowid, before);
        });
}

Recorder::~Recorder() {
    if (m_table)
        m_table->removeWriteObserver(m_observer);
}

// A version goes in under a savepoint: should the history table fail, the
// post itself still goes through.
void Recorder::record(SqliteDb& db, int kind, qint64 rowid, const SqliteValue* before) {
    const auto writeKind = BookTable::WriteKind(kind);
    if (writeKind == BookTable::WriteKind::Insert && !m_restoring)
        return;
    db.exec("SAVEPOINT sayfagecmisi");
    try {
        if (!hasTables(db))
            createTables(db);
        const qint64 now = nowMs();
        if (writeKind == BookTable::WriteKind::Update) {
            SqliteStatement insert(db, "INSERT INTO SarmalkentGecmis (Sayfa, Zaman, Konu, "
                                       "Altkonu, Aciklama, Boyut) VALUES (?, ?, ?, ?, ?, ?)");
            insert.bind(1, QVariant(rowid));
            insert.bind(2, QVariant(now));
            for (int f = 0; f < 3; ++f)
                insert.bind(3 + f, before[f]);
            insert.bind(6, QVariant(sizeOf(before)));
            insert.step();
        } else if (writeKind == BookTable::WriteKind::Delete) {
            SqliteStatement insert(db, "INSERT INTO SarmalkentSilinen (Sayfa, Zaman, Konu, "
                                       "Altkonu, Aciklama, Boyut) VALUES (?, ?, ?, ?, ?, ?)");
            insert.bind(1, QVariant(rowid));
            insert.bind(2, QVariant(now));
            for (int f = 0; f < 3; ++f)
                insert.bind(3 + f, before[f]);
            insert.bind(6, QVariant(sizeOf(before)));
            insert.step();
            // The page's versions go with it, under the deleted page's id
            // (negative), so that a new page given the same rowid starts afresh.
            SqliteStatement move(db, "UPDATE SarmalkentGecmis SET Sayfa = ? WHERE Sayfa = ?");
            move.bind(1, QVariant(-db.lastInsertRowId()));
            move.bind(2, QVariant(rowid));
            move.step();
        } else {
            SqliteStatement move(db, "UPDATE SarmalkentGecmis SET Sayfa = ? WHERE Sayfa = ?");
            move.bind(1, QVariant(rowid));
            move.bind(2, QVariant(-m_restoring));
            move.step();
            SqliteStatement drop(db, "DELETE FROM SarmalkentSilinen WHERE Id = ?");
            drop.bind(1, QVariant(m_restoring));
            drop.step();
        }
        db.exec("RELEASE sayfagecmisi");
    } catch (const platform::Error& error) {
        sqlite3_exec(db.handle(), "ROLLBACK TO sayfagecmisi", nullptr, nullptr, nullptr);
        sqlite3_exec(db.handle(), "RELEASE sayfagecmisi", nullptr, nullptr, nullptr);
        // Restoring a deleted page that cannot leave the list would leave it
        // twice in the book: that post stops.
        if (writeKind == BookTable::WriteKind::Insert)
            throw;
        setAside(db, error.text());
    }
}

void Recorder::setAside(SqliteDb& db, const QString& why) {
    // Renamed, not dropped: what can still be read of it stays in the file.
    const QString suffix = QString::number(nowMs());
    const QByteArray sql = QStringLiteral("ALTER TABLE SarmalkentGecmis RENAME TO "
                                          "\"SarmalkentGecmis_bozuk_%1\"; "
                                          "DROP INDEX IF EXISTS SarmalkentGecmisSayfa")
                               .arg(suffix)
                               .toUtf8();
    db.exec("SAVEPOINT kenara");
    try {
        db.exec(sql.constData());
        createTables(db);
        db.exec("RELEASE kenara");
    } catch (const platform::Error&) {
        sqlite3_exec(db.handle(), "ROLLBACK TO kenara", nullptr, nullptr, nullptr);
        sqlite3_exec(db.handle(), "RELEASE kenara", nullptr, nullptr, nullptr);
    }
    if (m_report)
        m_report(QStringLiteral("Sayfa geçmişi okunamadı ya da yazılamadı; kenara alındı, "
                                "yeni bir geçmiş başlatıldı. Sayfanız kaydedildi.\n\n%1")
                     .arg(why));
}

void Recorder::restoreDeleted(qint64 id) {
    const Stored page = deletedPage(m_table->connection(), id);
    m_table->checkBrowseMode();
    m_table->insert();
    m_table->setFieldValue(QStringLiteral("Konu"), page.konu.toVariant());
    m_table->setFieldValue(QStringLiteral("Altkonu"), page.altkonu.toVariant());
    m_table->setFieldValue(QStringLiteral("Aciklama"), page.aciklama.toVariant());
    m_restoring = id;
    try {
        m_table->post();
    } catch (...) {
        m_restoring = 0;
        m_table->cancel();
        throw;
    }
    m_restoring = 0;
}

void Recorder::restoreVersion(qint64 id) {
    const Stored old = version(m_table->connection(), id);
    // The page's text comes back; its names stay as they are now, as the
    // tree shows them.
    m_table->edit();
    m_table->setFieldValue(QStringLiteral("Aciklama"), old.aciklama.toVariant());
    m_table->post();
}

} // namespace history

namespace backup {

namespace {
const QString suffix = QStringLiteral(".yedek");
}

QString folderFor(const QString& bookFile, const QString& folder) {
    return folder.isEmpty() ? QFileInfo(bookFile).absolutePath() : folder;
}

QString fileFor(const QString& bookFile, const QString& folder, const QDate& day) {
    return QDir(folderFor(bookFile, folder))
        .filePath(QFileInfo(bookFile).fileName() + QLatin1Char('.') +
                  day.toString(QStringLiteral("yyyy-MM-dd")) + suffix);
}

bool exists(const QString& bookFile, const QString& folder, const QDate& day) {
    return QFileInfo::exists(fileFor(bookFile, folder, day));
}

QStringList existing(const QString& bookFile, const QString& folder) {
    const QDir dir(folderFor(bookFile, folder));
    const QString pattern = QFileInfo(bookFile).fileName() + QStringLiteral(".????-??-??") + suffix;
    QStringList names = dir.entryList({pattern}, QDir::Files, QDir::Name);
    for (QString& name : names)
        name = dir.filePath(name);
    return names;
}

void make(const QString& bookFile, const BookKey& key, const QByteArray& password,
          const QString& folder, const QDate& day, int keep) {
    const QString target = fileFor(bookFile, folder, day);
    const QString partial = target + QStringLiteral(".yaziliyor");
    const auto fail = [&](const QString& why) {
        QFile::remove(partial);
        throw platform::Error(
            QStringLiteral("Kitabın yedeği alınamadı (%1):\n%2").arg(target, why));
    };
    if (!QDir().mkpath(folderFor(bookFile, folder)))
        fail(QStringLiteral("klasör yapılamadı"));
    {
        QFile made(partial);
        if (!made.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(made.errorString());
        made.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    {
        SqliteDb source;
        if (source.open(bookFile) != SQLITE_OK)
            fail(QStringLiteral("kitap açılamadı"));
        source.keyWith(key, password);
        sqlite3_busy_timeout(source.handle(), 5000);
        SqliteDb copy;
        if (copy.open(partial) != SQLITE_OK)
            fail(QStringLiteral("yedek dosyası açılamadı"));
        // Keyed with the password, not the book's key: the copy has a salt
        // of its own, and opens with the book's password as the book does.
        copy.key(password);
        sqlite3_backup* work = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
        if (!work)
            fail(copy.errorText());
        int rc = SQLITE_OK;
        do {
            rc = sqlite3_backup_step(work, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(20);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(work);
        if (rc != SQLITE_DONE)
            fail(describeEngineError(rc, QString::fromUtf8(sqlite3_errstr(rc))));
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        fail(QStringLiteral("yedek dosyası yerine konamadı"));
    QStringList all = existing(bookFile, folder);
    while (all.size() > keep)
        QFile::remove(all.takeFirst());
}

} // namespace backup

} // namespace data
