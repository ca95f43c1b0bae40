#pragma once

#include "data/sqlite.h"
#include "platform/error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace data {

class DataSource;

enum class TableState { Closed, Browse, Edit, Insert };

// A post or delete refused because another program changed or removed the
// row since it was read; nothing was written.
class ConflictError : public platform::Error {
public:
    using platform::Error::Error;
};

// A bookmark is the record's rowid; 0 means none.
using Bookmark = qint64;

// The book: table "Sarmalkent" in an SQLCipher file, one record per page with
// the columns Konu (topic), Altkonu (subtopic) and Aciklama (the page's RTF).
//
// Only ids and the two names stay in memory; a page's Aciklama is read when
// its record becomes current. Records come in rowid order; new records go at
// the end. Moving or inserting while editing posts a modified record and
// cancels an unmodified one. Updates and deletes are optimistic: they fail
// when another program changed or removed the row since it was read.
class BookTable : public QObject {
    Q_OBJECT
public:
    explicit BookTable(QObject* parent = nullptr);
    ~BookTable() override;

    // The database file (resolved against the current folder) and its password.
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }
    // The table keeps the password to open the book again; it is wiped when
    // replaced and when the table goes.
    void setPassword(const QString& password);
    const QString& password() const { return m_password; }
    // The key the table's connection derived from the password (empty when
    // the engine derived it, or the book is closed), for other connections
    // to the same file.
    const BookKey& derivedKey() const { return m_db.derivedKey(); }

    void open();
    // Starts opening the book (checks, key derivation, reading the names) on
    // a worker thread; open() then completes it, or opens afresh when the
    // file name or password changed meanwhile. Lets the caller build its
    // windows while the book is read.
    void openInBackground();
    // Starts opening a book before any table exists, at the start of the
    // program, so that the book is read while the splash screen and the
    // windows are made. The first openInBackground() for the same file and
    // password takes it over; any other drops it.
    static void openEarly(const QString& fileName, const QString& password);
    // Drops an early opening that no table took, once its thread is done.
    static void dropEarly();
    void close();
    bool active() const { return m_state != TableState::Closed; }
    TableState state() const { return m_state; }
    bool isEditing() const { return m_state == TableState::Edit || m_state == TableState::Insert; }
    bool canModify() const;
    bool modified() const { return m_modified; }

    void first();
    void next();
    bool eof() const { return m_eof; }
    // Walks all records from the first as first() and next() until eof()
    // would, handing visit each record's names and bookmark, without reading
    // a page and without a scroll notice for each record: one comes at the
    // end, where the walk ends past the last record.
    void walkNames(const std::function<void(const QString& konu, const QString& altkonu,
                                            Bookmark bookmark)>& visit);
    bool isEmpty() const { return m_records.empty(); }
    int recordCount() const { return int(m_records.size()); }
    // 1-based position of the current record; -1 while empty or inserting.
    int recNo() const;

    Bookmark bookmark() const;
    void gotoBookmark(Bookmark bookmark);

    // Stores a pending edit or insert when it holds changes, drops it otherwise.
    void checkBrowseMode();
    // The bookmark of the first record with exactly this topic and subtopic,
    // as stored; 0 when there is none.
    Bookmark find(const QString& konu, const QString& altkonu) const;

    void insert();
    void edit();
    void post();
    void cancel();
    void remove();
    // Throws what remove() would throw before it changes anything (the book
    // is closed, holds no page, or is read-only), so a caller can report it
    // before asking the user.
    void checkCanRemove() const;
    // Gives every page of topic `from` the topic `to`, in one transaction,
    // staying on the current record. A pending edit is stored (or, unchanged,
    // dropped) first, as a move would. Fails, changing nothing, when another
    // program changed or removed one of the pages since it was read, or when
    // `to` is longer than NameLimit and no topic of the book.
    void renameTopic(const QString& from, const QString& to);
    // Names are stored with at most this many characters (the old book
    // format's limit); longer names already in a book are kept as they are.
    static constexpr int NameLimit = 255;

    // Field access by name: "Konu", "Altkonu", "Aciklama".
    QVariant fieldValue(const QString& name) const;
    QString fieldText(const QString& name) const { return fieldValue(name).toString(); }
    // The table must be editing or inserting.
    void setFieldValue(const QString& name, const QVariant& value);

    // While controls are disabled, data sources hear nothing of moves; they
    // catch up once when controls are enabled again.
    void disableControls() { ++m_disableCount; }
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Data sources register here to hear about record, state and field changes.
    void attach(DataSource* source);
    void detach(DataSource* source);

    // The book's layout version (PRAGMA user_version) and whether it has
    // an index from which the names can be read, as found at opening.
    int layoutVersion() const { return m_layoutVersion; }
    bool hasNamesIndex() const { return m_hasNamesIndex; }
    // A book of about this many pages or more without an index of the
    // names is read by two connections at once, each taking half of the rows.
    static qint64 splitReadFrom();
    static void setSplitReadFrom(qint64 pages);

    // Work of the program's own that is written in the same transaction as
    // a post or a delete (page history, deleted pages): called once the row
    // is written, before the commit; what it throws undoes the whole post.
    // `before` (Update, Delete) and `after` (Insert, Update) are the row's
    // three fields as stored, null where there is none.
    enum class WriteKind { Insert, Update, Delete };
    using WriteObserver = std::function<void(SqliteDb& db, WriteKind kind, qint64 rowid,
                                             const SqliteValue* before, const SqliteValue* after)>;
    int addWriteObserver(WriteObserver observer);
    void removeWriteObserver(int id);
    // The table's own connection, for work of the program's own on the same
    // book on the window's thread (reading the history, the deleted pages).
    SqliteDb& connection() { return m_db; }

Q_SIGNALS:
    // Just before the table writes to the book (a post or a delete), so that
    // other work of the program's own that holds the book can make way.
    void beforeWrite();
    void afterInsert();
    void beforeEdit();
    void afterPost();
    void beforeDelete();
    void afterDelete();
    void afterScroll();

private:
    struct Entry {
        qint64 rowid;
        QString konu;
        QString altkonu;
    };
    using Records = std::vector<Entry>;
    struct Opening;
    struct OpenResult;
    static std::unique_ptr<Opening> startOpening(const QString& fileName,
                                                 const QByteArray& password);
    static std::unique_ptr<Opening>& earlyOpening();
    static void readBook(const QString& fileName, const QByteArray& password, SqliteDb& db,
                         OpenResult& result);
    static void readNames(SqliteStatement& rows, Records& records);
    static void readNamesInTwo(const QString& fileName, const QByteArray& password, SqliteDb& db,
                               Records& records);
    static QString describeOpenFailure(const QString& fileName, const SqliteDb& db, int code);
    friend bool passwordOpensBook(const QString& fileName, const QString& password);
    enum Field { Konu, Altkonu, Aciklama, FieldCount };

    void checkActive() const;
    void checkNameLengths(const QString& konu, const QString& altkonu) const;
    void requireWritable() const;
    void ensureLoaded() const;
    void moveTo(int index);
    int indexOf(Bookmark bookmark);
    void updateRecord();
    void notifyRecordChanged();
    void notifyStateChanged();
    void notifyFieldChanged(int field);
    static int fieldIndex(const QString& name);
    static QVariant shown(int field, const SqliteValue& value);
    static QString unreadablePage(const Entry& entry, const QString& why);
    [[noreturn]] void raiseConflict() const;
    qint64 dataVersion() const;

    QString m_fileName = QStringLiteral("Data.mdb");
    QString m_password;
    SqliteDb m_db;
    std::unique_ptr<Opening> m_opening;
    bool m_readOnly = false;
    int m_layoutVersion = 0;
    bool m_hasNamesIndex = false;
    TableState m_state = TableState::Closed;

    Records m_records;
    // Records are in rowid order as read, and new rows get higher rowids, so
    // a record is found by binary search. Should a row come with a lower
    // rowid (the engine reuses rowids once the highest one was taken), a
    // hash from rowid to index takes over.
    bool m_sortedByRowid = true;
    QHash<qint64, int> m_indexByRowid;
    bool m_indexValid = false;

    int m_current = -1; // index into m_records; kept while inserting
    bool m_eof = true;
    bool m_modified = false;
    // The current record exactly as read (storage classes and bytes, for the
    // check that nobody changed it) and as shown and edited. Read lazily:
    // moving through the table touches no page content.
    mutable bool m_loaded = false;
    mutable SqliteValue m_original[FieldCount];
    mutable QVariant m_buffer[FieldCount];
    // The engine's count of other programs' changes to the file when the
    // record was read; while it stands, the record is as read.
    mutable qint64 m_originalVersion = -1;
    // The row m_original holds; 0 when it holds none.
    mutable qint64 m_originalRowid = 0;

    int m_disableCount = 0;
    QList<DataSource*> m_sources;

    void notifyWrite(WriteKind kind, qint64 rowid, const SqliteValue* before,
                     const SqliteValue* after);
    std::vector<std::pair<int, WriteObserver>> m_writeObservers;
    int m_lastObserver = 0;
};

// Whether the password opens the book file: false when the cipher refuses
// it, as for a wrong password. A file that is missing or cannot be a book,
// whatever the password, raises platform::Error with the reason.
bool passwordOpensBook(const QString& fileName, const QString& password);

// Makes an empty book in the current layout, encrypted with the password,
// in place of any file of that name (the caller has asked the user). The
// file of that name is replaced only once the new book is complete.
void createEmptyBook(const QString& fileName, const QString& password);

} // namespace data
