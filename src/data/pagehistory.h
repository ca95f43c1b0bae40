#pragma once

#include "data/sqlite.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace data {

class BookTable;

// Page history and deleted pages, kept in the book file in tables of their
// own beside "Sarmalkent" (so they are encrypted with the book, and older
// copies of the program, which know only "Sarmalkent", ignore them):
//
//   SarmalkentGecmis   every version a post replaced: the page's rowid, when
//                      it was replaced, its names and bytes;
//   SarmalkentSilinen  every page deleted: its rowid, when, names and bytes.
//
// Both are written in the same transaction as the post or the delete they
// record. The book's connection deletes with secure_delete on, so what is
// removed from them is wiped from the file as a deleted page is.
namespace history {

// Creates the tables and their index when they are not there (a step of the
// layout upgrade, and of every new book).
void createTables(SqliteDb& db);
bool hasTables(SqliteDb& db);

// One version, or one deleted page, as listed (without its bytes).
struct Entry {
    qint64 id = 0;
    qint64 page = 0; // the page's rowid; for a deleted page, the one it had
    QDateTime when;
    QString konu;
    QString altkonu;
    qint64 bytes = 0; // size of names and page together
};

// A version's or deleted page's stored fields.
struct Stored {
    SqliteValue konu;
    SqliteValue altkonu;
    SqliteValue aciklama;
};

// How much history a book keeps: every version for keepAllDays days, then
// at most one a day (the last of the day), and at most maxBytes in all; the
// oldest go first.
struct Budget {
    int keepAllDays = 30;
    qint64 maxBytes = 50LL * 1024 * 1024;
    bool operator==(const Budget& o) const {
        return keepAllDays == o.keepAllDays && maxBytes == o.maxBytes;
    }
};

// The time history records; tests may set their own clock (ms since the epoch).
qint64 nowMs();
void setClockForTests(std::function<qint64()> clock);

// The versions of one page, newest first.
QList<Entry> versions(SqliteDb& db, qint64 page);
Stored version(SqliteDb& db, qint64 id);
// Thins the whole book's history to the budget; returns how many versions went.
int thin(SqliteDb& db, const Budget& budget, qint64 now);
// Removes every version of every page ("Geçmişi temizle").
void clearAll(SqliteDb& db);
qint64 totalBytes(SqliteDb& db);

// Deleted pages, newest first.
QList<Entry> deletedPages(SqliteDb& db);
Stored deletedPage(SqliteDb& db, qint64 id);
// Deletes one page for good, with its history.
void purgeDeleted(SqliteDb& db, qint64 id);
// Empties the list of deleted pages, with their history.
void purgeAllDeleted(SqliteDb& db);

// Keeps the book table's history and deleted pages: while alive, every post
// that replaces a version stores it, and every delete moves the page to the
// deleted pages. A history table that cannot be written (damaged, or made
// unreadable by another tool) never stops the post: the table is set aside
// (renamed, a fresh one made) and `damaged` is called once with the reason.
class Recorder {
public:
    explicit Recorder(BookTable& table);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Restores a deleted page: the table inserts it as a new record (the
    // current one afterwards) and, in the same transaction, it leaves the
    // deleted pages; its history follows it.
    void restoreDeleted(qint64 id);
    // Posts an old version's text as the current page's new content (its
    // names stay); the content it replaces goes into the history as any
    // post's does.
    void restoreVersion(qint64 id);

    void setDamageReport(std::function<void(const QString&)> report) {
        m_report = std::move(report);
    }

private:
    void record(SqliteDb& db, int kind, qint64 rowid, const SqliteValue* before);
    void setAside(SqliteDb& db, const QString& why);

    QPointer<BookTable> m_table; // the table may go first
    int m_observer = 0;
    qint64 m_restoring = 0; // deleted page being restored
    std::function<void(const QString&)> m_report;
};

} // namespace history

// A copy of the book file by the engine's online backup, encrypted with the
// book's password as the book is. Backups go to `folder` (beside the book
// when empty) as "<book name>.<yyyy-MM-dd>.yedek", one a day; the newest
// `keep` are kept. Each call makes today's copy unless it exists.
namespace backup {

QString folderFor(const QString& bookFile, const QString& folder);
QString fileFor(const QString& bookFile, const QString& folder, const QDate& day);
// Whether a copy for that day is there already.
bool exists(const QString& bookFile, const QString& folder, const QDate& day);
// Makes the copy (through a file of its own first, renamed when complete) and
// removes all but the newest `keep`. Throws platform::Error on failure.
void make(const QString& bookFile, const BookKey& key, const QByteArray& password,
          const QString& folder, const QDate& day, int keep = 7);
// The copies there are, oldest first.
QStringList existing(const QString& bookFile, const QString& folder);

} // namespace backup

} // namespace data
