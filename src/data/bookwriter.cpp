/*
 * Builds a book file in one pass: the constructor opens an empty file, sets its key, creates the
 * page table and begins a transaction, addPage() fills the table through one prepared statement,
 * and finish() adds the index, the change log, the history tables and the layout version before
 * committing. addPage() may be called only before finish(), which drops the statement. A writer
 * destroyed without finish() rolls the transaction back.
 */
#include "data/bookwriter.h"

#include "data/booklayout.h"
#include "data/changelog.h"
#include "data/pagehistory.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

namespace data {

namespace {

// Lets the engine make the file, in place of any file of that name.
void createFile(const QString& fileName) {
    QFile::remove(fileName);
    sqlite3* db = nullptr;
    const QByteArray path = fileName.toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed here too; closing
        // null does nothing.
        sqlite3_close(db);
        throw platform::Error(QStringLiteral("%1 oluşturulamadı.").arg(fileName));
    }
    sqlite3_close(db);
}

} // namespace

BookWriter::BookWriter(const QString& fileName, const QString& password, Target target) {
    if (target == Target::Replace) {
        createFile(fileName);
    } else {
        const QFileInfo info(fileName);
        if (!info.isFile() || info.isSymLink() || info.size() != 0)
            throw platform::Error(QStringLiteral("%1 boş bir dosya değil.").arg(fileName));
    }
    // Opening never creates a file: the engine writes into the one made above.
    if (m_db.open(fileName) != SQLITE_OK)
        throw platform::Error(QStringLiteral("%1 açılamadı.").arg(fileName));
    // The key must be set before the first statement touches the file.
    m_db.key(password.toUtf8());
    m_db.exec("CREATE TABLE Sarmalkent (Konu TEXT, Altkonu TEXT, Aciklama BLOB)");
    m_db.exec("BEGIN");
    m_insert = std::make_unique<SqliteStatement>(
        m_db, "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES (?, ?, ?)");
}

BookWriter::~BookWriter() {
    m_insert.reset();
    if (!m_finished && m_db.isOpen()) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const platform::Error&) {
        }
    }
}

void BookWriter::addPage(const QString& konu, const QString& altkonu, const QByteArray& aciklama) {
    m_insert->reset();
    m_insert->bind(1, konu);
    m_insert->bind(2, altkonu);
    m_insert->bind(3, aciklama);
    m_insert->step();
}

void BookWriter::finish() {
    m_insert.reset();
    // Lets the program read all names at opening without touching the pages.
    m_db.exec("CREATE INDEX SarmalkentAdlar ON Sarmalkent (Konu, Altkonu)");
    // The log's triggers come after the pages, so the rows written by addPage() leave no entries
    // in it.
    changelog::add(m_db);
    history::createTables(m_db);
    m_db.exec(QStringLiteral("PRAGMA user_version = %1")
                  .arg(layout::currentVersion)
                  .toUtf8()
                  .constData());
    m_db.exec("COMMIT");
    // Set only after COMMIT, so that the destructor still rolls back if that throws.
    m_finished = true;
    m_db.close();
}

} // namespace data
