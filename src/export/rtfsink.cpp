// RTF as one file, written a page at a time.

#include "export/exportparts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>

#include <memory>

namespace bookexport::detail {

namespace {

// RTF written a page at a time: each page (with its headings) goes through
// the RTF writer on its own; its body, with its font and colour numbers
// turned into the whole document's, is appended to a part on disk while
// the font and colour tables are gathered. At the end the header with the
// tables and the body are joined into the target.
class RtfSink : public Sink {
public:
    explicit RtfSink(const Options& options) : m_options(options), m_parts(options) {
        m_body = m_parts.create(QStringLiteral("body.part"));
    }

    void topic(int, const QString&) override {}

    void page(int, int pageIndex, const Entry& entry, QTextDocument* document) override {
        const HeadedPage headed(entry, pageIndex == 0, false, document);
        const QByteArray rtf = rtf::write(headed.document());
        const qsizetype fontsAt = rtf.indexOf("{\\fonttbl");
        const QByteArray start = "\\viewkind4\\uc1";
        const qsizetype bodyAt = rtf.indexOf(start);
        const qsizetype end = rtf.lastIndexOf('}');
        if (fontsAt < 0 || bodyAt < fontsAt || end < bodyAt)
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        if (m_prologue.isEmpty())
            m_prologue = rtf.left(fontsAt);
        const QByteArray tables = rtf.mid(fontsAt, bodyAt - fontsAt);
        const QList<int> fonts = fontNumbers(tables);
        const QList<int> colors = colorNumbers(tables);
        // Each page in a group of its own, so that what it sets ends with
        // it; each but the first on a new sheet.
        QByteArray body = m_pages++ > 0 ? "\\page\r\n{" : "{";
        body +=
            renumbered(rtf.mid(bodyAt + start.size(), end - bodyAt - start.size()), fonts, colors);
        body += "\\par}\r\n";
        m_parts.write(*m_body, body);
    }

    void finish() override {
        m_parts.close(*m_body);
        Output out(m_options);
        QByteArray head = m_prologue.isEmpty()
                              ? QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1254\\deff0\\deflang1055")
                              : m_prologue;
        head += "{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            head += "{\\f" + QByteArray::number(i) + m_fonts.at(i) + '}';
        head += "}\r\n";
        if (!m_colors.isEmpty())
            head += "{\\colortbl ;" + m_colors.join(';') + ";}\r\n";
        head += "\\viewkind4\\uc1\r\n";
        out.write(head);
        try {
            m_parts.append(*out.device(), QStringLiteral("body.part"));
        } catch (const platform::Error&) {
            out.fail();
        }
        out.write(QByteArrayLiteral("}\r\n"));
        out.commit();
    }

private:
    // The whole document's number of each of the page's fonts, by their
    // place in its font table.
    QList<int> fontNumbers(const QByteArray& tables) {
        QList<int> numbers;
        static const QRegularExpression entry(QStringLiteral("\\{\\\\f(\\d+)(.*?;)\\}"));
        const qsizetype end = tables.indexOf("{\\colortbl");
        const QString fonts = QString::fromLatin1(end < 0 ? tables : tables.left(end));
        for (auto it = entry.globalMatch(fonts); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QByteArray rest = m.captured(2).toLatin1();
            qsizetype at = m_fonts.indexOf(rest);
            if (at < 0) {
                at = m_fonts.size();
                m_fonts << rest;
            }
            const int page = m.captured(1).toInt();
            if (numbers.size() <= page)
                numbers.resize(page + 1, 0);
            numbers[page] = int(at);
        }
        return numbers;
    }

    // The same for the colours; 0 (the automatic colour) stays 0.
    QList<int> colorNumbers(const QByteArray& tables) {
        QList<int> numbers{0};
        const qsizetype at = tables.indexOf("{\\colortbl");
        if (at < 0)
            return numbers;
        const qsizetype end = tables.indexOf('}', at);
        QList<QByteArray> entries = tables.mid(at + 10, end - at - 10).split(';');
        // The first entry (before the first ';') is the automatic colour and
        // the last one is what follows the last ';'.
        for (qsizetype i = 1; i + 1 < entries.size(); ++i) {
            const QByteArray color = entries.at(i).trimmed();
            qsizetype found = m_colors.indexOf(color);
            if (found < 0) {
                found = m_colors.size();
                m_colors << color;
            }
            numbers << int(found) + 1;
        }
        return numbers;
    }

    // The body with every font and colour number replaced by the document's.
    static QByteArray renumbered(const QByteArray& body, const QList<int>& fonts,
                                 const QList<int>& colors) {
        QByteArray out;
        out.reserve(body.size() + 64);
        const qsizetype n = body.size();
        auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        for (qsizetype i = 0; i < n;) {
            const char c = body.at(i);
            if (c != '\\') {
                out += c;
                ++i;
                continue;
            }
            if (i + 1 >= n || !isLetter(body.at(i + 1))) {
                // A control symbol such as \\ or \'e7: the two characters as they are.
                out += body.mid(i, 2);
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isLetter(body.at(j)))
                ++j;
            qsizetype k = j;
            if (k < n && (body.at(k) == '-' || isDigit(body.at(k)))) {
                ++k;
                while (k < n && isDigit(body.at(k)))
                    ++k;
            }
            const QByteArrayView word(body.constData() + i + 1, j - i - 1);
            const QList<int>* table = nullptr;
            if (word == "f" || word == "pnf")
                table = &fonts;
            else if (word == "cf" || word == "highlight" || word == "cb")
                table = &colors;
            if (table && k > j) {
                const int number = body.mid(j, k - j).toInt();
                out += '\\';
                out += word.toByteArray();
                out += QByteArray::number(number >= 0 && number < table->size() ? table->at(number)
                                                                                : 0);
            } else {
                out += body.mid(i, k - i);
            }
            i = k;
        }
        return out;
    }

    Options m_options;
    PartFiles m_parts;
    std::unique_ptr<QFile> m_body;
    QByteArray m_prologue;
    QList<QByteArray> m_fonts;  // each font's entry after its number
    QList<QByteArray> m_colors; // "\redR\greenG\blueB"
    int m_pages = 0;
};

} // namespace

std::unique_ptr<Sink> makeRtfSink(const Options& options) {
    return std::make_unique<RtfSink>(options);
}

} // namespace bookexport::detail
