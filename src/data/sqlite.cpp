/*
 * Wraps the SQLCipher C API so that failures of keying and of statements come out as
 * platform::Error in Turkish, while opening hands back the raw result code. A connection is opened
 * or created, then keyed, and only then used through exec() or statements. Running SQL, preparing
 * it and stepping it are each bracketed by a watch on the page cipher's damage count, because the
 * engine's result code alone can hide a page that failed its seal. Values pass in and out through
 * SqliteValue, which keeps the storage class and the raw bytes; QVariant is converted at the
 * edges.
 */
#include "data/sqlite.h"

#include "data/pagecipher.h"
#include "data/readahead.h"
#include "platform/error.h"

#include <sqlcipher/sqlite3.h>

namespace data {

namespace {

// Whether our cipher met a page whose seal failed while it was alive. The
// engine zeroes such a page and may still hand back a row made of it, or
// take a page of zeros for the end of the file and report nothing at all.
class DamageWatch {
public:
    bool met() const { return pageDamage().count != m_before.count; }
    quint32 page() const { return pageDamage().lastPage; }

private:
    // The count as it stood at construction. A watch must therefore be made before the engine call
    // it covers: made afterwards, it would already include the failure and met() would stay false.
    PageDamage m_before = pageDamage();
};

// What a call that failed, or met damage, is reported as. A wrong key fails
// every page's seal: that is no damage, and the engine's code says what it is.
QString failureText(const DamageWatch& watch, int code, const QString& engineText) {
    // The low byte is the primary result code, the higher bits only refine it. Damage wins even
    // when the code is SQLITE_OK, which is how a call that seemed to succeed still gets an error
    // text.
    if (watch.met() && (code & 0xff) != SQLITE_NOTADB)
        return damagedPageText(watch.page());
    return describeEngineError(code, engineText);
}

} // namespace

QString damagedBookText(const QString& detail) {
    return QStringLiteral("Kitap dosyası bozuk; bir bölümü okunamadı ya da yazılamadı (%1).")
        .arg(detail);
}

QString damagedPageText(quint32 page) {
    return damagedBookText(QStringLiteral("dosyanın %1. sayfası doğrulanamadı").arg(page));
}

QString describeEngineError(int code, const QString& engineText) {
    // Extended codes are folded into their primary one, so each family needs a single case:
    // SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return damagedBookText(engineText);
    case SQLITE_FULL:
        return QStringLiteral("Diskte yer kalmadı; değişiklik kaydedilmedi (%1).").arg(engineText);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral(
                   "Kitap dosyasını başka bir program kullanıyor; işlem yapılamadı (%1).")
            .arg(engineText);
    case SQLITE_READONLY:
        return QStringLiteral("Kitap dosyası salt okunur; değişiklik kaydedilmedi (%1).")
            .arg(engineText);
    case SQLITE_IOERR:
        return QStringLiteral("Kitap dosyası okunamadı ya da yazılamadı (%1).").arg(engineText);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Kitap dosyası açılamadı (%1).").arg(engineText);
    case SQLITE_NOMEM:
        return QStringLiteral("Bellek yetmedi; işlem yapılamadı (%1).").arg(engineText);
    case SQLITE_TOOBIG:
        return QStringLiteral("Sayfa, kitap dosyasına sığamayacak kadar büyük; kaydedilmedi (%1).")
            .arg(engineText);
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
        return QStringLiteral("Kitap dosyası bu değişikliği kabul etmedi (%1).").arg(engineText);
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
        return QStringLiteral("İşlem yarıda kesildi; değişiklik kaydedilmedi (%1).")
            .arg(engineText);
    case SQLITE_PROTOCOL:
    case SQLITE_SCHEMA:
        return QStringLiteral("Kitap dosyası o sırada değişti; işlem yapılamadı (%1).")
            .arg(engineText);
    default:
        return QStringLiteral("Kitap dosyasında bir işlem yapılamadı (%1).").arg(engineText);
    }
}

SqliteDb::~SqliteDb() {
    close();
}

int SqliteDb::open(const QString& fileName) {
    close();
    installPageCipher();
    const QByteArray path = fileName.toUtf8();
    // A connection is used by one thread at a time: the one that opened it,
    // or the one it is handed to after that thread has ended. Without the
    // engine's per-connection lock, reading every name of a big book makes
    // a million fewer lock calls.
    const int rc = sqlite3_open_v2(
        path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, ReadAhead::vfsName());
    // The engine usually hands out a handle even when opening fails, and it has to be closed. With
    // m_db null again isOpen() is false and lastError() is empty, so the returned code is all the
    // caller has to go by.
    if (rc != SQLITE_OK && m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return rc;
}

int SqliteDb::create(const QString& fileName) {
    close();
    installPageCipher();
    const QByteArray path = fileName.toUtf8();
    // The null last argument picks the engine's default file layer, so a ReadAhead has no effect
    // on a connection made here.
    const int rc =
        sqlite3_open_v2(path.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK && m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return rc;
}

QString SqliteDb::errorText() const {
    return describeEngineError(lastErrorCode(), lastError());
}

void SqliteDb::key(const QByteArray& password) {
    // An empty password leaves the connection unkeyed and is no error.
    if (password.isEmpty())
        return;
    const char* file = sqlite3_db_filename(m_db, "main");
    const BookKey derived = file ? BookKey::forFile(QString::fromUtf8(file), password) : BookKey();
    if (!derived.isEmpty()) {
        applyKey(derived);
        return;
    }
    // On this path m_key stays empty, so derivedKey() gives nothing to reuse and keyLike() on
    // another connection goes through key() with the password again.
    if (sqlite3_key(m_db, password.constData(), int(password.size())) != SQLITE_OK)
        throw platform::Error(errorText());
}

void SqliteDb::keyLike(const SqliteDb& keyed, const QByteArray& password) {
    keyWith(keyed.m_key, password);
}

void SqliteDb::keyWith(const BookKey& derived, const QByteArray& password) {
    if (derived.isEmpty()) {
        key(password);
        return;
    }
    applyKey(derived);
}

void SqliteDb::applyKey(const BookKey& key) {
    // Success here does not prove the key right: the engine reads no page yet, and a wrong key
    // shows up at the first read of the file, usually as SQLITE_NOTADB.
    if (sqlite3_key(m_db, key.text(), key.size()) != SQLITE_OK)
        throw platform::Error(errorText());
    m_key = key;
}

void SqliteDb::close() {
    if (!m_db)
        return;
    // The _v2 form accepts statements that are still unfinalized: the engine keeps the connection
    // alive until the last of them is finalized, so a SqliteStatement may be destroyed after
    // close().
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    // The key belongs to the file just closed and must not be reported by derivedKey() for the
    // next one opened.
    m_key.clear();
}

void SqliteDb::takeOver(SqliteDb& other) {
    // Without this check close() would drop the very connection that is to be taken.
    if (&other == this)
        return;
    close();
    m_db = other.m_db;
    m_key = other.m_key;
    // Ownership has moved: were the handle left here, the other's destructor would close the
    // connection now in use.
    other.m_db = nullptr;
    other.m_key.clear();
}

bool SqliteDb::isReadOnly() const {
    // The engine answers 1 for read-only, 0 for writable and -1 for an unknown database name; only
    // 1 counts, and a closed connection gives false.
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void SqliteDb::rollbackIfOpen() {
    // Autocommit is off only inside a transaction. After some errors, such as a full disk, the
    // engine may have rolled back by itself, and a second ROLLBACK would fail. The result is
    // ignored so that inTransaction() passes on the first error.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDb::exec(const char* sql) {
    char* message = nullptr;
    const DamageWatch watch;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK && !watch.met())
        return;
    // The message is copied into the text before it is freed. It is null when the engine reported
    // success but the watch met damage; the empty string then goes unused, as failureText() names
    // the page.
    const QString text = failureText(watch, rc, QString::fromUtf8(message ? message : ""));
    sqlite3_free(message);
    throw platform::Error(text);
}

QString SqliteDb::lastError() const {
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

int SqliteDb::lastErrorCode() const {
    return m_db ? sqlite3_errcode(m_db) : SQLITE_ERROR;
}

int SqliteDb::changes() const {
    return sqlite3_changes(m_db);
}

qint64 SqliteDb::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

SqliteStatement::SqliteStatement(SqliteDb& db, const char* sql) : m_db(db) {
    const DamageWatch watch;
    // Only the first statement in sql is compiled: the null last argument discards where the rest
    // begins.
    const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr);
    if (rc == SQLITE_OK && !watch.met())
        return;
    // The error text is read before the finalize, since a later engine call on the connection may
    // replace it.
    const QString text = failureText(watch, rc, db.lastError());
    // No destructor runs for a constructor that throws.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    throw platform::Error(text);
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bind(int index, const QVariant& value) {
    bind(index, SqliteValue::of(value));
}

void SqliteStatement::bind(int index, const SqliteValue& value) {
    int rc = SQLITE_OK;
    // A null QByteArray still has a valid (empty) data pointer, so an empty
    // TEXT or BLOB stays empty and does not turn into NULL. Text and bytes are
    // read where they are (a page may be megabytes): a shared copy keeps them
    // alive with the statement instead of a deep copy.
    switch (value.type) {
    case SqliteValue::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case SqliteValue::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, value.integer);
        break;
    case SqliteValue::Real:
        rc = sqlite3_bind_double(m_stmt, index, value.real);
        break;
    case SqliteValue::Text: {
        // SQLITE_STATIC tells the engine not to copy, so the bytes must stay put until reset() or
        // the destructor. Binding the same index twice keeps both arrays until then.
        const QByteArray& text = m_bound.emplace_back(value.bytes);
        rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
        break;
    }
    case SqliteValue::Blob: {
        const QByteArray& bytes = m_bound.emplace_back(value.bytes);
        rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        break;
    }
    }
    // An index outside the statement's parameters, which count from 1, ends up here as well, as
    // SQLITE_RANGE.
    if (rc != SQLITE_OK)
        throw platform::Error(m_db.errorText());
}

bool SqliteStatement::step() {
    const DamageWatch watch;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW && !watch.met())
        return true;
    if (rc == SQLITE_DONE && !watch.met())
        return false;
    // Code and text are fetched before the reset below. When the step gave a row or finished but
    // damage was met, the code is no error and the watch decides the text.
    const QString text = failureText(watch, m_db.lastErrorCode(), m_db.lastError());
    sqlite3_reset(m_stmt);
    throw platform::Error(text);
}

void SqliteStatement::reset() {
    // The order matters: a reset alone keeps the bindings, and they point into m_bound, so the
    // engine has to let go of them before the arrays are freed. Afterwards every parameter is NULL
    // until bound again.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_bound.clear();
}

qint64 SqliteStatement::columnInt64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const {
    return QString::fromUtf8(columnUtf8(column));
}

QByteArrayView SqliteStatement::columnUtf8(int column) const {
    // The text is asked for before its length: the first call may convert the value to UTF-8, and
    // the byte count must be that of the converted text. A NULL column gives a null pointer and
    // length 0, an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
}

QVariant SqliteStatement::columnValue(int column) const {
    return columnStored(column).toVariant();
}

SqliteValue SqliteStatement::columnStored(int column) const {
    SqliteValue value;
    // The type is read first because it is only defined before a conversion; columnText() or
    // columnUtf8() on a number in the same row may convert it.
    const int type = sqlite3_column_type(m_stmt, column);
    switch (type) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        value.type = SqliteValue::Integer;
        value.integer = sqlite3_column_int64(m_stmt, column);
        break;
    case SQLITE_FLOAT:
        value.type = SqliteValue::Real;
        value.real = sqlite3_column_double(m_stmt, column);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        value.type = type == SQLITE_TEXT ? SqliteValue::Text : SqliteValue::Blob;
        // For TEXT this gives the stored bytes as they are, with no check
        // or repair of their encoding.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        // A deep copy, so the value outlives the next step. An empty BLOB may come as a null
        // pointer with length 0; the type set above still tells it from NULL.
        value.bytes = QByteArray(bytes, sqlite3_column_bytes(m_stmt, column));
        break;
    }
    }
    return value;
}

SqliteValue SqliteValue::of(const QVariant& value) {
    SqliteValue result;
    switch (value.typeId()) {
    // The type decides before any null check, so a QVariant holding a null QString becomes empty
    // TEXT, not NULL.
    case QMetaType::QString:
        result.type = Text;
        result.bytes = value.toString().toUtf8();
        break;
    case QMetaType::QByteArray:
        result.type = Blob;
        result.bytes = value.toByteArray();
        break;
    case QMetaType::Double:
        result.type = Real;
        result.real = value.toDouble();
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        result.type = Integer;
        result.integer = value.toLongLong();
        break;
    default:
        // Types not listed go in as their text, so a bool true is stored as TEXT "true"; an
        // invalid QVariant leaves the result at its default, Null.
        if (!value.isNull()) {
            result.type = Text;
            result.bytes = value.toString().toUtf8();
        }
    }
    return result;
}

QVariant SqliteValue::toVariant() const {
    switch (type) {
    case Null:
        break;
    case Integer:
        return QVariant(integer);
    case Real:
        return QVariant(real);
    case Text:
        // Bytes that are not valid UTF-8 turn into replacement characters here, so passing the
        // result back through of() may give other bytes than the row holds.
        return QVariant(QString::fromUtf8(bytes));
    case Blob:
        return QVariant(bytes);
    }
    return QVariant();
}

} // namespace data
