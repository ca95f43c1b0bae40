#pragma once

#include "data/bookkey.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <list>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// One value exactly as the engine keeps it: its storage class and, for TEXT
// and BLOB, its bytes. TEXT bytes are kept as stored, even when they are not
// valid UTF-8 (as in books converted by other tools), so that a value read
// can be compared with the row again without loss.
struct SqliteValue {
    enum Type { Null, Integer, Real, Text, Blob };
    Type type = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;

    // What SqliteStatement::bind() stores for a QVariant.
    static SqliteValue of(const QVariant& value);
    // The value as a field shows it (TEXT decoded as UTF-8, see columnValue()).
    QVariant toVariant() const;
};

// The engine's error in the user's words; the engine's own text stays in
// brackets for whoever has to look further.
QString describeEngineError(int code, const QString& engineText);
// The book file is damaged; detail says where or how.
QString damagedBookText(const QString& detail);
// A page of the file (1 for the first) failed its seal.
QString damagedPageText(quint32 page);

// A thin RAII layer over one SQLCipher connection and its statements.
// Every failure raises platform::Error with the engine's message in Turkish
// words. A statement that met a page whose seal failed raises the damaged
// book's error, even when the engine handed back a row.
class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing file for reading and writing; never creates one.
    // Returns the engine's result code (SQLITE_OK on success).
    int open(const QString& fileName);
    // Opens a file of the program's own (not a book), making it when missing.
    int create(const QString& fileName);
    // Hands the database password to the cipher (never through SQL text):
    // as the key derived from it (see BookKey) when the file has its salt
    // already, otherwise as the password, for the engine to derive from.
    void key(const QByteArray& password);
    // Keys this connection as keyed is, a connection to the same file:
    // with its derived key when it has one, without deriving again.
    void keyLike(const SqliteDb& keyed, const QByteArray& password);
    // Keys this connection with a key derived already for the same file, or
    // from the password when there is none.
    void keyWith(const BookKey& derived, const QByteArray& password);
    // The key this connection was keyed with (empty when the engine derived it).
    const BookKey& derivedKey() const { return m_key; }
    void close();
    // Takes the other's connection (closing its own first); the other is left closed.
    void takeOver(SqliteDb& other);
    bool isOpen() const { return m_db != nullptr; }
    bool isReadOnly() const;

    void exec(const char* sql);
    // Rolls back the transaction a failure left open; nothing when none is.
    void rollbackIfOpen();
    QString lastError() const;
    int lastErrorCode() const;
    // The last error as describeEngineError() words it.
    QString errorText() const;
    int changes() const;
    qint64 lastInsertRowId() const;
    sqlite3* handle() const { return m_db; }

private:
    void applyKey(const BookKey& key);

    sqlite3* m_db = nullptr;
    BookKey m_key;
};

// Runs `work` in a transaction that `begin` opens ("BEGIN", "BEGIN
// IMMEDIATE") and commits it when the work returns; when anything throws,
// the transaction is rolled back and the error goes on.
template <typename Work> void inTransaction(SqliteDb& db, const char* begin, Work&& work) {
    db.exec(begin);
    try {
        work();
        db.exec("COMMIT");
    } catch (...) {
        db.rollbackIfOpen();
        throw;
    }
}

class SqliteStatement {
public:
    SqliteStatement(SqliteDb& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds a value keeping its storage class: QString as TEXT, QByteArray as
    // BLOB, integers as INTEGER, a null QVariant as NULL.
    void bind(int index, const QVariant& value);
    // Binds the value with its own storage class and bytes.
    void bind(int index, const SqliteValue& value);
    // True while a row is available.
    bool step();
    void reset();
    // The connection the statement runs on.
    SqliteDb& db() const { return m_db; }

    qint64 columnInt64(int column) const;
    QString columnText(int column) const;
    // The column's text as UTF-8 bytes, valid until the next step or reset.
    QByteArrayView columnUtf8(int column) const;
    // The value with its storage class (TEXT → QString, BLOB → QByteArray,
    // NULL → null QVariant, INTEGER → qint64, REAL → double).
    QVariant columnValue(int column) const;
    // The value exactly as stored.
    SqliteValue columnStored(int column) const;

private:
    SqliteDb& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    // The text and bytes bound to the statement, alive until it ends or is
    // reset.
    std::list<QByteArray> m_bound;
};

} // namespace data
