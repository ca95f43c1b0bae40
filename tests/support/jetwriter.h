#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// A small writer of Jet 4 database files for the tests: one user table with
// the given columns and rows, a database password, optionally RC4-encoded
// pages. It writes what a reader needs (header, catalog, table definition,
// data pages, long-value pages, usage maps) and nothing else (no indexes, no
// properties). Not part of the program.
namespace testsupport {

struct JetColumn {
    enum Type { Long, Text, Memo, Ole };
    QString name;
    Type type;
};

// Damage written into the first row of the table, as a crafted or broken
// file could hold it. The row's variable-column offsets give each value's
// start and, with the next offset, its length.
enum class RowDamage {
    None,
    NegativeLength,    // the first text value starts after the second one
    OffsetPastPage,    // the first text value starts 64 KB on (its length < 0)
    LengthPastPage,    // the last value runs past the end of the page
    LongValuePastFile, // the page value's first part is on a page far past the file
    LongValueAtEnd,    // ... on the page just past the file's last one
};

struct JetOptions {
    QString table = QStringLiteral("Sarmalkent");
    QList<JetColumn> columns = {{QStringLiteral("Konu"), JetColumn::Text},
                                {QStringLiteral("Altkonu"), JetColumn::Text},
                                {QStringLiteral("Aciklama"), JetColumn::Memo}};
    // The database password (at most 20 characters), empty for none.
    QString password;
    // Non-zero: every page after the first is RC4-encoded with this key.
    quint32 encodingKey = 0;
    // Store text that fits one byte per character in Jet's compressed form.
    bool compressText = false;
    // Long values up to this many bytes are kept inside their row.
    int inlineLimit = 64;
    // Also write these rows, marked deleted (a reader must not return them).
    QList<QVariantList> deletedRows;
    // Every n-th row (n > 0) is written as a moved row: a pointer in its
    // place and the row itself on a later page, as an update that outgrew
    // its page leaves it.
    int moveEvery = 0;
    // The row count the table definition records (-1: the rows written).
    qint64 recordedRows = -1;
    // Damage in the first row (write no deleted or moved rows with it).
    RowDamage damage = RowDamage::None;
};

// Row values by column: a null QVariant for NULL, QString for text and memo
// columns, QByteArray for long binary columns, a number for Long columns.
QByteArray buildJetFile(const JetOptions& options, const QList<QVariantList>& rows);
void writeJetFile(const QString& fileName, const JetOptions& options,
                  const QList<QVariantList>& rows);

// A page's RTF bytes as the old program's database held them: the bytes read
// as Windows-1254 text.
QString jetText1254(const QByteArray& bytes);

} // namespace testsupport
