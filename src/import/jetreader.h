#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace import {

// One row as read: the text columns asked for, in order, and the page
// column whole. The page is a QString for a memo or text column (its
// characters as stored), a QByteArray for a long binary column, and a null
// QVariant when the value is empty or NULL.
struct JetRow {
    QStringList texts;
    QVariant page;
};

// Reads the tables of a Jet 4 file through libmdb. The caller checks the
// header and the password first (libmdb opens any file without asking).
// Long values are read whole by following their page chain ourselves, and
// each one's length is checked against the length its row records; a value
// that does not add up is an error, never a cut page.
class JetReader {
public:
    explicit JetReader(const QString& fileName);
    ~JetReader();
    JetReader(const JetReader&) = delete;
    JetReader& operator=(const JetReader&) = delete;

    // The user tables, in catalog order.
    QStringList tableNames() const;
    // The number of rows the table's definition records.
    qint64 recordedRowCount(const QString& table) const;

    // Calls `row` for every row of the table, in the order of the file.
    // pageColumn may be empty. Returning false from `row` stops the reading.
    // Returns the number of rows read. Raises platform::Error with a Turkish
    // message for a missing table or column and for damaged data.
    using RowFunction = std::function<bool(const JetRow&)>;
    qint64 readRows(const QString& table, const QStringList& textColumns, const QString& pageColumn,
                    const RowFunction& row) const;

private:
    struct Private;
    Private* d;
};

} // namespace import
