#include "data/sqlite.h"

#include "platform/error.h"

#include <sqlcipher/sqlite3.h>

namespace data {

SqliteDb::~SqliteDb() {
    close();
}

int SqliteDb::open(const QString& fileName) {
    close();
    const QByteArray path = fileName.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK && m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return rc;
}

void SqliteDb::key(const QByteArray& password) {
    if (password.isEmpty())
        return;
    if (sqlite3_key(m_db, password.constData(), int(password.size())) != SQLITE_OK)
        throw platform::Error(lastError());
}

void SqliteDb::close() {
    if (!m_db)
        return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteDb::takeOver(SqliteDb& other) {
    if (&other == this)
        return;
    close();
    m_db = other.m_db;
    other.m_db = nullptr;
}

bool SqliteDb::isReadOnly() const {
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void SqliteDb::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return;
    const QString text = QString::fromUtf8(message ? message : "");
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
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        throw platform::Error(db.lastError());
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QByteArray& utf8 = m_bound.emplace_back(value.toString().toUtf8());
        rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        break;
    }
    case QMetaType::QByteArray: {
        // The statement reads the bytes where they are (a page may be
        // megabytes): they are kept alive with it instead of copied.
        const QByteArray& bytes = m_bound.emplace_back(value.toByteArray());
        rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        break;
    }
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    default:
        rc = value.isNull()
                 ? sqlite3_bind_null(m_stmt, index)
                 : sqlite3_bind_text(m_stmt, index, value.toString().toUtf8().constData(), -1,
                                     SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        throw platform::Error(m_db.lastError());
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString text = m_db.lastError();
    sqlite3_reset(m_stmt);
    throw platform::Error(text);
}

void SqliteStatement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_bound.clear();
}

qint64 SqliteStatement::columnInt64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QVariant SqliteStatement::columnValue(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant(columnText(column));
    }
}

} // namespace data
