/*
 * Builds a database image in memory as a list of 4096-byte pages and joins them into one byte
 * array. Pages 0 to 4 have fixed roles (header, usage map rows, catalog definition, catalog data,
 * user table definition), and later pages get numbers as they are needed. The builder encodes the
 * rows first, which may already create long-value pages, then fills data pages, usage maps,
 * catalog and definitions. Damage and page encoding come last, because they work on finished
 * pages. A separate helper turns Windows-1254 bytes into text.
 */
#include "jetwriter.h"

#include <QFile>
#include <QtEndian>

#include <iconv.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

constexpr int kPage = 4096;
constexpr int kRowTable = 14; // first row offset of a data page
// This flag and the next share a 16-bit entry of the offset table with the row's offset, so code
// that reads an entry back masks it with 0x1FFF first.
constexpr quint16 kDeleted = 0x8000;
constexpr quint16 kOverflow = 0x4000;
constexpr int kMsysTdef = 2;
constexpr int kMsysData = 3;
constexpr int kUserTdef = 4;
// A bitmap page gives up 4 bytes to its head, so it covers (4096 - 4) * 8 = 32736 page numbers.
constexpr int kBitsPerMapPage = (kPage - 4) * 8;

enum ColType : quint8 {
    TypeInt = 0x03,
    TypeLong = 0x04,
    TypeText = 0x0A,
    TypeOle = 0x0B,
    TypeMemo = 0x0C
};

// The writer keeps its own RC4 on purpose: files made with the program's
// routine would read back even if that routine were wrong, so the writer
// must not share it.
void rc4(const QByteArray& key, char* data, qsizetype length) {
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key is repeated over the 256 steps and must not be empty, as its size is the divisor
        // here.
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    unsigned a = 0;
    j = 0;
    for (qsizetype n = 0; n < length; ++n) {
        a = (a + 1) & 0xFF;
        j = (j + s[a]) & 0xFF;
        std::swap(s[a], s[j]);
        data[n] = static_cast<char>(data[n] ^ s[(s[a] + s[j]) & 0xFF]);
    }
}

// Overwrites bytes in place and never grows the array, so both bytes at this offset must already
// exist. The append functions below are the ones that extend it.
void put16(QByteArray& b, int at, quint16 v) {
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, int at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}
void append16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void append32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

QByteArray utf16(const QString& text) {
    QByteArray out;
    for (QChar c : text)
        append16(out, c.unicode());
    return out;
}

// The short form is a two-byte mark and one byte per character, so "Konu" takes 6 bytes instead of
// 8. One character outside 1 to 255, such as U+015F, puts the whole text in UTF-16, as does an
// empty text or one over 1024 units.
QByteArray encodeText(const QString& text, bool compress) {
    bool oneByte = compress && !text.isEmpty() && text.size() <= 1024;
    for (QChar c : text)
        oneByte = oneByte && c.unicode() > 0 && c.unicode() < 256;
    if (!oneByte)
        return utf16(text);
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(static_cast<char>(c.unicode()));
    return out;
}

// One page holding rows from its end downwards, with the offset table at 14.
class RowPage {
public:
    RowPage(quint32 owner, bool longValues) : m_bytes(kPage, '\0') {
        m_bytes[0] = 0x01;
        m_bytes[1] = 0x01;
        if (longValues)
            std::memcpy(m_bytes.data() + 4, "LVAL", 4);
        else
            put32(m_bytes, 4, owner);
        m_top = kPage;
        update();
    }
    // Counts the two-byte table entry the next row will need as well as its bytes: an empty page
    // has 4096 - 16 = 4080 bytes of room.
    int room() const { return m_top - (kRowTable + 2 * (m_rows + 1)); }
    // Returns the row's index on the page, which callers put in the low byte of a pointer. On an
    // empty page a 100-byte row goes to offset 3996, with its entry at byte 14; the next entry
    // goes to byte 16.
    int add(const QByteArray& row, quint16 flags = 0) {
        if (row.size() > room())
            throw std::runtime_error("row does not fit");
        m_top -= int(row.size());
        std::memcpy(m_bytes.data() + m_top, row.constData(), size_t(row.size()));
        put16(m_bytes, kRowTable + 2 * m_rows, quint16(m_top | flags));
        ++m_rows;
        update();
        return m_rows - 1;
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    void update() {
        // The free space recorded here does not set aside an entry for a next row, so an empty
        // page records 4082 while room() gives 4080.
        put16(m_bytes, 2, quint16(m_top - (kRowTable + 2 * m_rows)));
        put16(m_bytes, 12, quint16(m_rows));
    }
    QByteArray m_bytes;
    // Offset of the row added last; the bytes from here to the page's end are taken.
    int m_top;
    int m_rows = 0;
};

// A column uses either fixedOffset or varIndex, depending on fixed; the other one stays 0.
struct ColDef {
    QString name;
    quint8 type;
    bool fixed;
    int size;        // fixed size, or the declared length of a text column
    int fixedOffset; // within the fixed part
    int varIndex;    // among the variable columns
};

// Fixed and variable columns are numbered apart. Long, Long, Long, Text, Ole gives fixed offsets
// 0, 4 and 8 and variable indexes 0 and 1.
QList<ColDef> layout(const QList<JetColumn>& columns) {
    QList<ColDef> defs;
    int fixedOffset = 0;
    int varIndex = 0;
    for (const JetColumn& c : columns) {
        ColDef d{c.name, TypeText, false, 0, 0, 0};
        switch (c.type) {
        case JetColumn::Long:
            d.type = TypeLong;
            d.fixed = true;
            d.size = 4;
            break;
        case JetColumn::Text:
            d.type = TypeText;
            d.size = 510;
            break;
        case JetColumn::Memo:
            d.type = TypeMemo;
            break;
        case JetColumn::Ole:
            d.type = TypeOle;
            break;
        }
        if (d.fixed) {
            d.fixedOffset = fixedOffset;
            fixedOffset += d.size;
        } else {
            d.varIndex = varIndex++;
        }
        defs << d;
    }
    return defs;
}

// The whole file, page by page.
class Builder {
public:
    // Reserves pages 0 to 4, so the first page from newPage() is number 5. The options are held by
    // reference and must outlive the builder.
    explicit Builder(const JetOptions& options) : m_options(options) {
        m_pages.resize(kUserTdef + 1);
    }

    // Call it once per Builder, since pages and map pages pile up in the members. The column
    // layout must be set before any row is encoded, because userRow() reads it.
    QByteArray build(const QList<QVariantList>& rows) {
        m_user = layout(m_options.columns);
        // Usage map rows live on page 1.
        RowPage maps(0, false);
        std::vector<QByteArray> rowsBytes;
        std::vector<bool> moved;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            rowsBytes.push_back(userRow(rows[i]));
            // With moveEvery at 3, the rows at indexes 2, 5 and 8 are moved.
            moved.push_back(m_options.moveEvery > 0 && (i + 1) % m_options.moveEvery == 0);
        }
        std::vector<QByteArray> deleted;
        for (const QVariantList& row : m_options.deletedRows)
            deleted.push_back(userRow(row));

        // Data pages of the user table, rows in order; a moved row leaves a
        // 4-byte pointer and goes to a page of its own later on.
        std::vector<int> dataPages;
        RowPage* current = nullptr;
        int currentPage = 0;
        std::vector<std::pair<size_t, std::pair<int, int>>> pointers; // row -> (page, row index)
        size_t nextDeleted = 0;
        // Opens a new data page when the row does not fit the current one, and notes its number
        // for the usage map. The returned pair is the row's page and index. A row too big for an
        // empty page makes add() throw.
        auto place = [&](const QByteArray& bytes, quint16 flags) {
            if (!current || current->room() < bytes.size()) {
                flushData(current, currentPage);
                currentPage = newPage();
                dataPages.push_back(currentPage);
                current = new RowPage(kUserTdef, false);
            }
            return std::make_pair(currentPage, current->add(bytes, flags));
        };
        for (size_t i = 0; i < rowsBytes.size(); ++i) {
            // Deleted rows are mixed in before the rows with even indexes, and any left over
            // follow at the end. Two deleted and three live rows come out as D0, r0, r1, D1, r2.
            if (nextDeleted < deleted.size() && i % 2 == 0)
                place(deleted[nextDeleted++], kDeleted);
            if (moved[i])
                pointers.push_back({i, place(QByteArray(4, '\0'), kOverflow)});
            else
                place(rowsBytes[i], 0);
        }
        while (nextDeleted < deleted.size())
            place(deleted[nextDeleted++], kDeleted);
        // The pointers are patched in m_pages, so the last page has to be stored there first. It
        // also makes the first moved row start a new page.
        flushData(current, currentPage);
        current = nullptr;
        // The moved rows themselves, marked deleted so a scan meets each once.
        for (auto& [index, where] : pointers) {
            const auto target = place(rowsBytes[index], kDeleted);
            // Page number in the upper bits, row index in the low byte: row 2 of page 7 becomes
            // 0x702.
            const quint32 pointer = (quint32(target.first) << 8) | quint32(target.second);
            // Take this reference only after place(), because a new page can reallocate m_pages
            // and leave an older reference dangling.
            QByteArray& page = m_pages[size_t(where.first)];
            const int offset =
                qFromLittleEndian<quint16>(page.constData() + kRowTable + 2 * where.second) &
                0x1FFF;
            put32(page, offset, pointer);
        }
        flushData(current, currentPage);
        current = nullptr;
        // The long-value page still open has no bytes in m_pages until it is flushed.
        flushLval();

        // Usage maps: the catalog's data page inline; the user table's pages
        // through bitmap pages (type 1), which reach any page number.
        QByteArray msysMap(5, '\0');
        msysMap.append(char(1 << kMsysData));
        // The order of the four add() calls on this page fixes the row numbers 0 to 3 that the
        // table definitions point to.
        const int msysUsed = maps.add(msysMap);
        const int msysFree = maps.add(QByteArray(6, '\0'));
        // This creates the bitmap pages, so it must run before their numbers are listed in the map
        // row. With no data pages that row is just its type byte.
        for (int page : dataPages)
            setUsageBit(page);
        QByteArray userMap(1, '\x01');
        for (int mapPage : m_mapPages)
            append32(userMap, quint32(mapPage));
        const int userUsed = maps.add(userMap);
        const int userFree = maps.add(QByteArray(6, '\0'));
        m_pages[1] = maps.bytes();

        // The catalog: MSysObjects itself (a system table) and the user table.
        const QList<ColDef> msys = layout({{QStringLiteral("Id"), JetColumn::Long},
                                           {QStringLiteral("Type"), JetColumn::Long},
                                           {QStringLiteral("Flags"), JetColumn::Long},
                                           {QStringLiteral("Name"), JetColumn::Text},
                                           {QStringLiteral("LvProp"), JetColumn::Ole}});
        RowPage catalog(kMsysTdef, false);
        // Id holds the page number of the table's definition. The Flags value goes through qint64
        // so that its top bit survives until row() cuts it to 32 bits.
        catalog.add(row(
            msys, {kMsysTdef, 1, qint64(0x80000002u), QStringLiteral("MSysObjects"), QVariant()}));
        catalog.add(row(msys, {kUserTdef, 1, 0, m_options.table, QVariant()}));
        m_pages[kMsysData] = catalog.bytes();
        m_pages[kMsysTdef] = tdef(msys, 2, true, (1 << 8) | msysUsed, (1 << 8) | msysFree);
        const qint64 recorded = m_options.recordedRows >= 0 ? m_options.recordedRows : rows.size();
        m_pages[kUserTdef] =
            tdef(m_user, recorded, false, (1 << 8) | userUsed, (1 << 8) | userFree);
        m_pages[0] = header();
        // Runs after the last page is allocated, since some kinds of damage depend on the page
        // count, and before encoding, since it reads and patches plain bytes.
        if (m_options.damage != RowDamage::None && !dataPages.empty())
            damageFirstRow(m_pages[size_t(dataPages.front())]);

        QByteArray file;
        file.reserve(qsizetype(m_pages.size()) * kPage);
        for (size_t pg = 0; pg < m_pages.size(); ++pg) {
            // An unfilled page would still take its full size, keeping page n at offset n * 4096.
            QByteArray page = m_pages[pg].isEmpty() ? QByteArray(kPage, '\0') : m_pages[pg];
            if (pg > 0 && m_options.encodingKey != 0) {
                char key[4];
                // Each page gets its own key, the file key XORed with the page number: key 0x10
                // gives 0x13 on page 3. Page 0 is left out here because header() encodes its own
                // part.
                qToLittleEndian(quint32(m_options.encodingKey ^ pg), key);
                rc4(QByteArray(key, 4), page.data(), kPage);
            }
            file.append(page);
        }
        return file;
    }

private:
    int newPage() {
        m_pages.emplace_back();
        return int(m_pages.size() - 1);
    }

    // Stores the page, frees it and clears the caller's pointer. A null pointer is accepted, so
    // callers can flush without checking.
    void flushData(RowPage*& page, int number) {
        if (!page)
            return;
        m_pages[size_t(number)] = page->bytes();
        delete page;
        page = nullptr;
    }

    void setUsageBit(int page) {
        const int index = page / kBitsPerMapPage;
        // Fills in map pages up to the needed index, so entry i always covers block i. Page 40000
        // falls in block 1 at bit 7264, which is byte 912, bit 0.
        while (int(m_mapPages.size()) <= index) {
            const int mapPage = newPage();
            QByteArray bytes(kPage, '\0');
            bytes[0] = 0x05;
            bytes[1] = 0x01;
            m_pages[size_t(mapPage)] = bytes;
            m_mapPages.push_back(mapPage);
        }
        QByteArray& bitmap = m_pages[size_t(m_mapPages[size_t(index)])];
        const int bit = page % kBitsPerMapPage;
        bitmap[4 + bit / 8] = char(bitmap[4 + bit / 8] | (1 << (bit % 8)));
    }

    // Stores one long-value row; returns its pointer (page << 8 | row).
    quint32 addLval(const QByteArray& bytes) {
        // Values share the open page while they fit. Its number is reserved when it is opened, but
        // its bytes reach m_pages only at the flush.
        if (!m_lval || m_lval->room() < bytes.size()) {
            flushLval();
            m_lvalPage = newPage();
            m_lval = new RowPage(0, true);
        }
        const int row = m_lval->add(bytes);
        return (quint32(m_lvalPage) << 8) | quint32(row);
    }
    void flushLval() { flushData(m_lval, m_lvalPage); }

    // Returns a 12-byte head, followed by the data when it is kept inline. The top bits of the
    // first word tell the form: 0x80000000 inline, 0x40000000 one row elsewhere, neither for a
    // chain. The second word is the pointer, or 0 when inline.
    QByteArray longValue(const QByteArray& data) {
        QByteArray head;
        const quint32 length = quint32(data.size());
        if (data.size() <= m_options.inlineLimit) {
            append32(head, length | 0x80000000u);
            append32(head, 0);
            append32(head, 0);
            return head + data;
        }
        // Equals room() on an empty page, 4080 bytes. Chunks of a chain lose 4 more to the
        // pointer, so 10000 bytes split into 4076, 4076 and 1848.
        constexpr int kSingle = kPage - kRowTable - 2;
        if (data.size() <= kSingle) {
            append32(head, length | 0x40000000u);
            append32(head, addLval(data));
            append32(head, 0);
            return head;
        }
        // A chain of rows, each with the pointer to the next; written last
        // first so that every pointer is known.
        constexpr int kChunk = kSingle - 4;
        std::vector<QByteArray> chunks;
        for (qsizetype at = 0; at < data.size(); at += kChunk)
            chunks.push_back(data.mid(at, kChunk));
        // The last chunk is written first and keeps this 0, which ends the chain.
        quint32 next = 0;
        for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
            QByteArray rowBytes;
            append32(rowBytes, next);
            rowBytes += *it;
            // Each chunk on a page of its own.
            flushLval();
            next = addLval(rowBytes);
        }
        // Closes the page of the first chunk, so that the next value does not share it.
        flushLval();
        append32(head, length);
        append32(head, next);
        append32(head, 0);
        return head;
    }

    QByteArray userRow(const QVariantList& values) { return row(m_user, values); }

    // Row 0 runs from its offset to the end of the page. At its end: the null
    // mask, the count of variable columns, their offsets (the first column's
    // last) and the offset where the variable data ends.
    void damageFirstRow(QByteArray& page) const {
        const int start = qFromLittleEndian<quint16>(page.constData() + kRowTable) & 0x1FFF;
        const int mask = int((m_user.size() + 7) / 8);
        const int count = qFromLittleEndian<quint16>(page.constData() + kPage - mask - 2);
        // Variable column 0 has its offset nearest the page's end. With three variable columns and
        // a one-byte mask, the count is at 4093, offsets 0 to 2 are at 4091, 4089 and 4087, and
        // the end of the data is at 4085.
        auto offsetAt = [&](int var) { return kPage - mask - 4 - 2 * var; };
        auto offset = [&](int var) {
            return int(qFromLittleEndian<quint16>(page.constData() + offsetAt(var)));
        };
        // First memo or OLE column. The two long-value kinds of damage need one, with a value in
        // the first row, because they overwrite its head.
        int longVar = -1;
        for (const ColDef& c : m_user)
            if (longVar < 0 && (c.type == TypeMemo || c.type == TypeOle))
                longVar = c.varIndex;
        switch (m_options.damage) {
        case RowDamage::None:
            break;
        case RowDamage::NegativeLength:
            // The length is the next offset minus this one, here -4.
            put16(page, offsetAt(0), quint16(offset(1) + 4));
            break;
        case RowDamage::OffsetPastPage:
            put16(page, offsetAt(0), 0xFFF0);
            break;
        case RowDamage::LengthPastPage:
            put16(page, offsetAt(count), 0x1FFF);
            break;
        case RowDamage::LongValuePastFile:
        case RowDamage::LongValueAtEnd: {
            // A single-page value of exactly one page, so that a reader
            // that takes the zeros of a missing page finds the length right.
            const int head = start + offset(longVar);
            // Pages count from 0, so the page count is itself the first number past the end: with
            // 8 pages, 8 gives pointer 0x800 and 108 gives 0x6C00.
            const quint32 pages = quint32(m_pages.size());
            const bool atEnd = m_options.damage == RowDamage::LongValueAtEnd;
            put32(page, head, 0x40000000u | quint32(kPage));
            put32(page, head + 4, (atEnd ? pages : pages + 100) << 8);
            break;
        }
        }
    }

    // Layout: column count, fixed part, variable data, offset trailer, null mask. Uncompressed
    // "AB", "C" and NULL in three text columns start at 2, 6 and 8 and end at 8; the trailer is
    // then 8, 8, 6, 2, 3 and the mask 0x03, 19 bytes in all.
    QByteArray row(const QList<ColDef>& cols, const QVariantList& values) {
        int fixedSize = 0;
        int varCount = 0;
        for (const ColDef& c : cols) {
            if (c.fixed)
                fixedSize = std::max(fixedSize, c.fixedOffset + c.size);
            else
                ++varCount;
        }
        QByteArray bytes;
        append16(bytes, quint16(cols.size()));
        bytes.append(QByteArray(fixedSize, '\0'));
        QByteArray nulls((cols.size() + 7) / 8, '\0');
        std::vector<quint16> offsets;
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const ColDef& c = cols[i];
            // A list shorter than the columns is filled up with NULLs.
            const QVariant v = i < values.size() ? values[i] : QVariant();
            // A set bit means the column has a value. A NULL in a fixed column still takes its
            // zeroed bytes.
            if (!v.isNull())
                nulls[i / 8] = char(nulls[i / 8] | (1 << (i % 8)));
            if (c.fixed) {
                if (!v.isNull())
                    put32(bytes, 2 + c.fixedOffset, quint32(v.toLongLong()));
                continue;
            }
            // Recorded before the null check, so a NULL gets the same start as what follows it and
            // a length of zero, and the offsets stay in step with varIndex.
            offsets.push_back(quint16(bytes.size()));
            if (v.isNull())
                continue;
            if (c.type == TypeText)
                bytes += encodeText(v.toString(), m_options.compressText);
            else if (c.type == TypeMemo)
                bytes += longValue(encodeText(v.toString(), m_options.compressText));
            else
                bytes += longValue(v.toByteArray());
        }
        // A table of fixed columns alone has no trailer, just the null mask.
        if (varCount > 0) {
            append16(bytes, quint16(bytes.size())); // end of the variable data
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                append16(bytes, *it);
            append16(bytes, quint16(varCount));
        }
        bytes += nulls;
        return bytes;
    }

    // Writes a 63-byte head, a 25-byte entry per column, then the names in the same order. All of
    // it must fit one page. The used and free arguments point to map rows, as page and row index.
    QByteArray tdef(const QList<ColDef>& cols, qint64 rows, bool system, quint32 used,
                    quint32 free) {
        QByteArray b(63, '\0');
        b[0] = 0x02;
        b[1] = 0x01;
        put32(b, 16, quint32(rows));
        b[40] = system ? 0x53 : 0x4E;
        int varCount = 0;
        for (const ColDef& c : cols)
            varCount += c.fixed ? 0 : 1;
        put16(b, 41, quint16(cols.size()));
        put16(b, 43, quint16(varCount));
        put16(b, 45, quint16(cols.size()));
        put32(b, 55, used);
        put32(b, 59, free);
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const ColDef& c = cols[i];
            QByteArray e(25, '\0');
            e[0] = char(c.type);
            put16(e, 5, quint16(i));
            put16(e, 7, quint16(c.varIndex));
            put16(e, 9, quint16(i));
            if (c.type == TypeText || c.type == TypeMemo)
                put16(e, 11, 0x0409);
            e[15] = char((c.fixed ? 0x01 : 0x00) | 0x02);
            if ((c.type == TypeText || c.type == TypeMemo) && m_options.compressText)
                e[16] = 0x01;
            put16(e, 21, quint16(c.fixedOffset));
            put16(e, 23, quint16(c.fixed || c.type == TypeText ? c.size : 0));
            b += e;
        }
        for (const ColDef& c : cols) {
            const QByteArray name = utf16(c.name);
            // The length is in bytes, not characters: 8 for "Konu".
            append16(b, quint16(name.size()));
            b += name;
        }
        append16(b, 0xFFFF);
        // Both sizes must be taken before the page is padded. The default table's definition is
        // 184 bytes long, giving a length of 176 here and 3904 free bytes below.
        put32(b, 8, quint32(b.size() - 8));
        put16(b, 2, quint16(kPage - b.size() - 8));
        b.resize(kPage, '\0');
        return b;
    }

    QByteArray header() const {
        QByteArray h(kPage, '\0');
        std::memcpy(h.data(), "\x00\x01\x00\x00Standard Jet DB\x00\x01", 21);
        // The fixed start of the encoded part, as Jet 4 files have it.
        const unsigned char start[] = {0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0,
                                       3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
        std::memcpy(h.data() + 0x18, start, sizeof start);
        put16(h, 0x3C, 1254);
        put32(h, 0x3E, m_options.encodingKey);
        const double created = 45000.5; // a day in 2023
        char date[8];
        qToLittleEndian(created, date);
        std::memcpy(h.data() + 0x72, date, 8);
        put32(h, 0x6E, 0x0409);
        char mask[4];
        // The password mask is the whole days of the creation date stored above, so the two must
        // agree. 45000 is 0xAFC8, giving bytes C8 AF 00 00: a first letter "A" (41 00) is stored
        // as 89 AF, and the second character is unchanged.
        qToLittleEndian(quint32(qint32(created)), mask);
        QByteArray password = utf16(m_options.password.left(20));
        // A shorter or empty password is padded with zeros, so these 40 bytes are always written.
        password.resize(40, '\0');
        for (int i = 0; i < 40; ++i)
            h[0x42 + i] = char(password[i] ^ mask[i % 4]);
        // Must come last: it encodes bytes 0x18 to 0x97 in place, which hold the key, password and
        // date set above.
        rc4(QByteArray("\xC7\xDA\x39\x6B", 4), h.data() + 0x18, 128);
        return h;
    }

    const JetOptions& m_options;
    QList<ColDef> m_user;
    std::vector<QByteArray> m_pages;
    // Entry i is the bitmap page for page numbers from i * 32736 on.
    std::vector<int> m_mapPages;
    // Owned by the builder until flushLval() frees it; m_lvalPage has a meaning only while this is
    // set.
    RowPage* m_lval = nullptr;
    int m_lvalPage = 0;
};

} // namespace

QByteArray buildJetFile(const JetOptions& options, const QList<QVariantList>& rows) {
    return Builder(options).build(rows);
}

void writeJetFile(const QString& fileName, const JetOptions& options,
                  const QList<QVariantList>& rows) {
    QFile file(fileName);
    // Opening truncates the file before the rows are encoded, so an exception from the builder
    // leaves it empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(buildJetFile(options, rows)) < 0)
        throw std::runtime_error("cannot write the Jet file");
}

QString jetText1254(const QByteArray& bytes) {
    // Built once, on the first call, by converting each of the 256 byte values on its own.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        iconv_t cd = iconv_open("UTF-16LE", "CP1254");
        for (int b = 0; b < 256; ++b) {
            char in = char(b);
            char out[4] = {};
            // iconv moves these pointers and lowers the counts, so they are set anew for each
            // byte. Two of the four output bytes left means exactly one UTF-16 unit came out: 0xFE
            // gives 5F 01, which is U+015F.
            char* ip = &in;
            char* op = out;
            size_t il = 1;
            size_t ol = sizeof out;
            const bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 2;
            // Windows gives the unused bytes of the code page as U+0081... .
            t[size_t(b)] = ok ? char16_t(quint8(out[0]) | (quint8(out[1]) << 8)) : char16_t(b);
        }
        iconv_close(cd);
        return t;
    }();
    QString text(bytes.size(), Qt::Uninitialized);
    // One byte gives one character, so the length stays the same. The cast keeps bytes from 0x80
    // up from becoming negative indexes where char is signed.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(table[quint8(bytes[i])]);
    return text;
}

} // namespace testsupport
