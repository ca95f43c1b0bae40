/*
 * Saves the drafts of a book's pages in an encrypted SQLite file and reads them back, off the
 * caller's thread. The caller gets a key from draftKey() and a path from pathFor();
 * DraftWriter::open() returns the drafts already stored, and write() and remove() then only queue
 * jobs. The writer's thread alone opens, uses and closes the DraftStore, which therefore has no
 * lock; the mutex guards the queue, the busy and stop flags and the first error. readStoredPage()
 * and pageDigest() give the book's present version, to compare with a draft's base.
 */
#include "data/draftstore.h"

#include "data/sqlite.h"
#include "platform/error.h"
#include "platform/wipe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <future>
#include <utility>

namespace data {

QByteArray pageDigest(const QString& konu, const QString& altkonu, const QByteArray& page) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each part with its length, so that no two pages' parts run together
    // into the same bytes.
    for (const QByteArray& part : {konu.toUtf8(), altkonu.toUtf8(), page}) {
        // The size counts UTF-8 bytes: "ab" and "c" hash as "2:ab1:c", "a" and "bc" as "1:a2:bc".
        const QByteArray size = QByteArray::number(part.size()) + ':';
        hash.addData(size);
        hash.addData(part);
    }
    return hash.result();
}

namespace {

// The UTF-8 copy of the password is wiped on both ways out, also when keying throws.
void keyBookConnection(const BookTable& table, SqliteDb& db) {
    QByteArray password = table.password().toUtf8();
    try {
        db.keyWith(table.derivedKey(), password);
    } catch (...) {
        platform::wipe(password);
        throw;
    }
    platform::wipe(password);
}

} // namespace

StoredPage readStoredPage(const BookTable& table, Bookmark page) {
    StoredPage result;
    SqliteDb db;
    if (const int rc = db.open(table.fileName()); rc != 0)
        throw platform::Error(describeEngineError(rc, table.fileName()));
    keyBookConnection(table, db);
    SqliteStatement row(db, "SELECT Konu, Altkonu, Aciklama FROM Sarmalkent WHERE rowid = ?");
    row.bind(1, QVariant(page));
    // No such row is not an error: the result goes back with found still false.
    if (!row.step())
        return result;
    result.found = true;
    result.konu = row.columnText(0);
    result.altkonu = row.columnText(1);
    result.page = row.columnStored(2).bytes;
    return result;
}

BookKey draftKey(const BookTable& table) {
    if (!table.active())
        return BookKey();
    BookKey key = table.derivedKey();
    // Without a key at hand, the same book key is worked out from the file and the password.
    if (key.isEmpty()) {
        QByteArray password = table.password().toUtf8();
        key = BookKey::forFile(table.fileName(), password);
        platform::wipe(password);
    }
    // The label must stay as it is: with another key the stores already on disk could not be read,
    // and open() would set them aside.
    return key.derived("Sarmalkent taslak deposu");
}

DraftStore::DraftStore() = default;
DraftStore::~DraftStore() = default;

QString DraftStore::pathFor(const QString& bookFile) {
    // The path is made absolute first, so that the name does not depend on the working directory.
    // A book that is moved or renamed gets another store.
    const QString book = QFileInfo(bookFile).absoluteFilePath();
    const QByteArray name =
        QCryptographicHash::hash(book.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                               .filePath(QStringLiteral("taslaklar"));
    return QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".db"));
}

bool DraftStore::isOpen() const {
    return m_db && m_db->isOpen();
}

void DraftStore::close() {
    m_db.reset();
}

void DraftStore::open(const QString& path, const BookKey& key) {
    close();
    m_setAside.clear();
    if (key.isEmpty())
        throw platform::Error(QStringLiteral("Taslak deposu için kitabın anahtarı alınamadı."));
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw platform::Error(
            QStringLiteral("Taslak klasörü oluşturulamadı (%1).").arg(info.absolutePath()));
    QFile::setPermissions(info.absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    try {
        openAndCheck(path, key);
        return;
    } catch (const platform::Error&) {
        close();
        // With no file there, making it failed and there is nothing to set aside, so the error
        // goes to the caller.
        if (!QFileInfo::exists(path))
            throw;
    }
    // The store cannot be read: it is kept aside for whoever wants to look
    // at it, and the book goes on with a new one.
    const QString aside =
        path + QStringLiteral(".bozuk-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (!QFile::rename(path, aside))
        throw platform::Error(
            QStringLiteral("Taslak deposu bozuk ve bir kenara ayrılamadı (%1).").arg(path));
    // The new store takes the same path, and SQLite would take side files left there for its own.
    for (const char* tail : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(tail));
    m_setAside = aside;
    // This second try is not caught: its error reaches the caller, and m_setAside still names the
    // file that was moved.
    openAndCheck(path, key);
}

void DraftStore::openAndCheck(const QString& path, const BookKey& key) {
    if (!QFileInfo::exists(path)) {
        // Owner-only from the first byte.
        QFile file(path);
        // NewOnly fails if the file has appeared since the test above, rather than emptying it.
        // SQLite takes an empty file as a new database.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw platform::Error(
                QStringLiteral("Taslak deposu oluşturulamadı (%1).").arg(file.errorString()));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    auto connection = std::make_unique<SqliteDb>();
    if (const int rc = connection->open(path); rc != 0)
        throw platform::Error(describeEngineError(rc, path));
    // The key must be given before any statement reads the file. A failure from here on leads
    // open() to set the file aside.
    connection->keyWith(key, QByteArray());
    SqliteDb& db = *connection;
    // Deleted drafts are overwritten in the file, as deleted pages are.
    db.exec("PRAGMA secure_delete = ON");
    db.exec("PRAGMA journal_mode = WAL");
    // In WAL mode, FULL syncs the log at each commit, so a draft once written outlasts a power
    // cut.
    db.exec("PRAGMA synchronous = FULL");
    {
        SqliteStatement check(db, "PRAGMA quick_check");
        if (!check.step() || check.columnText(0) != QLatin1String("ok"))
            throw platform::Error(QStringLiteral("Taslak deposu bozuk."));
    }
    db.exec("CREATE TABLE IF NOT EXISTS Taslak (Sayfa INTEGER PRIMARY KEY, Konu TEXT, "
            "Altkonu TEXT, Metin BLOB, Taban BLOB, Zaman INTEGER)");
    {
        // A store of another shape is no store of ours.
        SqliteStatement probe(db, "SELECT Sayfa, Konu, Altkonu, Metin, Taban, Zaman FROM "
                                  "Taslak LIMIT 0");
        probe.step();
    }
    // Taken over only after every check, so isOpen() is never true for a store that failed one.
    m_db = std::move(connection);
}

void DraftStore::write(const Draft& draft) {
    if (!isOpen())
        return;
    // Sayfa is the primary key, so a newer draft replaces the page's older one.
    SqliteStatement put(*m_db, "INSERT OR REPLACE INTO Taslak (Sayfa, Konu, Altkonu, Metin, "
                               "Taban, Zaman) VALUES (?, ?, ?, ?, ?, ?)");
    put.bind(1, QVariant(draft.page));
    put.bind(2, QVariant(draft.konu));
    put.bind(3, QVariant(draft.altkonu));
    put.bind(4, QVariant(draft.body));
    put.bind(5, QVariant(draft.base));
    put.bind(6, QVariant(draft.saved.toMSecsSinceEpoch()));
    put.step();
}

void DraftStore::remove(Bookmark page) {
    if (!isOpen())
        return;
    SqliteStatement del(*m_db, "DELETE FROM Taslak WHERE Sayfa = ?");
    del.bind(1, QVariant(page));
    del.step();
}

QList<Draft> DraftStore::all() {
    QList<Draft> drafts;
    if (!isOpen())
        return drafts;
    SqliteStatement rows(*m_db, "SELECT Sayfa, Konu, Altkonu, Metin, Taban, Zaman FROM Taslak "
                                "ORDER BY Sayfa");
    while (rows.step()) {
        Draft draft;
        draft.page = rows.columnInt64(0);
        draft.konu = rows.columnText(1);
        draft.altkonu = rows.columnText(2);
        draft.body = rows.columnStored(3).bytes;
        draft.base = rows.columnStored(4).bytes;
        draft.saved = QDateTime::fromMSecsSinceEpoch(rows.columnInt64(5));
        drafts.append(draft);
    }
    return drafts;
}

// m_thread is the last member declared, so the mutex, the conditions and the queue exist before
// loop() uses them.
DraftWriter::DraftWriter() : m_thread([this] { loop(); }) {}

DraftWriter::~DraftWriter() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so that loop() cannot test the flag, miss the change and then sleep
        // through the wake-up.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DraftWriter::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // An empty queue here means m_stop is set; while jobs remain they are still run, even
            // when stopping.
            if (m_jobs.empty()) {
                // Stopping with nothing left: the store closes on this thread.
                m_store.close();
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Set under the same lock as the removal from the queue, or flush() could find the
            // queue empty while this job still runs.
            m_busy = true;
        }
        QString error;
        try {
            // Run without the lock, so post() does not wait for the disk.
            job.run();
        } catch (const platform::Error& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        {
            std::lock_guard lock(m_mutex);
            // The first error is kept until takeError() fetches it; later ones are dropped.
            if (!error.isEmpty() && m_error.isEmpty())
                m_error = error;
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

void DraftWriter::post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        // Only a write that is the last job waiting is replaced: one
        // followed by a removal must stay in its place.
        if (job.writes != 0 && !m_jobs.empty() && m_jobs.back().writes == job.writes) {
            m_jobs.back().run = std::move(job.run);
            return;
        }
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

// The job holds references to this call's locals, which stay valid because get() waits for it.
// Exceptions from work pass through the promise to the caller, not into m_error. Calling this from
// a job would wait forever, as the one thread would be waiting for itself.
void DraftWriter::runSync(const std::function<void()>& work) {
    std::promise<void> done;
    auto result = done.get_future();
    post({0, [&work, &done] {
              try {
                  work();
                  done.set_value();
              } catch (...) {
                  done.set_exception(std::current_exception());
              }
          }});
    result.get();
}

QList<Draft> DraftWriter::open(const QString& path, const BookKey& key, QString* setAside) {
    QList<Draft> drafts;
    runSync([&] {
        m_store.open(path, key);
        if (setAside)
            *setAside = m_store.setAside();
        // Read in the same job as the opening, so no queued write can come in between.
        drafts = m_store.all();
    });
    return drafts;
}

void DraftWriter::close() {
    // Writes queued earlier are stored first; those queued later do nothing until a store is
    // opened again.
    runSync([this] { m_store.close(); });
}

void DraftWriter::write(Draft draft) {
    // Copied out before the draft is moved into the job.
    const Bookmark page = draft.page;
    post({page, [this, draft = std::move(draft)] { m_store.write(draft); }});
}

void DraftWriter::remove(Bookmark page) {
    post({0, [this, page] { m_store.remove(page); }});
}

void DraftWriter::flush() {
    std::unique_lock lock(m_mutex);
    // Both conditions are needed: the last job leaves the queue before it runs. Errors are not
    // raised here but left for takeError().
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

QString DraftWriter::takeError() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_error, QString());
}

} // namespace data
