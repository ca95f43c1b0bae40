/*
 * Turns a QTextDocument into RTF bytes. A first pass over the blocks numbers the fonts and colours
 * in use; the header is built from those tables, and then the frame tree is walked, with
 * paragraphs, tables, pictures and links appended to one buffer in document order. Formats are
 * reduced to small value structs and compared with the state last written, so that formatting goes
 * out mainly where it changes. The methods share the tables, that last written state and a pending
 * delimiter flag, so they must run in the order of the output, and one Writer serves a single run.
 */
#include "rtf/rtf.h"

#include "rtf/codepage.h"
#include "rtf/picture.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>
#include <vector>

namespace rtf {

namespace {

// The clamp comes before the rounding so that the result fits an int whatever margin or tab
// position the document holds; limits of ten million either way are well inside its range.
int twips(double pixels) {
    return int(std::lround(std::clamp(pixels * kTwipsPerPixel, -1e7, 1e7)));
}

bool isSymbolFont(const QString& family) {
    static const QStringList symbolFonts = {
        QStringLiteral("Symbol"),      QStringLiteral("Wingdings"), QStringLiteral("Wingdings 2"),
        QStringLiteral("Wingdings 3"), QStringLiteral("Webdings"),  QStringLiteral("Marlett"),
        QStringLiteral("MT Extra")};
    return symbolFonts.contains(family, Qt::CaseInsensitive);
}

// Character formatting in RTF terms, compared field by field. The -1 in font and halfPoints
// matches no real value, so the first writeChar puts out both \f and \fs. The other defaults equal
// what RTF assumes without a control word. fg and bg are colour table indexes with 0 for
// automatic; vpos is 1 for subscript and 2 for superscript.
struct CharOut {
    int font = -1;
    int halfPoints = -1;
    int fg = 0;
    int bg = 0;
    int underline = 0;
    int vpos = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    bool operator==(const CharOut&) const = default;
};

// Paragraph formatting in RTF terms, with lengths in twips. The defaults are the state right after
// \pard, which is why writePara may leave out whatever is zero or false. A field that influences
// the output belongs in this struct: writeBlock repeats \pard only when two of these differ.
struct ParaOut {
    int align = 0;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    bool rtl = false;
    bool intbl = false;
    bool pagebb = false;
    int depth = 0; // nesting depth of a nested table's paragraph, 2 or more
    int listStyle = 0;
    QString listPrefix, listSuffix;
    QList<QTextOption::Tab> tabs;
    bool operator==(const ParaOut&) const = default;
};

// What the writer needs of one character format of the document, worked
// out once for each format the document holds.
struct FormatOut {
    // Left at its defaults, font -1 included, for a picture's format, so it must not be passed to
    // writeChar in that case.
    CharOut chr;
    QString href;         // the link the text belongs to, empty for none
    bool special = false; // a picture or a kept group: read its format afresh
    // Tells a filled entry from one that exists only because the vector was enlarged to reach a
    // higher index.
    bool known = false;
};

// Holds the state of one conversion. Nothing resets the members after run(), so each document
// needs a fresh Writer, as write() makes it.
class Writer {
public:
    explicit Writer(const QTextDocument* document) : m_doc(document) {}
    QByteArray run();

private:
    void collect();
    int fontIndex(const QString& family);
    int colorIndex(const QBrush& brush);
    QString familyOf(const QTextCharFormat& f) const;
    CharOut charOf(const QTextCharFormat& f);
    // charOf and the rest for the format with this index in the document.
    const FormatOut& formatOut(int index, const QTextCharFormat& f);
    template <typename Item> const FormatOut& formatOf(const Item& item);
    ParaOut paraOf(const QTextBlock& block, bool inTable) const;

    void writeHeader();
    void writeFrame(const QTextFrame* frame);
    void writeTable(const QTextTable* table);
    void writeBlock(const QTextBlock& block, bool inTable, const char* terminator);
    void writePara(const ParaOut& p);
    void writeListGroups(const QTextBlock& block, bool newList);
    void writeChar(const CharOut& c);
    void writePicture(const QTextImageFormat& f);
    void writeKept(const QByteArray& bytes);
    void writeNestedEnd(const QTextBlock& block);
    void writeHex(const QByteArray& data);

    // Appends a control word and notes that it is still open: a letter, digit or space put right
    // after it would be read as part of it or swallowed. The space is left to text(), since a
    // following backslash or brace ends the word by itself.
    void word(const char* w) {
        m_out.append(w);
        m_delim = true;
    }
    void word(const char* w, long long n) {
        m_out.append(w);
        m_out.append(QByteArray::number(n));
        m_delim = true;
    }
    // For braces and fixed sequences. It clears the delimiter flag even when the string ends in a
    // control word, so a caller that lets plain text follow such a string has to set m_delim
    // again, as writePicture does after \objclass.
    void raw(const char* s) {
        m_out.append(s);
        m_delim = false;
    }
    void text(QStringView s);

    const QTextDocument* m_doc;
    QByteArray m_out;
    std::vector<FormatOut> m_formats; // by format index
    FormatOut m_unindexed;
    // Position in this list is the number written after \f. Entries are only appended, so numbers
    // already in the buffer stay valid when a font is added later.
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    int m_symbolFont = -1;
    // Entry 0 here is colour 1 in the file, because the header opens the colour table with an
    // empty entry for the automatic colour.
    std::vector<QColor> m_colors;
    QHash<QRgb, int> m_colorIndex;
    // The character state a reader would have at this point of the output. It must be put back
    // when a group closes, because RTF restores the formatting that held before the group.
    CharOut m_char;
    ParaOut m_para;
    // False until the first \pard is written, so the first paragraph states its format even if it
    // equals the defaults.
    bool m_paraValid = false;
    // True while the output ends in a control word that needs a space before literal text.
    bool m_delim = false;
    QString m_link;
    // Copy of m_char from just before a link's field group opened, taken back when the group
    // closes.
    CharOut m_linkSavedChar;
};

// Takes the first family named by the format and falls back to the document's default font, so
// each text format ends up with a number in the font table.
QString Writer::familyOf(const QTextCharFormat& f) const {
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return m_doc->defaultFont().family();
}

int Writer::fontIndex(const QString& family) {
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.constEnd())
        return *it;
    const int index = int(m_fonts.size());
    m_fonts.append(family);
    m_fontIndex.insert(family, index);
    return index;
}

// Numbers a colour on first sight and returns the same number from then on. No brush gives 0.
// Alpha is masked off, so two brushes that differ only in opacity share one entry, and an explicit
// black still gets an entry of its own, distinct from automatic.
int Writer::colorIndex(const QBrush& brush) {
    if (brush.style() == Qt::NoBrush)
        return 0;
    const QRgb rgb = brush.color().rgb() & 0xFFFFFF;
    const auto it = m_colorIndex.constFind(rgb);
    if (it != m_colorIndex.constEnd())
        return *it;
    m_colors.push_back(QColor(rgb));
    const int index = int(m_colors.size()); // index 0 is the automatic colour
    m_colorIndex.insert(rgb, index);
    return index;
}

// Translates one character format, adding its font and colours to the tables on the way. Calling
// it after the header is written can therefore make the header out of date, which run() checks
// for.
CharOut Writer::charOf(const QTextCharFormat& f) {
    CharOut c;
    c.font = fontIndex(familyOf(f));
    double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0;
    // A default font sized in pixels reports -1 points, hence the second fallback to 12.
    if (points <= 0)
        points = m_doc->defaultFont().pointSizeF();
    if (points <= 0)
        points = 12;
    // \fs counts half points, so 10.5 points become 21. The lower limit keeps the size at one
    // point or more.
    c.halfPoints = int(std::lround(std::clamp(points * 2, 2.0, 3276.0)));
    // RTF has only bold on or off; weights above Medium, such as DemiBold, count as bold.
    c.bold = f.fontWeight() > QFont::Medium;
    c.italic = f.fontItalic();
    const QTextCharFormat::UnderlineStyle ul = f.underlineStyle();
    // The spell checker's wavy line is a display mark, not formatting to be saved.
    c.underline = ul == QTextCharFormat::SpellCheckUnderline ? 0 : int(ul);
    c.hidden = f.boolProperty(Hidden);
    // The grey dotted underline the reader gives hidden text is not the
    // text's own.
    if (c.hidden && ul == QTextCharFormat::DotLine &&
        f.hasProperty(QTextFormat::TextUnderlineColor))
        c.underline = 0;
    c.strike = f.fontStrikeOut();
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        c.vpos = 1;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        c.vpos = 2;
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        c.fg = colorIndex(f.foreground());
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        c.bg = colorIndex(f.background());
    return c;
}

// Fills the cache slot for a format index, or the shared m_unindexed slot when the index is
// negative. The returned reference lasts only until the next call: a resize can move the vector's
// entries, and m_unindexed is overwritten. Callers finish with one result before asking for
// another.
const FormatOut& Writer::formatOut(int index, const QTextCharFormat& f) {
    FormatOut* out = &m_unindexed;
    if (index >= 0) {
        if (size_t(index) >= m_formats.size())
            m_formats.resize(size_t(index) + 1);
        out = &m_formats[size_t(index)];
        if (out->known)
            return *out;
    }
    *out = FormatOut();
    // A picture's format names no font of the page.
    if (!f.isImageFormat())
        out->chr = charOf(f);
    out->href = f.isAnchor() ? f.anchorHref() : QString();
    out->special = f.isImageFormat() || f.objectType() == KeptGroupObject;
    // An entry without an index is not marked known, so it is worked out again on each call.
    out->known = index >= 0;
    return *out;
}

// Fragments and blocks name their character format by index, so the format
// itself is looked at only the first time.
template <typename Item> const FormatOut& Writer::formatOf(const Item& item) {
    const int index = item.charFormatIndex();
    if (index >= 0 && size_t(index) < m_formats.size() && m_formats[size_t(index)].known)
        return m_formats[size_t(index)];
    return formatOut(index, item.charFormat());
}

// Translates a block's format, and that of its list if it has one, without touching the writer's
// state. The result can thus be compared with m_para before anything is written.
ParaOut Writer::paraOf(const QTextBlock& block, bool inTable) const {
    const QTextBlockFormat f = block.blockFormat();
    ParaOut p;
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        p.align = 3;
    else if (a & Qt::AlignHCenter)
        p.align = 2;
    else if (a & Qt::AlignRight)
        p.align = 1;
    // Qt's own indent steps (of the block and of its list) become part of
    // the left indent: rich edit knows only the one measure.
    double left = f.leftMargin() + f.indent() * m_doc->indentWidth();
    if (const QTextList* list = block.textList())
        left += list->format().indent() * m_doc->indentWidth();
    p.li = twips(left);
    p.ri = twips(f.rightMargin());
    p.fi = twips(f.textIndent());
    // This property is used as it stands, without the pixel conversion, and only when the block
    // has no text indent of its own.
    if (block.textList() && p.fi == 0 && f.hasProperty(ListFirstIndent))
        p.fi = f.intProperty(ListFirstIndent);
    p.sb = twips(f.topMargin());
    p.sa = twips(f.bottomMargin());
    // The sign of \sl carries meaning: negative is an exact height, positive a minimum. With
    // \slmult1 the value is a multiple of single spacing instead, where 240 is one line.
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // The height is a percentage here: 100 gives 240, and 150 gives 360, one and a half lines.
        p.sl = int(std::lround(f.lineHeight() * 2.4));
        p.slmult = true;
        break;
    case QTextBlockFormat::FixedHeight:
        p.sl = -twips(f.lineHeight());
        break;
    case QTextBlockFormat::MinimumHeight:
        p.sl = twips(f.lineHeight());
        break;
    default:
        break;
    }
    p.rtl = f.layoutDirection() == Qt::RightToLeft;
    p.intbl = inTable;
    if (inTable && f.intProperty(TableDepth) >= 2)
        p.depth = std::min(f.intProperty(TableDepth), 1000);
    // Only the very first block uses \pagebb. A break before a later block is expressed by the
    // terminator of the block in front of it, see writeFrame.
    p.pagebb =
        block.blockNumber() == 0 && (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    p.tabs = f.tabPositions();
    if (const QTextList* list = block.textList()) {
        const QTextListFormat lf = list->format();
        p.listStyle = int(lf.style());
        // The three bullet shapes are written alike, so they are made equal here; otherwise a mere
        // change of shape would count as a change of paragraph format.
        if (p.listStyle == QTextListFormat::ListCircle ||
            p.listStyle == QTextListFormat::ListSquare)
            p.listStyle = QTextListFormat::ListDisc;
        if (p.listStyle != QTextListFormat::ListDisc) {
            p.listPrefix = lf.numberPrefix();
            p.listSuffix = lf.hasProperty(QTextFormat::ListNumberSuffix) ? lf.numberSuffix()
                                                                         : QStringLiteral(".");
        }
    }
    return p;
}

// Runs the formats of all blocks through formatOf so that fonts and colours have their numbers
// before the header is written. The results stay cached, and the body pass reads the same entries
// instead of translating the formats again.
void Writer::collect() {
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        bool any = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            // Fonts and colours of the fragment's format join the tables (a
            // picture's format names none).
            formatOf(frag);
            // A paragraph of pictures only is not empty: the body writes no
            // font for it, so its paragraph format's font is not wanted.
            any = true;
        }
        // An empty paragraph has no fragment to name its font, yet writeBlock writes the block's
        // own character format for it.
        if (!any)
            formatOf(b);
        if (const QTextList* list = b.textList()) {
            const int style = list->format().style();
            // The bullet needs the Symbol font even if no text uses it. writeListGroups relies on
            // m_symbolFont having been set here for any bulleted list.
            if ((style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                 style == QTextListFormat::ListSquare) &&
                m_symbolFont < 0)
                m_symbolFont = fontIndex(QStringLiteral("Symbol"));
        }
    }
    // The header declares \deff0 and numbered lists refer to \f0, so font 0 has to exist even in a
    // document made of pictures only.
    if (m_fonts.isEmpty())
        fontIndex(m_doc->defaultFont().family());
}

void Writer::text(QStringView s) {
    // Room for the longest form of every character ("\\u-12345?" or "\\line"
    // with the space before the next letter); the text is written straight
    // into it.
    const qsizetype start = m_out.size();
    m_out.resize(start + 10 * s.size() + 1);
    char* out = m_out.data() + start;
    static const char hex[] = "0123456789abcdef";
    const auto put = [&out](const char* w) {
        while (*w)
            *out++ = *w++;
    };
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c >= 0x20 && c < 0x80) {
            // These three are RTF syntax and need a backslash. As the escape begins with one, it
            // also ends an open control word, and no space is required.
            if (c == u'\\' || c == u'{' || c == u'}') {
                *out++ = '\\';
                *out++ = char(c);
                m_delim = false;
                continue;
            }
            // If the character is itself a space, two are written: a reader consumes the first as
            // the delimiter and keeps the second.
            if (m_delim) {
                *out++ = ' ';
                m_delim = false;
            }
            *out++ = char(c);
            continue;
        }
        switch (c) {
        case u'\t':
            put("\\tab");
            m_delim = true;
            continue;
        case 0x2028:
            put("\\line");
            m_delim = true;
            continue;
        // Placeholders and structure marks of the document, not text: objects, paragraph ends and
        // frame borders are written by other means.
        case QChar::ObjectReplacementCharacter:
        case QChar::ParagraphSeparator:
        case 0xFDD0:
        case 0xFDD1:
            continue;
        default:
            break;
        }
        // Tab was dealt with above; the other control characters are dropped.
        if (c < 0x20)
            continue;
        if (const unsigned char b = detail::encode1254(c)) {
            *out++ = '\\';
            *out++ = '\'';
            *out++ = hex[b >> 4];
            *out++ = hex[b & 15];
            m_delim = false;
            continue;
        }
        // Outside the code page: the character itself, then '?' for readers
        // that do not know \u.
        put("\\u");
        int n = int(int16_t(c));
        if (n < 0) {
            *out++ = '-';
            n = -n;
        }
        char digits[8];
        int k = 0;
        do {
            digits[k++] = char('0' + n % 10);
            n /= 10;
        } while (n > 0);
        // The digits were collected from the lowest up, so they are copied in reverse.
        while (k > 0)
            *out++ = digits[--k];
        *out++ = '?';
        m_delim = false;
    }
    m_out.resize(out - m_out.constData());
}

// Writes only the differences from m_char and then takes the new state over. Code that puts a
// character control word out by another route must update m_char as well, or later differences are
// computed from the wrong state.
void Writer::writeChar(const CharOut& c) {
    CharOut& o = m_char;
    if (c.font != o.font)
        word("\\f", c.font);
    if (c.halfPoints != o.halfPoints)
        word("\\fs", c.halfPoints);
    if (c.bold != o.bold)
        word(c.bold ? "\\b" : "\\b0");
    if (c.italic != o.italic)
        word(c.italic ? "\\i" : "\\i0");
    if (c.underline != o.underline) {
        switch (c.underline) {
        case 0:
            word("\\ulnone");
            break;
        case QTextCharFormat::DotLine:
            word("\\uld");
            break;
        case QTextCharFormat::DashUnderline:
            word("\\uldash");
            break;
        case QTextCharFormat::DashDotLine:
            word("\\uldashd");
            break;
        case QTextCharFormat::DashDotDotLine:
            word("\\uldashdd");
            break;
        case QTextCharFormat::WaveUnderline:
            word("\\ulwave");
            break;
        default:
            word("\\ul");
            break;
        }
    }
    if (c.strike != o.strike)
        word(c.strike ? "\\strike" : "\\strike0");
    if (c.vpos != o.vpos)
        word(c.vpos == 1 ? "\\sub" : c.vpos == 2 ? "\\super" : "\\nosupersub");
    if (c.fg != o.fg)
        word("\\cf", c.fg);
    if (c.bg != o.bg)
        word("\\highlight", c.bg);
    if (c.hidden != o.hidden)
        word(c.hidden ? "\\v" : "\\v0");
    o = c;
}

// Starts from \pard, which resets the paragraph to its defaults, and then names only what departs
// from them. It does not update m_para; the callers do that right after.
void Writer::writePara(const ParaOut& p) {
    word("\\pard");
    if (p.intbl)
        word("\\intbl");
    if (p.depth >= 2)
        word("\\itap", p.depth);
    if (p.rtl)
        word("\\rtlpar");
    if (p.pagebb)
        word("\\pagebb");
    static const char* const aligns[] = {nullptr, "\\qr", "\\qc", "\\qj"};
    if (p.align)
        word(aligns[p.align]);
    if (p.fi)
        word("\\fi", p.fi);
    if (p.li)
        word("\\li", p.li);
    if (p.ri)
        word("\\ri", p.ri);
    if (p.sb)
        word("\\sb", p.sb);
    if (p.sa)
        word("\\sa", p.sa);
    if (p.sl) {
        word("\\sl", p.sl);
        // Written with 0 too, so that the reader takes the height as a measure and not as a
        // multiple.
        word("\\slmult", p.slmult ? 1 : 0);
    }
    for (const QTextOption::Tab& tab : p.tabs) {
        // The kind of a tab stop must precede the \tx it applies to. A left tab is the default and
        // has no word.
        if (tab.type == QTextOption::RightTab)
            word("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            word("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            word("\\tqdec");
        word("\\tx", twips(tab.position));
    }
}

// Writes the numbering of one list item. \pntext holds the label as finished text for readers
// without automatic numbering, and goes out for each item; the \pn group describes the numbering
// and is needed only after a \pard. The block must belong to a list, and m_para must already
// describe it.
void Writer::writeListGroups(const QTextBlock& block, bool newList) {
    const QTextList* list = block.textList();
    const QTextListFormat lf = list->format();
    const int style = m_para.listStyle;
    if (style == QTextListFormat::ListDisc) {
        raw("{\\pntext");
        word("\\f", m_symbolFont);
        raw("\\'B7");
        word("\\tab");
        raw("}");
        if (newList) {
            raw("{\\*\\pn");
            word("\\pnlvlblt");
            word("\\pnf", m_symbolFont);
            word("\\pnindent0");
            raw("{\\pntxtb\\'B7}}");
        }
        return;
    }
    raw("{\\pntext");
    word("\\f0");
    text(listLabel(block));
    word("\\tab");
    raw("}");
    if (!newList)
        return;
    raw("{\\*\\pn");
    word("\\pnlvlbody");
    word("\\pnf0");
    word("\\pnindent0");
    const int start = lf.hasProperty(ListStart) ? lf.intProperty(ListStart) : 1;
    // itemNumber counts from 0. A \pard in the middle of a list restarts the description, so the
    // number must go on from the current item: with a list start of 5, the third item gives 5 + 2
    // = 7.
    word("\\pnstart", start + list->itemNumber(block));
    switch (style) {
    case QTextListFormat::ListLowerAlpha:
        word("\\pnlcltr");
        break;
    case QTextListFormat::ListUpperAlpha:
        word("\\pnucltr");
        break;
    case QTextListFormat::ListLowerRoman:
        word("\\pnlcrm");
        break;
    case QTextListFormat::ListUpperRoman:
        word("\\pnucrm");
        break;
    default:
        word("\\pndec");
        break;
    }
    // Qt puts a full stop after the number unless told otherwise.
    const QString suffix =
        lf.hasProperty(QTextFormat::ListNumberSuffix) ? lf.numberSuffix() : QStringLiteral(".");
    if (!suffix.isEmpty()) {
        raw("{");
        word("\\pntxta");
        text(suffix);
        raw("}");
    }
    if (!lf.numberPrefix().isEmpty()) {
        raw("{");
        word("\\pntxtb");
        text(lf.numberPrefix());
        raw("}");
    }
    raw("}");
}

// Writes binary data as hex, 64 bytes to a line. The line break in front also ends the preceding
// control word; without it the first hex digits would run into that word's number.
void Writer::writeHex(const QByteArray& data) {
    static const char hex[] = "0123456789abcdef";
    // Rounded up to count a partly filled line: 65 bytes make 2 lines, and the buffer grows by 130
    // digits, 4 bytes of line ends and 2 for the leading break. Empty data leaves just that break.
    const qsizetype lines = (data.size() + 63) / 64;
    const qsizetype start = m_out.size();
    m_out.resize(start + data.size() * 2 + lines * 2 + 2);
    char* out = m_out.data() + start;
    *out++ = '\r';
    *out++ = '\n';
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype i = 0; i < data.size(); ++i) {
        *out++ = hex[in[i] >> 4];
        *out++ = hex[in[i] & 15];
        if ((i & 63) == 63 || i + 1 == data.size()) {
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    m_out.resize(out - m_out.data());
    m_delim = false;
}

// Writes a picture, or an embedded object whose \result group holds the picture as its visible
// form. With neither object properties nor picture data or type it writes nothing.
void Writer::writePicture(const QTextImageFormat& f) {
    const detail::Picture p = detail::pictureOf(m_doc, f);
    const bool object = f.hasProperty(ObjectData) || f.hasProperty(ObjectClass);
    if (!object && p.data.isEmpty() && p.type.isEmpty())
        return;
    if (object) {
        raw("{\\object");
        QString type = f.stringProperty(ObjectType);
        static const QStringList types = {QStringLiteral("objemb"),     QStringLiteral("objlink"),
                                          QStringLiteral("objautlink"), QStringLiteral("objsub"),
                                          QStringLiteral("objpub"),     QStringLiteral("objicemb"),
                                          QStringLiteral("objhtml"),    QStringLiteral("objocx")};
        // The type is turned into a control word, so only names from the list are let through;
        // anything else is written as an embedded object.
        if (!types.contains(type))
            type = QStringLiteral("objemb");
        m_out.append('\\');
        m_out.append(type.toLatin1());
        m_delim = true;
        const QString className = f.stringProperty(ObjectClass);
        if (!className.isEmpty()) {
            raw("{\\*\\objclass");
            // The raw string ends in a control word, and the class name that follows would merge
            // with it without a space.
            m_delim = true;
            text(className);
            raw("}");
        }
        word("\\objw", f.intProperty(ObjectWidth));
        word("\\objh", f.intProperty(ObjectHeight));
        raw("{\\*\\objdata");
        writeHex(f.property(ObjectData).toByteArray());
        raw("}");
        // An object without a picture gets no \result group, so only the \object group is open
        // here.
        if (p.type.isEmpty() && p.data.isEmpty()) {
            raw("}");
            return;
        }
        raw("{\\result");
    }
    raw("{\\pict");
    static const QStringList types = {QStringLiteral("pngblip"),  QStringLiteral("jpegblip"),
                                      QStringLiteral("emfblip"),  QStringLiteral("wmetafile"),
                                      QStringLiteral("dibitmap"), QStringLiteral("wbitmap"),
                                      QStringLiteral("macpict"),  QStringLiteral("pmmetafile")};
    // A type that is not in the list is left out, and the group then carries the sizes and data
    // alone.
    if (types.contains(p.type)) {
        m_out.append('\\');
        m_out.append(p.type.toLatin1());
        // These formats take a number directly after the word; the others stand without one.
        if (p.type == QLatin1String("wmetafile") || p.type == QLatin1String("dibitmap") ||
            p.type == QLatin1String("wbitmap") || p.type == QLatin1String("pmmetafile"))
            m_out.append(QByteArray::number(p.typeParameter));
        m_delim = true;
    }
    if (p.type == QLatin1String("wbitmap")) {
        word("\\wbmbitspixel", p.bitsPerPixel);
        word("\\wbmplanes", p.planes);
        word("\\wbmwidthbytes", p.widthBytes);
    }
    word("\\picw", p.pixelWidth);
    word("\\pich", p.pixelHeight);
    if (p.goalWidth > 0)
        word("\\picwgoal", p.goalWidth);
    if (p.goalHeight > 0)
        word("\\pichgoal", p.goalHeight);
    if (p.scaleX != 100)
        word("\\picscalex", p.scaleX);
    if (p.scaleY != 100)
        word("\\picscaley", p.scaleY);
    writeHex(p.data);
    raw("}");
    // The \pict group is closed already; these two braces close \result and \object.
    if (object)
        raw("}}");
}

// A kept group's bytes exactly as they came. A control word at their end
// (\chftn) needs a delimiter before text that follows.
void Writer::writeKept(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    m_out.append(bytes);
    const char last = bytes.back();
    m_delim = (last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z') ||
              (last >= '0' && last <= '9');
}

// After a paragraph that ends a cell of a nested table: the end of the
// nested row when it ends one, with the fallback group other readers expect.
void Writer::writeNestedEnd(const QTextBlock& block) {
    const QByteArray row = block.blockFormat().property(NestedRow).toByteArray();
    if (row.isEmpty())
        return;
    raw("{\\*\\nesttableprops");
    // The definition is the reader's own, made of control words only.
    m_out.append(row);
    m_delim = true;
    word("\\nestrow");
    raw("}{\\nonesttables");
    word("\\par");
    raw("}");
}

// Writes one paragraph: its format if that changed, its list label, its fragments and then the
// terminator, which is null for the end of the document. Links are opened and closed within the
// paragraph, so no field group spans a terminator.
void Writer::writeBlock(const QTextBlock& block, bool inTable, const char* terminator) {
    const ParaOut p = paraOf(block, inTable);
    const QTextList* list = block.textList();
    bool newList = false;
    if (list) {
        const QTextBlock previous = block.previous();
        // A list also counts as new after a paragraph outside it, even if the list itself goes on.
        newList = !previous.isValid() || previous.textList() != list || !m_paraValid;
    }
    // \pard ends the numbering too, so the \pn group follows every \pard.
    const bool pard = !m_paraValid || !(p == m_para) || newList;
    if (pard) {
        // m_para must be set before writeListGroups runs, since that method takes the list style
        // from it.
        writePara(p);
        m_para = p;
        m_paraValid = true;
    }
    if (list)
        writeListGroups(block, pard);

    bool empty = true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        empty = false;
        const FormatOut& out = formatOf(frag);
        const QString& href = out.href;
        if (href != m_link) {
            // Three groups are open inside a link: \field, \fldrslt and the inner one. Closing
            // them drops the formatting set within, so the saved state becomes current again.
            if (!m_link.isEmpty()) {
                raw("}}}");
                m_char = m_linkSavedChar;
            }
            m_link = href;
            if (!href.isEmpty()) {
                m_linkSavedChar = m_char;
                raw("{\\field{\\*\\fldinst{");
                m_delim = false;
                QString code = QStringLiteral("HYPERLINK \"");
                for (const QChar c : href) {
                    // The address is escaped twice: here for the quoted argument of the field,
                    // then by text() for RTF. A single backslash in it therefore appears as four
                    // in the output.
                    if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
                        code += QLatin1Char('\\');
                    code += c;
                }
                code += QLatin1Char('"');
                text(code);
                raw("}}{\\fldrslt{");
            }
        }
        if (out.special) {
            const QTextCharFormat f = frag.charFormat();
            if (f.objectType() == KeptGroupObject) {
                writeChar(out.chr);
                // Neighbouring characters with the same format share a fragment, so one fragment
                // can stand for several groups; the bytes are written once per character.
                for (qsizetype i = 0; i < frag.length(); ++i)
                    writeKept(f.property(KeptBytes).toByteArray());
                continue;
            }
            if (f.isImageFormat()) {
                // The cached character format of a picture is not filled in, so writeChar cannot
                // be used. Only the hidden state is brought into line, by hand, in both the output
                // and m_char.
                const bool hidden = f.boolProperty(Hidden);
                if (hidden != m_char.hidden) {
                    word(hidden ? "\\v" : "\\v0");
                    m_char.hidden = hidden;
                }
                const QString fragText = frag.text();
                for (qsizetype i = 0; i < fragText.size(); ++i)
                    writePicture(f.toImageFormat());
                continue;
            }
        }
        writeChar(out.chr);
        text(frag.text());
    }
    if (!m_link.isEmpty()) {
        raw("}}}");
        m_char = m_linkSavedChar;
        m_link.clear();
    }
    // Gives the paragraph mark its font and size, which determine the height of an empty line.
    if (empty)
        writeChar(formatOf(block).chr);
    if (terminator)
        word(terminator);
}

// Writes each row as a definition followed by its contents. Both parts go through all the columns
// of the grid, so a row has as many \cell marks as \cellx edges; a reader matches the two by
// order, and any new path through the cell loop has to keep that count.
void Writer::writeTable(const QTextTable* table) {
    const QTextTableFormat tf = table->format();
    const int gap = twips(tf.cellPadding());
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    const int columns = table->columns();
    // Columns without a fixed width share what is left of a 6.5 inch line.
    int fixed = 0, free = 0;
    for (int c = 0; c < columns; ++c) {
        if (c < widths.size() && widths[c].type() == QTextLength::FixedLength)
            fixed += twips(widths[c].rawValue());
        else
            ++free;
    }
    // With 3360 twips fixed and two free columns, each gets (9360 - 3360) / 2 = 3000. The minimum
    // of 360 keeps columns usable when the fixed ones fill the line or exceed it.
    const int share = free ? std::max((9360 - fixed) / free, 360) : 0;
    for (int r = 0; r < table->rows(); ++r) {
        word("\\trowd");
        word("\\trgaph", gap);
        word("\\trleft", -gap);
        if (tf.alignment() & Qt::AlignHCenter)
            word("\\trqc");
        else if (tf.alignment() & Qt::AlignRight)
            word("\\trqr");
        // \cellx gives the right edge of a cell, not its width, so the widths are summed from the
        // row's left edge: with a gap of 100, two columns of 3000 give 2900 and 5900.
        int edge = -gap;
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // For a position covered by a span cellAt returns the spanning cell, so the merge
            // flags are read only at the cell's own first row and column.
            const int merge = cell.isValid() && cell.row() == r && cell.column() == c
                                  ? cell.format().intProperty(CellMerge)
                                  : 0;
            if (merge & CellMergeFirst)
                word("\\clmgf");
            if (merge & CellMergeNext)
                word("\\clmrg");
            if (merge & CellMergeVerticalFirst)
                word("\\clvmgf");
            if (merge & CellMergeVerticalNext)
                word("\\clvmrg");
            if (c < widths.size() && widths[c].type() == QTextLength::FixedLength)
                edge += twips(widths[c].rawValue());
            else if (c < widths.size() && widths[c].type() == QTextLength::PercentageLength)
                edge += int(9360 * widths[c].rawValue() / 100);
            else
                edge += share;
            word("\\cellx", edge);
        }
        m_out.append("\r\n");
        m_delim = false;
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c) {
                // Covered by a spanning cell: an empty cell.
                ParaOut p;
                p.intbl = true;
                // Covered cells usually come in runs, and this check lets them share one \pard.
                if (!m_paraValid || !(p == m_para)) {
                    writePara(p);
                    m_para = p;
                    m_paraValid = true;
                }
                word("\\cell");
                continue;
            }
            const QTextFrame::iterator end = cell.end();
            std::vector<QTextBlock> blocks;
            for (QTextFrame::iterator it = cell.begin(); it != end; ++it) {
                if (it.currentFrame()) {
                    // A table inside a cell: its paragraphs go into this cell.
                    const QTextFrame* inner = it.currentFrame();
                    for (QTextBlock b = m_doc->findBlock(inner->firstPosition());
                         b.isValid() && b.position() < inner->lastPosition(); b = b.next())
                        blocks.push_back(b);
                } else {
                    blocks.push_back(it.currentBlock());
                }
            }
            for (size_t i = 0; i < blocks.size(); ++i) {
                const QTextBlock& b = blocks[i];
                const bool last = i + 1 == blocks.size();
                // A paragraph that ends a cell of a nested table closes that inner cell first. If
                // it is also the last one here, the outer cell still needs its own \cell.
                if (b.blockFormat().intProperty(TableDepth) >= 2 &&
                    b.blockFormat().boolProperty(NestedCellEnd)) {
                    writeBlock(b, true, "\\nestcell");
                    writeNestedEnd(b);
                    if (last)
                        word("\\cell");
                    continue;
                }
                writeBlock(b, true, last ? "\\cell" : "\\par");
            }
            // Without any paragraph no terminator was written, and the row would be one \cell
            // short.
            if (blocks.empty())
                word("\\cell");
        }
        word("\\row");
        m_out.append("\r\n");
        m_delim = false;
    }
}

// Walks a frame in document order. Tables go to writeTable; other child frames are flattened,
// their paragraphs written as if they stood in the parent.
void Writer::writeFrame(const QTextFrame* frame) {
    const QTextBlock last = m_doc->lastBlock();
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child))
                writeTable(table);
            else
                writeFrame(child);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        const QTextBlock next = block.next();
        // Qt keeps an empty paragraph in front of a table at the very start;
        // it is not part of the page.
        if (block.blockNumber() == 0 && block.length() <= 1 && next.isValid() &&
            QTextCursor(next).currentTable())
            continue;
        // The last paragraph gets no \par, since a reader would take that as the start of one
        // more, empty paragraph.
        if (block == last) {
            writeBlock(block, false, nullptr);
        } else {
            const bool page = next.isValid() && (next.blockFormat().pageBreakPolicy() &
                                                 QTextFormat::PageBreak_AlwaysBefore);
            // A page break belongs to the next block in Qt but is written here, as the terminator
            // of the block before it.
            writeBlock(block, false, page ? "\\page" : "\\par");
            m_out.append("\r\n");
            // The line break has already ended the control word, so no space is needed before the
            // next text.
            m_delim = false;
        }
    }
}

// Writes the document prologue from the font and colour tables as they stand. It can run a second
// time, and in both cases it leaves m_delim false, so the body bytes fit behind either version.
void Writer::writeHeader() {
    m_out.append("{\\rtf1\\ansi\\ansicpg1254\\deff0\\deflang1055{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i) {
        raw("{");
        word("\\f", i);
        word("\\fnil");
        // Symbol fonts are marked with their own character set, as their codes are not letters of
        // the code page.
        word(isSymbolFont(m_fonts[i]) ? "\\fcharset2" : "\\fcharset162");
        QString name = m_fonts[i];
        // A semicolon ends an entry of the font table, so it cannot be part of a name.
        name.remove(QLatin1Char(';'));
        text(name);
        raw(";}");
    }
    raw("}\r\n");
    // Without colours the table can be left out: colorIndex has then returned nothing but 0, the
    // automatic colour.
    if (!m_colors.empty()) {
        raw("{\\colortbl ;");
        for (const QColor& c : m_colors) {
            word("\\red", c.red());
            word("\\green", c.green());
            word("\\blue", c.blue());
            raw(";");
        }
        raw("}\r\n");
    }
    raw("\\viewkind4\\uc1");
}

QByteArray Writer::run() {
    collect();
    // The header names the fonts and colours the collecting pass met; the
    // body follows it in the same buffer.
    m_out.reserve(qsizetype(m_doc->characterCount()) * 5 / 4 + 1024);
    writeHeader();
    const qsizetype headerSize = m_out.size();
    const qsizetype fonts = m_fonts.size();
    const size_t colors = m_colors.size();
    writeFrame(m_doc->rootFrame());
    // The body met fonts or colours of its own (say in list markers): the
    // header is written anew in front of it.
    if (m_fonts.size() != fonts || m_colors.size() != colors) {
        // The body can be kept as it is, because the tables only grow at their end and the numbers
        // used in it still hold. headerSize is the length of the first header, which is cut off
        // while the longer one takes its place.
        QByteArray body;
        body.swap(m_out);
        m_out.reserve(body.size() + 512);
        writeHeader();
        m_out.append(QByteArrayView(body).sliced(headerSize));
    }
    // Closes the outermost group, opened at the start of the header.
    m_out.append("}\r\n");
    return m_out;
}

} // namespace

// A null document gives an empty byte array, whereas an empty document still yields a complete RTF
// file.
QByteArray write(const QTextDocument* document) {
    if (!document)
        return {};
    return Writer(document).run();
}

} // namespace rtf
