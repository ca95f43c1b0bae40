/*
 * Appends an incremental update to a PDF by reading its tail, looking up old objects through its
 * cross-reference table and writing after its original end. The Update constructor finds the
 * table, the root and the first free object number, which every later call depends on. Callers
 * read bodies with object and pages, edit them as text with withKey, take numbers from reserve and
 * hand the results to write. There the offsets are collected, and finish turns them into the new
 * table and trailer, so it comes last. Input of an unexpected shape ends in an exception.
 */
#include "export/pdfupdate.h"

#include <QRegularExpression>

#include <stdexcept>

namespace bookexport::pdf {

namespace {

[[noreturn]] void refuse(const char* why) {
    throw std::runtime_error(std::string("PDF: ") + why);
}

// Characters that end a name or a keyword in PDF.
const QString delimiterAhead = QStringLiteral("(?![^\\s()<>\\[\\]{}/%])");

// A key's value of the kinds Qt's writer uses: a reference, an array
// without arrays inside, a name, a number or a boolean.
QRegularExpressionMatch findKey(const QByteArray& dictionary, const char* key) {
    // The lookahead after the key keeps a search for /Size from stopping at a longer name that
    // begins the same way. Group 0 of the match holds key and value together, group 1 the value
    // alone; callers use both.
    const QRegularExpression pattern(
        QRegularExpression::escape(QLatin1String(key)) + delimiterAhead +
        QStringLiteral(
            "\\s*(\\d+\\s+\\d+\\s+R%1|\\[[^\\[\\]]*\\]|/[^\\s()<>\\[\\]{}/%]*|[-+]?[\\d.]+|"
            "true|false|<<)")
            .arg(delimiterAhead));
    // Latin-1 turns each byte into one character, so match positions are also byte positions.
    // withKey cuts the dictionary by them.
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(dictionary));
    if (match.hasMatch() && match.captured(1) == QLatin1String("<<"))
        refuse("a dictionary inside the dictionary");
    return match;
}

bool isDictionary(const QByteArray& text) {
    return text.startsWith("<<") && text.endsWith(">>");
}

} // namespace

QByteArray Ref::text() const {
    return QByteArray::number(number) + ' ' + QByteArray::number(generation) + " R";
}

Update::Update(const QString& fileName) : m_file(fileName) {
    if (!m_file.open(QIODevice::ReadWrite))
        throw std::runtime_error(m_file.errorString().toStdString());
    m_size = m_file.size();
    // The trailer and startxref are looked for only in the last 4096 bytes; a shorter file is read
    // from its start.
    m_file.seek(qMax<qint64>(0, m_size - 4096));
    const QByteArray tail = m_file.read(4096);
    const QRegularExpressionMatch end =
        QRegularExpression(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"))
            .match(QString::fromLatin1(tail));
    const qsizetype trailer = tail.lastIndexOf("trailer");
    if (!end.hasMatch() || trailer < 0)
        refuse("no trailer at the end of the file");
    m_xref = end.captured(1).toLongLong();
    // The 7 is the length of the word "trailer", so what is left is the text between it and
    // startxref.
    m_trailer = tail.mid(trailer + 7, end.capturedStart() - trailer - 7).trimmed();
    // One table, written at once: an earlier update or a cross-reference
    // stream would need more reading than this does.
    if (!isDictionary(m_trailer) || m_trailer.contains("/Prev") || m_trailer.contains("/XRefStm"))
        refuse("a trailer of an unexpected kind");
    m_file.seek(m_xref);
    if (m_file.readLine(64).trimmed() != "xref")
        refuse("no cross-reference table");
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(QString::fromLatin1(m_trailer));
    if (!size.hasMatch() || !refValue(m_trailer, "/Root", &m_root))
        refuse("a trailer without /Size or /Root");
    // /Size is one more than the highest object number in use, so it is the first number a new
    // object can take.
    m_firstNew = m_nextNew = size.captured(1).toInt();
}

qint64 Update::offset(Ref ref) {
    if (!m_file.seek(m_xref) || m_file.readLine(64).trimmed() != "xref")
        refuse("no cross-reference table");
    // Walks the table's sections, each headed by its first object number and a count. The
    // "trailer" line splits into one word and ends the loop. With a header "0 6", object 3 has its
    // entry 60 bytes after the header line.
    for (;;) {
        const QList<QByteArray> header = m_file.readLine(64).simplified().split(' ');
        if (header.size() != 2)
            break; // the trailer
        bool startOk = false;
        bool countOk = false;
        const int start = header[0].toInt(&startOk);
        const int count = header[1].toInt(&countOk);
        if (!startOk || !countOk || count < 0)
            refuse("a damaged cross-reference table");
        // Every entry is 20 bytes long: "oooooooooo ggggg n" and an end of line.
        const qint64 entries = m_file.pos();
        if (ref.number >= start && ref.number < start + count) {
            m_file.seek(entries + 20LL * (ref.number - start));
            const QByteArray entry = m_file.read(20);
            // In an entry the offset fills bytes 0 to 9, the generation 11 to 15, and byte 17 is
            // 'n' for an object in use.
            if (entry.size() != 20 || entry.at(17) != 'n' ||
                entry.mid(11, 5).toInt() != ref.generation)
                refuse("an object that is not in use");
            return entry.left(10).toLongLong();
        }
        m_file.seek(entries + 20LL * count);
    }
    refuse("an object missing from the cross-reference table");
}

QByteArray Update::readUntil(qint64 from, const QByteArray& end, qint64 limit) {
    QByteArray text;
    m_file.seek(from);
    while (text.size() < limit) {
        // Searching resumes a little before the new chunk, so an end mark split between two reads
        // is still found.
        const qsizetype searched = qMax<qsizetype>(0, text.size() - end.size());
        const QByteArray chunk = m_file.read(1 << 16);
        if (chunk.isEmpty())
            break;
        text += chunk;
        const qsizetype found = text.indexOf(end, searched);
        if (found >= 0)
            return text.left(found);
    }
    refuse("an object without its end");
}

// Looks the object up in the file's original table, which m_xref points at throughout. An object
// already replaced through write therefore still reads as its old version, and a caller changing
// it twice has to build on its own copy.
QByteArray Update::object(Ref ref) {
    // The page tree of a big book is the longest object read: some ten
    // bytes a page.
    const QByteArray text = readUntil(offset(ref), "endobj", qint64(64) << 20);
    const QRegularExpressionMatch head =
        QRegularExpression(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s+obj"))
            .match(QString::fromLatin1(text.left(64)));
    if (!head.hasMatch() || head.captured(1).toInt() != ref.number ||
        head.captured(2).toInt() != ref.generation)
        refuse("an object that is not where the table says");
    const QByteArray body = text.mid(head.capturedEnd()).trimmed();
    // The test is for the word anywhere in the body, not for a parsed stream.
    if (body.contains("stream"))
        refuse("a stream where a dictionary was expected");
    return body;
}

std::vector<Ref> Update::pages(Ref* tree) {
    const QByteArray catalog = object(m_root);
    if (!isDictionary(catalog) || !refValue(catalog, "/Pages", tree))
        refuse("a catalog without pages");
    const QByteArray node = object(*tree);
    const QRegularExpressionMatch count =
        QRegularExpression(QStringLiteral("/Count\\s+(\\d+)")).match(QString::fromLatin1(node));
    const QRegularExpressionMatch kids = findKey(node, "/Kids");
    if (!isDictionary(node) || !count.hasMatch() || !kids.hasMatch() ||
        !kids.captured(1).startsWith(QLatin1Char('[')))
        refuse("a page tree of an unexpected kind");
    std::vector<Ref> pages;
    static const QRegularExpression reference(QStringLiteral("(\\d+)\\s+(\\d+)\\s+R"));
    for (const QRegularExpressionMatch& kid : reference.globalMatch(kids.captured(1)))
        pages.push_back({kid.captured(1).toInt(), kid.captured(2).toInt()});
    // A flat tree: as many pages counted as there are children.
    if (qsizetype(pages.size()) != count.captured(1).toLongLong())
        refuse("a page tree that is not flat");
    return pages;
}

// Only hands out a number; nothing is written. The cross-reference entry appears once write is
// called for it.
Ref Update::reserve() {
    return {m_nextNew++, 0};
}

void Update::put(const QByteArray& bytes) {
    if (!m_started) {
        // The update starts on a line of its own.
        m_started = true;
        // m_started is already set here, so the nested put goes straight to writing. If a
        // 1000-byte file lacks a final newline, one is added and the first object starts at 1001.
        m_file.seek(m_size - 1);
        if (m_file.read(1) != "\n")
            put("\n");
    }
    if (!m_file.seek(m_size + m_written) || m_file.write(bytes) != bytes.size())
        throw std::runtime_error(m_file.errorString().toStdString());
    m_written += bytes.size();
}

void Update::write(Ref ref, const QByteArray& body) {
    // An empty put forces that possible newline out first; otherwise the start offset taken next
    // could be one byte short.
    put({});
    const qint64 start = m_size + m_written;
    put(QByteArray::number(ref.number) + ' ' + QByteArray::number(ref.generation) + " obj\n" +
        body + "\nendobj\n");
    // New offsets are stored by position alone, so the numbers must arrive without gaps or
    // repeats. With m_firstNew at 40 and two objects written, only 42 is accepted next.
    if (ref.number >= m_firstNew) {
        if (ref.number != m_firstNew + int(m_newOffsets.size()))
            refuse("new objects written out of order");
        m_newOffsets.push_back(start);
    } else {
        // Writing an old object again replaces its entry, so the table points at the latest
        // version.
        m_changed[ref.number] = {ref.generation, start};
    }
}

void Update::finish() {
    put({});
    const qint64 xref = m_size + m_written;
    QByteArray table = "xref\n";
    // 10 digits, a space, 5 digits and " n \n" make the 20 bytes the format fixes for an entry.
    auto entry = [](qint64 offset, int generation) {
        return QByteArray::number(offset).rightJustified(10, '0') + ' ' +
               QByteArray::number(generation).rightJustified(5, '0') + " n \n";
    };
    // Groups consecutive numbers into sections, relying on the map's ascending order: objects 3, 4
    // and 7 give "3 2" and "7 1".
    for (auto it = m_changed.begin(); it != m_changed.end();) {
        auto end = it;
        int count = 0;
        while (end != m_changed.end() && end->first == it->first + count) {
            ++end;
            ++count;
        }
        table += QByteArray::number(it->first) + ' ' + QByteArray::number(count) + '\n';
        for (; it != end; ++it)
            table += entry(it->second.second, it->second.first);
    }
    put(table);
    if (!m_newOffsets.empty()) {
        put(QByteArray::number(m_firstNew) + ' ' + QByteArray::number(m_newOffsets.size()) + '\n');
        QByteArray chunk;
        for (qint64 offset : m_newOffsets) {
            chunk += entry(offset, 0);
            // Entries go out in pieces of about 64 KB, so a long list of new objects is not built
            // up as one text.
            if (chunk.size() >= (1 << 16)) {
                put(chunk);
                chunk.clear();
            }
        }
        put(chunk);
    }
    QByteArray trailer = "trailer\n<< /Size " +
                         QByteArray::number(m_firstNew + int(m_newOffsets.size())) + " /Root " +
                         m_root.text();
    // Group 0 carries the key along with its value, so both are copied unchanged from the old
    // trailer.
    for (const char* key : {"/Info", "/ID"}) {
        const QRegularExpressionMatch value = findKey(m_trailer, key);
        if (value.hasMatch())
            trailer += ' ' + value.captured(0).toLatin1();
    }
    // /Prev leads readers to the old table for the objects not rewritten. It also means the
    // constructor will refuse this file if it is opened for another update.
    trailer += " /Prev " + QByteArray::number(m_xref) + " >>\nstartxref\n" +
               QByteArray::number(xref) + "\n%%EOF\n";
    put(trailer);
    // Writes are buffered, so a failure such as a full disk may only show up here.
    if (!m_file.flush())
        throw std::runtime_error(m_file.errorString().toStdString());
    m_file.close();
}

// Also returns false when the key holds something other than a reference; `ref` is then left as it
// was.
bool refValue(const QByteArray& dictionary, const char* key, Ref* ref) {
    const QRegularExpressionMatch match = findKey(dictionary, key);
    if (!match.hasMatch())
        return false;
    const QRegularExpressionMatch parts =
        QRegularExpression(QStringLiteral("^(\\d+)\\s+(\\d+)\\s+R$")).match(match.captured(1));
    if (!parts.hasMatch())
        return false;
    *ref = {parts.captured(1).toInt(), parts.captured(2).toInt()};
    return true;
}

QByteArray withKey(const QByteArray& dictionary, const char* key, const QByteArray& value) {
    if (!isDictionary(dictionary))
        refuse("a dictionary expected");
    QByteArray out = dictionary;
    const QRegularExpressionMatch old = findKey(dictionary, key);
    if (old.hasMatch())
        out.remove(old.capturedStart(), old.capturedLength());
    // Drops the closing ">>" so the key can go in at the end: "<< /A 1 >>" with /B set to 2
    // becomes "<< /A 1 /B 2", a newline and ">>".
    out.chop(2);
    return out + key + ' ' + value + "\n>>";
}

QByteArray arrayItems(Update& file, const QByteArray& dictionary, const char* key) {
    const QRegularExpressionMatch match = findKey(dictionary, key);
    if (!match.hasMatch())
        return {};
    QByteArray array = match.captured(1).toLatin1();
    Ref ref;
    // A reference was captured as its "N G R" text, so it is swapped for the referenced object's
    // body before the brackets are checked.
    if (refValue(dictionary, key, &ref))
        array = file.object(ref);
    if (!array.startsWith('[') || !array.endsWith(']'))
        refuse("an array expected");
    return array.mid(1, array.size() - 2).trimmed();
}

QByteArray textString(const QString& text) {
    QByteArray utf16 = "\xfe\xff";
    for (QChar c : text) {
        // High byte first, as the FE FF mark announces: "A" gives <FEFF0041>. A character outside
        // the basic plane is two QChars and passes through as its surrogate pair.
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xff);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray number(double value) {
    // The 'f' format avoids exponents, which PDF numbers do not allow; 12.5 becomes "12.50".
    return QByteArray::number(value, 'f', 2);
}

} // namespace bookexport::pdf
