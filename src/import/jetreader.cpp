#include "import/jetreader.h"

#include "import/jetheader.h"
#include "platform/error.h"

#include <QFileInfo>
#include <QtEndian>

#include <mdbtools.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace import {
namespace {

// A long value's 12-byte header in its row: length with flags in the top
// bits, then a pointer (page << 8 | row) to its first long-value row.
constexpr quint32 kInline = 0x80000000u;
constexpr quint32 kSinglePage = 0x40000000u;
constexpr quint32 kLengthMask = 0x3FFFFFFFu;
constexpr int kMemoHeader = 12;

// A data page: row count at 0x0C, then one 2-byte offset per row, whose top
// bits flag a deleted row (also set on a row moved elsewhere, so that a scan
// meets it once) and an overflow row (4 bytes pointing where the row moved).
constexpr int kRowCountOffset = 0x0C;
constexpr quint16 kOffsetMask = 0x1FFF;
constexpr quint16 kDeletedRow = 0x8000;
constexpr quint16 kOverflowRow = 0x4000;

// How many bytes libmdb reads for a value of a fixed-size type; 0 for the
// types it does not read from the row.
int fixedWidth(int type) {
    switch (type) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_FLOAT:
        return 4;
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_MONEY:
        return 8;
    case MDB_REPID:
        return 16;
    default:
        return 0;
    }
}

// Whether the `size` bytes at `start` lie inside the row [rowStart, rowEnd).
// A row's variable-column offsets may go backwards in a damaged file, which
// gives a negative size (and a start anywhere up to 64 KB past the row).
bool insideRow(int start, int size, int rowStart, int rowEnd) {
    return size >= 0 && start >= rowStart && start <= rowEnd && size <= rowEnd - start;
}

struct TableDeleter {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableDeleter>;

// Text as Jet 4 stores it: UTF-16LE, or "compressed" (FF FE, then runs of
// one-byte characters and two-byte characters switched by a zero byte).
QString decodeJetText(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString text;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        text.reserve(n);
        bool compressed = true;
        for (qsizetype i = 2; i < n;) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text.append(QChar(char16_t(p[i])));
                ++i;
            } else if (i + 1 < n) {
                text.append(QChar(char16_t(p[i] | (p[i + 1] << 8))));
                i += 2;
            } else {
                break;
            }
        }
        return text;
    }
    text.resize(n / 2);
    for (qsizetype i = 0; i < n / 2; ++i)
        text[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    return text;
}

} // namespace

struct JetReader::Private {
    MdbHandle* mdb = nullptr;
    QString fileName;
    // Whole pages in the file; a page number from the file is checked
    // against it before it is read (libmdb reads a page at the file's very
    // end as zeros).
    qint64 pageCount = 0;

    QString displayName() const { return QFileInfo(fileName).fileName(); }

    [[noreturn]] void damaged(const QString& what) const {
        throw platform::Error(
            QStringLiteral("%1 bozuk: %2. Dosya dönüştürülmedi.").arg(displayName(), what));
    }

    MdbCatalogEntry* entry(const QString& table) const {
        const QByteArray name = table.toUtf8();
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (e->object_type == MDB_TABLE && g_ascii_strcasecmp(e->object_name, name) == 0)
                return e;
        }
        throw platform::Error(
            QStringLiteral("%1 dosyasında \"%2\" tablosu yok.").arg(displayName(), table));
    }

    TablePtr openTable(const QString& table) const {
        TablePtr def(mdb_read_table(entry(table)));
        if (!def)
            damaged(QStringLiteral("\"%1\" tablosunun tanımı okunamadı").arg(table));
        return def;
    }

    // The value of a long column whose 12-byte header lies at `start` in the
    // page buffer, whole, as stored.
    QByteArray longValue(int start, int size, const QString& column) const {
        if (size == 0)
            return QByteArray();
        if (size < kMemoHeader)
            damaged(QStringLiteral("\"%1\" alanının başlığı eksik").arg(column));
        const uchar* head = mdb->pg_buf + start;
        const quint32 word = qFromLittleEndian<quint32>(head);
        const quint32 length = word & kLengthMask;
        QByteArray value;
        if (word & kInline) {
            value =
                QByteArray(reinterpret_cast<const char*>(head) + kMemoHeader, size - kMemoHeader);
        } else {
            qint32 pointer = qFromLittleEndian<qint32>(head + 4);
            const bool single = word & kSinglePage;
            value.reserve(qsizetype(std::min<quint32>(length, 64u << 20)));
            // A chain longer than the value's bytes would be a loop.
            for (quint32 links = 0; pointer != 0; ++links) {
                void* buf = nullptr;
                int rowStart = 0;
                size_t rowSize = 0;
                if (links > length || !findLongValueRow(pointer, &buf, &rowStart, &rowSize))
                    damaged(QStringLiteral("\"%1\" alanının bir parçası okunamadı").arg(column));
                const char* row = static_cast<const char*>(buf) + rowStart;
                if (single) {
                    value.append(row, qsizetype(rowSize));
                    break;
                }
                if (rowSize < 4)
                    damaged(QStringLiteral("\"%1\" alanının bir parçası eksik").arg(column));
                value.append(row + 4, qsizetype(rowSize - 4));
                if (quint64(value.size()) > length)
                    break;
                pointer = qFromLittleEndian<qint32>(row);
            }
        }
        if (quint64(value.size()) != length)
            damaged(QStringLiteral("\"%1\" alanında kayıtlı boy %2 bayt, okunan %3 bayt")
                        .arg(column)
                        .arg(length)
                        .arg(value.size()));
        return value;
    }

    // Finds the long-value row that `pointer` (page << 8 | row) names; false
    // unless the page is in the file and the row is one of its rows.
    bool findLongValueRow(qint32 pointer, void** buf, int* start, size_t* size) const {
        const quint32 page = quint32(pointer) >> 8;
        const int row = pointer & 0xFF;
        if (page == 0 || page >= pageCount || mdb_find_pg_row(mdb, pointer, buf, start, size) != 0)
            return false;
        const auto* bytes = static_cast<const uchar*>(*buf);
        const int rows = qFromLittleEndian<quint16>(bytes + kRowCountOffset);
        return row < rows && *start >= kRowCountOffset + 2 + 2 * rows &&
               quint64(*start) + *size <= quint64(kJetPageSize);
    }

    // The checks libmdb's row cracker leaves out or makes against the page
    // rather than the row: the null mask, the variable-column count and the
    // offset table all inside the row. (A column's null bit may lie past a
    // row written before the column was added; its number is one byte, so
    // that read stays within the handle's page buffers.)
    bool rowLayoutFits(int start, int size, const MdbTableDef* def) const {
        const uchar* page = mdb->pg_buf;
        if (size < 2)
            return false;
        const int mask = (qFromLittleEndian<quint16>(page + start) + 7) / 8;
        int tail = mask;
        if (def->num_var_cols > 0) {
            tail += 2;
            if (2 + tail > size)
                return false;
            const int variable = qFromLittleEndian<quint16>(page + start + size - tail);
            tail += 2 * (variable + 1);
        }
        return 2 + tail <= size;
    }

    // Where row `row` of the page in the buffer lies, and its flags.
    bool findRow(int row, int* start, int* size, quint16* flags) const {
        const int rows = qFromLittleEndian<quint16>(mdb->pg_buf + kRowCountOffset);
        if (row < 0 || row >= rows)
            return false;
        const quint16 word =
            qFromLittleEndian<quint16>(mdb->pg_buf + kRowCountOffset + 2 + 2 * row);
        const int end =
            row == 0
                ? kJetPageSize
                : qFromLittleEndian<quint16>(mdb->pg_buf + kRowCountOffset + 2 * row) & kOffsetMask;
        *start = word & kOffsetMask;
        *size = end - *start;
        *flags = word & ~kOffsetMask;
        return *start >= kRowCountOffset + 2 + 2 * rows && *size > 0 && end <= kJetPageSize;
    }
};

JetReader::JetReader(const QString& fileName) : d(new Private) {
    d->fileName = fileName;
    d->pageCount = QFileInfo(fileName).size() / kJetPageSize;
    const QByteArray path = QFile::encodeName(fileName);
    d->mdb = mdb_open(path.constData(), MDB_NOFLAGS);
    if (!d->mdb) {
        const QString shown = d->displayName();
        delete d;
        throw platform::Error(QStringLiteral("%1 açılamadı.").arg(shown));
    }
    if (!mdb_read_catalog(d->mdb, MDB_TABLE)) {
        const QString shown = d->displayName();
        mdb_close(d->mdb);
        delete d;
        throw platform::Error(
            QStringLiteral("%1 bozuk: tablo listesi okunamadı. Dosya dönüştürülmedi.").arg(shown));
    }
}

JetReader::~JetReader() {
    mdb_close(d->mdb);
    delete d;
}

QStringList JetReader::tableNames() const {
    QStringList names;
    for (unsigned i = 0; i < d->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        if (mdb_is_user_table(e))
            names << QString::fromUtf8(e->object_name);
    }
    return names;
}

qint64 JetReader::recordedRowCount(const QString& table) const {
    return d->openTable(table)->num_rows;
}

qint64 JetReader::readRows(const QString& table, const QStringList& textColumns,
                           const QString& pageColumn, const RowFunction& row) const {
    TablePtr def = d->openTable(table);
    // libmdb walks the table's pages through its usage map without looking
    // at the map's length: an empty map is a null pointer to it, a short
    // inline map a read past its end.
    const auto* map = static_cast<const uchar*>(def->usage_map);
    if (!map || def->map_sz < 1 || (map[0] == 0 && def->map_sz < 5))
        d->damaged(QStringLiteral("\"%1\" tablosunun sayfa haritası okunamadı").arg(table));
    if (!mdb_read_columns(def.get()))
        d->damaged(QStringLiteral("\"%1\" tablosunun alanları okunamadı").arg(table));

    auto column = [&](const QString& name) {
        const QByteArray utf8 = name.toUtf8();
        for (unsigned i = 0; i < def->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
            if (g_ascii_strcasecmp(col->name, utf8.constData()) == 0)
                return int(i);
        }
        throw platform::Error(QStringLiteral("%1 dosyasının \"%2\" tablosunda \"%3\" alanı yok.")
                                  .arg(d->displayName(), table, name));
    };
    auto columnAt = [&](int index) {
        return static_cast<MdbColumn*>(g_ptr_array_index(def->columns, index));
    };
    std::vector<int> wanted;
    for (const QString& name : textColumns)
        wanted.push_back(column(name));
    const int pageIndex = pageColumn.isEmpty() ? -1 : column(pageColumn);
    if (pageIndex >= 0) {
        const int type = columnAt(pageIndex)->col_type;
        if (type != MDB_MEMO && type != MDB_OLE && type != MDB_TEXT && type != MDB_BINARY)
            throw platform::Error(
                QStringLiteral("%1 dosyasında \"%2\" alanı metin ya da uzun veri alanı değil.")
                    .arg(d->displayName(), pageColumn));
    }

    MdbHandle* mdb = d->mdb;
    // The row just cracked: where it lies in the page buffer.
    int rowStart = 0;
    int rowEnd = 0;
    // The value of one field of the row just cracked, as text or bytes.
    auto value = [&](const MdbField& field, const QString& name, bool asText) -> QVariant {
        const MdbColumn* col = columnAt(field.colnum);
        if (col->col_type == MDB_BOOL)
            return field.is_null ? QStringLiteral("0") : QStringLiteral("1");
        if (field.is_null)
            return QVariant();
        // Every byte read below, by us or by libmdb, lies inside the row.
        const int width = fixedWidth(col->col_type);
        if (!insideRow(field.start, field.siz, rowStart, rowEnd) ||
            !insideRow(field.start, width, rowStart, rowEnd))
            d->damaged(QStringLiteral("\"%1\" alanının yeri ya da boyu geçersiz").arg(name));
        QByteArray raw;
        switch (col->col_type) {
        case MDB_MEMO:
        case MDB_OLE:
            raw = d->longValue(field.start, field.siz, name);
            break;
        case MDB_TEXT:
        case MDB_BINARY:
            raw = QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + field.start, field.siz);
            break;
        default: {
            char* text = mdb_col_to_string(mdb, mdb->pg_buf, field.start, col->col_type, field.siz);
            const QString result = QString::fromUtf8(text);
            g_free(text);
            return result;
        }
        }
        if (raw.isEmpty())
            return QVariant();
        if (col->col_type == MDB_OLE || col->col_type == MDB_BINARY)
            return asText ? QVariant(QString::fromLatin1(raw)) : QVariant(raw);
        return decodeJetText(raw);
    };

    std::vector<MdbField> fields(def->num_cols);
    JetRow current;
    qint64 count = 0;
    mdb_rewind_table(def.get());
    // Our own walk over the rows: libmdb's row fetch of this version reads
    // the deleted and overflow flags the wrong way round (deleted rows come
    // back, moved rows are lost).
    while (mdb_read_next_dpg(def.get())) {
        const guint32 dataPage = def->cur_phys_pg;
        const int rows = qFromLittleEndian<quint16>(mdb->pg_buf + kRowCountOffset);
        for (int r = 0; r < rows; ++r) {
            if (mdb->cur_pg != dataPage && !mdb_read_pg(mdb, dataPage))
                d->damaged(QStringLiteral("%1. sayfa okunamadı").arg(dataPage));
            int start = 0;
            int size = 0;
            quint16 flags = 0;
            if (!d->findRow(r, &start, &size, &flags))
                d->damaged(
                    QStringLiteral("%1. sayfadaki %2. kayıt yeri geçersiz").arg(dataPage).arg(r));
            if (flags & kDeletedRow)
                continue;
            // A moved row: follow its pointer (never more than a few hops).
            for (int hops = 0; flags & kOverflowRow; ++hops) {
                if (size < 4 || hops > 4)
                    d->damaged(QStringLiteral("%1. sayfadaki taşınmış bir kayıt bulunamadı")
                                   .arg(dataPage));
                const quint32 pointer = qFromLittleEndian<quint32>(mdb->pg_buf + start);
                const guint32 target = pointer >> 8;
                if (target == 0 || target >= d->pageCount || !mdb_read_pg(mdb, target) ||
                    !d->findRow(int(pointer & 0xFF), &start, &size, &flags))
                    d->damaged(QStringLiteral("%1. sayfadaki taşınmış bir kayıt bulunamadı")
                                   .arg(dataPage));
                flags &= ~kDeletedRow;
            }
            if (!d->rowLayoutFits(start, size, def.get()) ||
                mdb_crack_row(def.get(), start, size_t(size), fields.data()) < 0)
                d->damaged(QStringLiteral("%1. sayfadaki bir kayıt çözülemedi").arg(dataPage));
            rowStart = start;
            rowEnd = start + size;
            ++count;
            current.texts.clear();
            for (size_t i = 0; i < wanted.size(); ++i)
                current.texts
                    << value(fields[wanted[i]], textColumns[qsizetype(i)], true).toString();
            current.page =
                pageIndex >= 0 ? value(fields[pageIndex], pageColumn, false) : QVariant();
            if (!row(current))
                return count;
        }
        if (mdb->cur_pg != dataPage && !mdb_read_pg(mdb, dataPage))
            d->damaged(QStringLiteral("%1. sayfa okunamadı").arg(dataPage));
    }
    return count;
}

} // namespace import
