#include "rtf/rtf.h"

#include "rtf/codepage.h"
#include "rtf/keywords.h"
#include "rtf/picture.h"

#include <QHash>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPointer>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

namespace rtf {

using detail::CodePage;
using detail::Kw;

namespace {

// Limits that keep hostile input from taking time or memory out of
// proportion to its size.
constexpr int kMaxDepth = 1000;      // deeper groups are read as part of their parent
constexpr int kMaxTabs = 64;         // tab stops per paragraph
constexpr int kMaxColumns = 63;      // columns of a table
constexpr int kMaxTwips = 31680 * 2; // 44 inches: indents, spacing, cell edges
constexpr int kMaxHalfPoints = 3276; // 1638 points
constexpr int kMaxListLevels = 9;

enum class Dest : uint8_t {
    Normal,      // the page's text
    Skip,        // nothing of it is read
    FontTable,   // \fonttbl: names go to the current font entry
    FontAltName, // \*\fname inside a font entry
    ColorTable,
    Pict,     // hex or binary picture data
    ObjGroup, // \object: properties only, text ignored
    ObjData,
    ObjClass,
    FieldInst,
    Pn,
    PnTxtA,
    PnTxtB,
    ListTable,
    ListOverride,
    Upr, // \upr: everything but its \ud group is skipped
};

enum class ListSource : uint8_t { None, Pn, Ls };

struct CharProps {
    int font = -1;
    int halfPoints = 24;
    int fg = 0;
    int bg = 0;
    int link = -1;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0; // QTextCharFormat::UnderlineStyle
    uint8_t strike = 0;
    uint8_t vpos = 0; // 0 normal, 1 subscript, 2 superscript
    uint8_t hidden = 0;
    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    int tabs = -1; // index into Reader::m_tabLists
    int pnStart = 1;
    int pnTexts = -1; // index into Reader::m_pnTexts
    int ls = 0;
    int ilvl = 0;
    uint8_t slmult = 0;
    uint8_t align = 0; // 0 left, 1 right, 2 centre, 3 justify
    uint8_t rtl = 0;
    uint8_t intbl = 0;
    uint8_t pagebb = 0;
    ListSource list = ListSource::None;
    uint8_t pnStyle = 0; // QTextListFormat::Style negated, 0 none
    bool operator==(const ParaProps&) const = default;
};

struct State {
    CharProps chr;
    ParaProps para;
    Dest dest = Dest::Normal;
    Dest outer = Dest::Normal; // the destination around the one this group started
    bool owner = false;        // this group started its destination
    uint8_t uc = 1;
    uint8_t tabKind = 0; // kind of the next \tx: 0 left, 1 right, 2 centre, 3 decimal
    int field = -1;
    int object = -1;
};

struct Font {
    QString name;
    QString altName;
    int charset = 0;
    int codePage = 0;
    QStringList families; // resolved once the table is read
};

struct Field {
    QString instruction;
    int link = -1;
};

struct Object {
    QString type = QStringLiteral("objemb");
    QString className;
    QByteArray data;
    int width = 0;
    int height = 0;
    int picturePosition = -1;
    int nibble = -1;
};

struct WordLevel {
    int nfc = 0;
    int start = 1;
};

struct WordList {
    int id = 0;
    std::vector<WordLevel> levels;
};

int clampInt(long long v, int lo, int hi) {
    return int(std::clamp<long long>(v, lo, hi));
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

QTextListFormat::Style styleForNfc(int nfc) {
    switch (nfc) {
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    case 23:
        return QTextListFormat::ListDisc;
    case 255:
        return QTextListFormat::ListStyleUndefined;
    default:
        return QTextListFormat::ListDecimal;
    }
}

class Reader {
public:
    Reader(const QByteArray& bytes, QTextDocument* document)
        : m_begin(bytes.constData()), m_p(bytes.constData()),
          m_end(bytes.constData() + bytes.size()), m_doc(document), m_cursor(document) {
        // Decoded pictures may take a fixed amount plus a share that grows
        // with the input.
        m_pictureBudget = 64ll * 1024 * 1024 + 100ll * bytes.size();
        m_stack.reserve(64);
        m_stack.emplace_back();
    }

    void run();

private:
    State& st() { return m_stack.back(); }

    // tokens
    void openGroup();
    void closeGroup();
    void controlWord();
    void controlSymbol();
    void textRun();
    void skipGroup();
    void binary(long long length);

    // what the tokens do
    void word(Kw kw, const char* name, size_t nameLength, bool hasParam, int param);
    void destination(Kw kw);
    bool charWord(Kw kw, bool hasParam, int param);
    bool paraWord(Kw kw, bool hasParam, int param);
    void endDestination(const State& child);

    // text
    void bytes(const char* s, const char* e);
    void character(char16_t ch);
    QString* sink();
    const CodePage* codePage();

    // the document
    void flushRun();
    void enterContent();
    void finalizeBlock();
    void endParagraph();
    void endCell();
    void endRow();
    void startTable();
    void leaveTable();
    void nextRow();
    void nextCell();
    void applyColumns();
    QTextCharFormat charFormat(const CharProps& props);
    QTextBlockFormat blockFormat(const ParaProps& props);
    void addToList(QTextBlock block, const ParaProps& props);
    void finishPicture(const State& child);
    void finishObject(int index);
    void finishFieldInstruction(int index);
    void finish();

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    QTextDocument* m_doc;
    QTextCursor m_cursor;
    std::vector<State> m_stack;
    int m_excessDepth = 0;
    bool m_done = false;
    bool m_star = false;
    int m_skip = 0;  // characters still to skip after \u
    int m_lead = -1; // pending lead byte of a double-byte character

    // document-wide settings
    int m_docCodePage = 1252;
    int m_deff = -1;

    // code page cache
    const CodePage* m_cp = nullptr;
    int m_cpFont = -2;
    int m_cpGeneration = 0;
    int m_cpCachedGeneration = -1;

    // font and colour tables
    QHash<int, Font> m_fonts;
    int m_tableFont = 0;
    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorGiven = false;

    // the text run not yet in the document
    QString m_run;
    CharProps m_runProps;
    CharProps m_formatProps;
    QTextCharFormat m_format;
    bool m_formatValid = false;
    ParaProps m_blockProps;
    QTextBlockFormat m_blockFormat;
    bool m_blockFormatValid = false;
    bool m_needBlock = false;
    bool m_nextPageBreak = false;

    std::vector<QList<QTextOption::Tab>> m_tabLists;
    std::vector<std::pair<QString, QString>> m_pnTexts;
    QHash<QString, int> m_pnTextIndex;
    QString m_pnBefore, m_pnAfter;

    // fields and links
    std::vector<Field> m_fields;
    std::vector<QString> m_links;

    // pictures and objects
    detail::Picture m_pict;
    int m_pictNibble = -1;
    qint64 m_pictureBudget = 0;
    std::vector<Object> m_objects;

    // lists
    std::vector<WordList> m_wordLists;
    std::unordered_map<int, int> m_overrides; // \ls -> \listid
    int m_overrideListId = 0;
    // Qt deletes a list when its last item leaves it (a table cell can take
    // the paragraph away), so the lists are held by guarded pointers.
    std::map<std::pair<int, int>, QPointer<QTextList>> m_lsLists;
    QPointer<QTextList> m_pnList;
    std::tuple<int, int> m_pnKey{};
    QTextBlock m_lastPnBlock;

    // tables
    QTextTable* m_table = nullptr;
    int m_row = 0, m_col = 0;
    bool m_cellEnded = false;
    bool m_rowEnded = false;
    bool m_tablesOff = false;
    std::vector<int> m_cellx;
    int m_trgaph = 108, m_trleft = 0, m_trAlign = 0;
    qint64 m_cellsMade = 0;
};

void Reader::run() {
    while (m_p < m_end && !m_done) {
        const char c = *m_p;
        switch (c) {
        case '{':
            ++m_p;
            openGroup();
            break;
        case '}':
            ++m_p;
            closeGroup();
            break;
        case '\\':
            ++m_p;
            if (m_p < m_end && isAlpha(*m_p))
                controlWord();
            else
                controlSymbol();
            break;
        case '\r':
        case '\n':
            ++m_p;
            break;
        default:
            textRun();
            break;
        }
    }
    // A truncated file: close what is open so its content is kept.
    while (m_stack.size() > 1 && !m_done)
        closeGroup();
    finish();
}

void Reader::openGroup() {
    m_skip = 0;
    m_lead = -1;
    m_star = false;
    if (m_stack.size() >= kMaxDepth) {
        ++m_excessDepth;
        return;
    }
    State next = st();
    next.owner = false;
    m_stack.push_back(next);
}

void Reader::closeGroup() {
    m_skip = 0;
    m_lead = -1;
    m_star = false;
    if (m_excessDepth > 0) {
        --m_excessDepth;
        return;
    }
    if (m_stack.size() <= 2) {
        // The closing brace of the document: whatever follows is not read.
        // The document's state stays for the last paragraph.
        m_done = true;
        return;
    }
    const State child = m_stack.back();
    m_stack.pop_back();
    if (child.owner)
        endDestination(child);
}

// Skips the rest of the current group fast, up to and with its closing brace.
void Reader::skipGroup() {
    int depth = 0;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) {
                closeGroup();
                return;
            }
            --depth;
        } else if (c == '\\' && m_p < m_end) {
            if (isAlpha(*m_p)) {
                const char* name = m_p;
                while (m_p < m_end && isAlpha(*m_p))
                    ++m_p;
                const bool isBin = m_p - name == 3 && std::memcmp(name, "bin", 3) == 0;
                bool negative = false;
                if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
                    negative = true;
                    ++m_p;
                }
                long long value = 0;
                while (m_p < m_end && isDigit(*m_p)) {
                    if (value < 1'000'000'000'000ll)
                        value = value * 10 + (*m_p - '0');
                    ++m_p;
                }
                if (m_p < m_end && *m_p == ' ')
                    ++m_p;
                if (isBin && !negative)
                    m_p += std::min<long long>(value, m_end - m_p);
            } else {
                ++m_p; // the escaped character, a brace or backslash included
            }
        }
    }
}

void Reader::binary(long long length) {
    const long long n = std::clamp<long long>(length, 0, m_end - m_p);
    const char* data = m_p;
    m_p += n;
    if (st().dest == Dest::Pict)
        m_pict.data.append(data, qsizetype(n));
    else if (st().dest == Dest::ObjData && st().object >= 0)
        m_objects[size_t(st().object)].data.append(data, qsizetype(n));
}

void Reader::controlWord() {
    const char* name = m_p;
    while (m_p < m_end && isAlpha(*m_p))
        ++m_p;
    const size_t nameLength = size_t(m_p - name);
    bool hasParam = false;
    bool negative = false;
    if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    long long value = 0;
    while (m_p < m_end && isDigit(*m_p)) {
        hasParam = true;
        if (value < 10'000'000'000ll)
            value = value * 10 + (*m_p - '0');
        ++m_p;
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    if (negative)
        value = -value;
    const int param = clampInt(value, INT32_MIN, INT32_MAX);
    const Kw kw =
        nameLength <= 32 ? detail::keyword(std::string_view(name, nameLength)) : Kw::Unknown;

    if (kw == Kw::Bin) {
        if (m_skip > 0)
            --m_skip;
        binary(hasParam ? value : 0);
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    m_lead = -1;
    word(kw, name, nameLength, hasParam, param);
}

void Reader::controlSymbol() {
    if (m_p >= m_end)
        return;
    const char c = *m_p++;
    if (c == '\'') {
        // A byte in the code page, given in hex.
        if (m_end - m_p >= 2 && isHex(m_p[0]) && isHex(m_p[1])) {
            const char byte = char(hexValue(m_p[0]) * 16 + hexValue(m_p[1]));
            m_p += 2;
            if (m_skip > 0) {
                --m_skip;
                return;
            }
            const Dest d = st().dest;
            if (d != Dest::Pict && d != Dest::ObjData && d != Dest::ColorTable)
                bytes(&byte, &byte + 1);
        }
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        m_lead = -1;
        bytes(m_p - 1, m_p);
        break;
    case '~':
        character(0x00A0);
        break;
    case '-':
        character(0x00AD);
        break;
    case '_':
        character(0x2011);
        break;
    case '*':
        m_star = true;
        break;
    case '\r':
    case '\n':
        endParagraph();
        break;
    case '\t':
        character(u'\t');
        break;
    default:
        break;
    }
}

void Reader::textRun() {
    const char* s = m_p;
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
            break;
        ++m_p;
    }
    m_star = false;
    if (m_skip > 0) {
        const long long n = std::min<long long>(m_skip, m_p - s);
        s += n;
        m_skip -= int(n);
    }
    if (s < m_p)
        bytes(s, m_p);
}

const CodePage* Reader::codePage() {
    const Dest d = st().dest;
    int font;
    if (d == Dest::FontTable || d == Dest::FontAltName)
        font = m_tableFont;
    else
        font = st().chr.font >= 0 ? st().chr.font : m_deff;
    if (m_cp && font == m_cpFont && m_cpGeneration == m_cpCachedGeneration)
        return m_cp;
    int number = 0;
    const auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd())
        number = it->codePage > 0 ? it->codePage : CodePage::forCharset(it->charset);
    if (number == 0)
        number = m_docCodePage;
    m_cp = CodePage::get(number);
    m_cpFont = font;
    m_cpCachedGeneration = m_cpGeneration;
    return m_cp;
}

QString* Reader::sink() {
    switch (st().dest) {
    case Dest::Normal:
        if (st().chr.hidden)
            return nullptr;
        if (!(st().chr == m_runProps)) {
            flushRun();
            m_runProps = st().chr;
        }
        return &m_run;
    case Dest::FontTable:
        return &m_fonts[m_tableFont].name;
    case Dest::FontAltName:
        return &m_fonts[m_tableFont].altName;
    case Dest::FieldInst:
        return st().field >= 0 ? &m_fields[size_t(st().field)].instruction : nullptr;
    case Dest::ObjClass:
        return st().object >= 0 ? &m_objects[size_t(st().object)].className : nullptr;
    case Dest::PnTxtA:
        return &m_pnAfter;
    case Dest::PnTxtB:
        return &m_pnBefore;
    default:
        return nullptr;
    }
}

void Reader::character(char16_t ch) {
    m_lead = -1;
    m_star = false;
    if (QString* out = sink())
        out->append(QChar(ch));
}

void Reader::bytes(const char* s, const char* e) {
    const Dest d = st().dest;
    if (d == Dest::Pict || d == Dest::ObjData) {
        QByteArray* data;
        int* nibble;
        if (d == Dest::Pict) {
            data = &m_pict.data;
            nibble = &m_pictNibble;
        } else {
            if (st().object < 0)
                return;
            data = &m_objects[size_t(st().object)].data;
            nibble = &m_objects[size_t(st().object)].nibble;
        }
        data->reserve(data->size() + (e - s) / 2);
        for (; s < e; ++s) {
            if (!isHex(*s))
                continue;
            const int v = hexValue(*s);
            if (*nibble < 0) {
                *nibble = v;
            } else {
                data->append(char(*nibble * 16 + v));
                *nibble = -1;
            }
        }
        return;
    }
    if (d == Dest::ColorTable) {
        for (; s < e; ++s) {
            if (*s != ';')
                continue;
            if (m_colorGiven)
                m_colors.emplace_back(m_red, m_green, m_blue);
            else
                m_colors.emplace_back(); // automatic
            m_red = m_green = m_blue = 0;
            m_colorGiven = false;
        }
        return;
    }
    QString* out = sink();
    if (!out)
        return;
    const CodePage* cp = codePage();
    while (s < e) {
        const unsigned char b = static_cast<unsigned char>(*s);
        if (m_lead >= 0) {
            out->append(QChar(cp->pair(static_cast<unsigned char>(m_lead), b)));
            m_lead = -1;
            ++s;
            continue;
        }
        if (b >= 0x20 && b < 0x80) {
            const char* t = s + 1;
            while (t < e && static_cast<unsigned char>(*t) >= 0x20 &&
                   static_cast<unsigned char>(*t) < 0x80)
                ++t;
            out->append(QLatin1StringView(s, t - s));
            s = t;
            continue;
        }
        ++s;
        if (b == '\t') {
            out->append(QChar(u'\t'));
        } else if (b < 0x20) {
            // control characters other than tab are not text
        } else if (cp->isDoubleByte() && cp->isLead(b)) {
            m_lead = b;
        } else {
            out->append(QChar(cp->single(b)));
        }
    }
}

void Reader::word(Kw kw, const char* name, size_t nameLength, bool hasParam, int param) {
    const bool star = m_star;
    m_star = false;
    State& s = st();
    const Dest d = s.dest;

    if (d == Dest::Skip)
        return;
    if (d == Dest::Upr) {
        if (kw == Kw::Ud) {
            s.dest = s.outer;
            s.owner = false;
        }
        return;
    }

    // Destinations.
    switch (kw) {
    case Kw::FontTable:
    case Kw::ColorTable:
    case Kw::Pict:
    case Kw::Object:
    case Kw::ObjData:
    case Kw::ObjClass:
    case Kw::Result:
    case Kw::Field:
    case Kw::FldInst:
    case Kw::FldRslt:
    case Kw::Pn:
    case Kw::PnText:
    case Kw::PnTxtA:
    case Kw::PnTxtB:
    case Kw::ListTable:
    case Kw::ListOverrideTable:
    case Kw::ListText:
    case Kw::ShpPict:
    case Kw::NonShpPict:
    case Kw::ShpRslt:
    case Kw::Upr:
    case Kw::Ud:
    case Kw::FName:
    case Kw::SkipDestination:
        destination(kw);
        return;
    default:
        break;
    }
    if (star) {
        // An optional destination this reader does not know.
        s.dest = Dest::Skip;
        skipGroup();
        return;
    }

    switch (d) {
    case Dest::FontTable:
        switch (kw) {
        case Kw::F:
            m_tableFont = param;
            m_fonts[param] = Font();
            ++m_cpGeneration;
            break;
        case Kw::FCharset:
            m_fonts[m_tableFont].charset = param;
            ++m_cpGeneration;
            break;
        case Kw::Cpg:
            m_fonts[m_tableFont].codePage = param;
            ++m_cpGeneration;
            break;
        default:
            break;
        }
        if (kw == Kw::F || kw == Kw::FCharset || kw == Kw::Cpg)
            return;
        break;
    case Dest::ColorTable:
        switch (kw) {
        case Kw::Red:
            m_red = std::clamp(param, 0, 255);
            m_colorGiven = true;
            break;
        case Kw::Green:
            m_green = std::clamp(param, 0, 255);
            m_colorGiven = true;
            break;
        case Kw::Blue:
            m_blue = std::clamp(param, 0, 255);
            m_colorGiven = true;
            break;
        default:
            break;
        }
        return;
    case Dest::Pict:
        switch (kw) {
        case Kw::PngBlip:
        case Kw::JpegBlip:
        case Kw::EmfBlip:
        case Kw::WMetafile:
        case Kw::DiBitmap:
        case Kw::WBitmap:
        case Kw::MacPict:
        case Kw::PmMetafile:
            m_pict.type = QString::fromLatin1(name, qsizetype(nameLength));
            m_pict.typeParameter = hasParam ? param : 0;
            break;
        case Kw::PicW:
            m_pict.pixelWidth = param;
            break;
        case Kw::PicH:
            m_pict.pixelHeight = param;
            break;
        case Kw::PicWGoal:
            m_pict.goalWidth = std::clamp(param, 0, kMaxTwips);
            break;
        case Kw::PicHGoal:
            m_pict.goalHeight = std::clamp(param, 0, kMaxTwips);
            break;
        case Kw::PicScaleX:
            m_pict.scaleX = std::clamp(param, 1, 10000);
            break;
        case Kw::PicScaleY:
            m_pict.scaleY = std::clamp(param, 1, 10000);
            break;
        case Kw::WbmBitsPixel:
            m_pict.bitsPerPixel = param;
            break;
        case Kw::WbmPlanes:
            m_pict.planes = param;
            break;
        case Kw::WbmWidthBytes:
            m_pict.widthBytes = param;
            break;
        default:
            break;
        }
        return;
    case Dest::ObjGroup:
        if (s.object < 0)
            return;
        switch (kw) {
        case Kw::ObjEmb:
        case Kw::ObjLink:
        case Kw::ObjAutLink:
        case Kw::ObjSub:
        case Kw::ObjPub:
        case Kw::ObjIcEmb:
        case Kw::ObjHtml:
        case Kw::ObjOcx:
            m_objects[size_t(s.object)].type = QString::fromLatin1(name, qsizetype(nameLength));
            break;
        case Kw::ObjW:
            m_objects[size_t(s.object)].width = std::clamp(param, 0, kMaxTwips);
            break;
        case Kw::ObjH:
            m_objects[size_t(s.object)].height = std::clamp(param, 0, kMaxTwips);
            break;
        default:
            break;
        }
        return;
    case Dest::Pn:
        switch (kw) {
        case Kw::PnLvlBlt:
            s.para.list = ListSource::Pn;
            s.para.pnStyle = uint8_t(-QTextListFormat::ListDisc);
            break;
        case Kw::PnLvlBody:
        case Kw::PnLvl:
            s.para.list = ListSource::Pn;
            if (s.para.pnStyle == 0 || s.para.pnStyle == uint8_t(-QTextListFormat::ListDisc))
                s.para.pnStyle = uint8_t(-QTextListFormat::ListDecimal);
            break;
        case Kw::PnLvlCont:
            s.para.list = ListSource::None;
            break;
        case Kw::PnDec:
            s.para.pnStyle = uint8_t(-QTextListFormat::ListDecimal);
            break;
        case Kw::PnUcLtr:
            s.para.pnStyle = uint8_t(-QTextListFormat::ListUpperAlpha);
            break;
        case Kw::PnLcLtr:
            s.para.pnStyle = uint8_t(-QTextListFormat::ListLowerAlpha);
            break;
        case Kw::PnUcRm:
            s.para.pnStyle = uint8_t(-QTextListFormat::ListUpperRoman);
            break;
        case Kw::PnLcRm:
            s.para.pnStyle = uint8_t(-QTextListFormat::ListLowerRoman);
            break;
        case Kw::PnStart:
            s.para.pnStart = std::clamp(param, 0, 32767);
            break;
        default:
            break;
        }
        return;
    case Dest::ListTable:
        switch (kw) {
        case Kw::List:
            m_wordLists.emplace_back();
            break;
        case Kw::ListId:
            if (!m_wordLists.empty())
                m_wordLists.back().id = param;
            break;
        case Kw::ListLevel:
            if (!m_wordLists.empty() && m_wordLists.back().levels.size() < kMaxListLevels)
                m_wordLists.back().levels.emplace_back();
            break;
        case Kw::LevelNfc:
        case Kw::LevelNfcN:
            if (!m_wordLists.empty() && !m_wordLists.back().levels.empty())
                m_wordLists.back().levels.back().nfc = param;
            break;
        case Kw::LevelStartAt:
            if (!m_wordLists.empty() && !m_wordLists.back().levels.empty())
                m_wordLists.back().levels.back().start = std::clamp(param, 0, 32767);
            break;
        default:
            break;
        }
        return;
    case Dest::ListOverride:
        if (kw == Kw::ListId)
            m_overrideListId = param;
        else if (kw == Kw::Ls)
            m_overrides[param] = m_overrideListId;
        return;
    default:
        break;
    }

    // Words that work in any destination that takes text.
    switch (kw) {
    case Kw::Rtf:
        return;
    case Kw::Ansi:
        m_docCodePage = 1252;
        ++m_cpGeneration;
        return;
    case Kw::Mac:
        m_docCodePage = 10000;
        ++m_cpGeneration;
        return;
    case Kw::Pc:
        m_docCodePage = 437;
        ++m_cpGeneration;
        return;
    case Kw::Pca:
        m_docCodePage = 850;
        ++m_cpGeneration;
        return;
    case Kw::AnsiCpg:
        m_docCodePage = param;
        ++m_cpGeneration;
        return;
    case Kw::Deff:
        m_deff = param;
        ++m_cpGeneration;
        return;
    case Kw::Uc:
        s.uc = uint8_t(std::clamp(param, 0, 16));
        return;
    case Kw::U: {
        const char16_t ch = char16_t(param & 0xFFFF);
        if (ch >= 0x20 || ch == u'\t')
            character(ch);
        m_skip = s.uc;
        return;
    }
    case Kw::Tab:
        character(u'\t');
        return;
    case Kw::Line:
        character(QChar::LineSeparator);
        return;
    case Kw::EmDash:
        character(0x2014);
        return;
    case Kw::EnDash:
        character(0x2013);
        return;
    case Kw::EmSpace:
        character(0x2003);
        return;
    case Kw::EnSpace:
        character(0x2002);
        return;
    case Kw::QmSpace:
        character(0x2005);
        return;
    case Kw::Bullet:
        character(0x2022);
        return;
    case Kw::LQuote:
        character(0x2018);
        return;
    case Kw::RQuote:
        character(0x2019);
        return;
    case Kw::LDblQuote:
        character(0x201C);
        return;
    case Kw::RDblQuote:
        character(0x201D);
        return;
    case Kw::Zwj:
        character(0x200D);
        return;
    case Kw::Zwnj:
        character(0x200C);
        return;
    case Kw::LtrMark:
        character(0x200E);
        return;
    case Kw::RtlMark:
        character(0x200F);
        return;
    default:
        break;
    }
    if (charWord(kw, hasParam, param))
        return;
    if (d != Dest::Normal)
        return;
    if (paraWord(kw, hasParam, param))
        return;

    switch (kw) {
    case Kw::Par:
    case Kw::Sect:
    case Kw::Column:
    case Kw::NestCell:
    case Kw::NestRow:
        endParagraph();
        break;
    case Kw::Page:
        endParagraph();
        m_nextPageBreak = true;
        break;
    case Kw::Cell:
        endCell();
        break;
    case Kw::Row:
        endRow();
        break;
    case Kw::Trowd:
        m_cellx.clear();
        m_trgaph = 108;
        m_trleft = 0;
        m_trAlign = 0;
        break;
    case Kw::Cellx:
        if (m_cellx.size() < size_t(kMaxColumns))
            m_cellx.push_back(std::clamp(param, -kMaxTwips, kMaxTwips));
        break;
    case Kw::TrGaph:
        m_trgaph = std::clamp(param, 0, 31680);
        break;
    case Kw::TrLeft:
        m_trleft = std::clamp(param, -kMaxTwips, kMaxTwips);
        break;
    case Kw::TrQc:
        m_trAlign = 2;
        break;
    case Kw::TrQr:
        m_trAlign = 1;
        break;
    default:
        break;
    }
}

void Reader::destination(Kw kw) {
    State& s = st();
    const Dest d = s.dest;
    const auto begin = [&](Dest next) {
        s.outer = s.dest;
        s.dest = next;
        s.owner = true;
    };
    switch (kw) {
    case Kw::FontTable:
        begin(Dest::FontTable);
        break;
    case Kw::FName:
        if (d == Dest::FontTable) {
            begin(Dest::FontAltName);
            m_fonts[m_tableFont].altName.clear();
        } else {
            begin(Dest::Skip);
            skipGroup();
        }
        break;
    case Kw::ColorTable:
        begin(Dest::ColorTable);
        m_colors.clear();
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
        break;
    case Kw::Pict:
        if (d != Dest::Normal) {
            begin(Dest::Skip);
            skipGroup();
            break;
        }
        begin(Dest::Pict);
        m_pict = detail::Picture();
        m_pictNibble = -1;
        break;
    case Kw::Object:
        if (d != Dest::Normal) {
            begin(Dest::Skip);
            skipGroup();
            break;
        }
        begin(Dest::ObjGroup);
        s.object = int(m_objects.size());
        m_objects.emplace_back();
        break;
    case Kw::ObjData:
        if (d == Dest::ObjGroup && s.object >= 0) {
            begin(Dest::ObjData);
            m_objects[size_t(s.object)].nibble = -1;
        } else {
            begin(Dest::Skip);
            skipGroup();
        }
        break;
    case Kw::ObjClass:
        if (d == Dest::ObjGroup && s.object >= 0) {
            begin(Dest::ObjClass);
            m_objects[size_t(s.object)].className.clear();
        } else {
            begin(Dest::Skip);
            skipGroup();
        }
        break;
    case Kw::Result:
        if (d == Dest::ObjGroup) {
            s.dest = Dest::Normal;
        } else if (d != Dest::Normal) {
            begin(Dest::Skip);
            skipGroup();
        }
        break;
    case Kw::Field:
        if (d == Dest::Normal || d == Dest::FieldInst) {
            s.field = int(m_fields.size());
            m_fields.emplace_back();
        }
        break;
    case Kw::FldInst:
        if (s.field >= 0 && d == Dest::Normal) {
            begin(Dest::FieldInst);
        } else if (d != Dest::FieldInst) {
            begin(Dest::Skip);
            skipGroup();
        }
        break;
    case Kw::FldRslt:
        if (d == Dest::Normal && s.field >= 0) {
            const int link = m_fields[size_t(s.field)].link;
            if (link >= 0)
                s.chr.link = link;
        }
        break;
    case Kw::Pn:
        if (d != Dest::Normal) {
            begin(Dest::Skip);
            skipGroup();
            break;
        }
        begin(Dest::Pn);
        s.para.list = ListSource::Pn;
        s.para.pnStyle = 0;
        s.para.pnStart = 1;
        s.para.pnTexts = -1;
        m_pnBefore.clear();
        m_pnAfter.clear();
        break;
    case Kw::PnTxtA:
    case Kw::PnTxtB:
        if (d == Dest::Pn) {
            begin(kw == Kw::PnTxtA ? Dest::PnTxtA : Dest::PnTxtB);
        } else {
            begin(Dest::Skip);
            skipGroup();
        }
        break;
    case Kw::ListTable:
        begin(Dest::ListTable);
        break;
    case Kw::ListOverrideTable:
        begin(Dest::ListOverride);
        break;
    case Kw::ShpPict:
    case Kw::ShpRslt:
        break; // read on as it is
    case Kw::Upr:
        begin(Dest::Upr);
        break;
    case Kw::Ud:
        break; // outside \upr: read on
    case Kw::PnText:
    case Kw::ListText:
    case Kw::NonShpPict:
    case Kw::SkipDestination:
    default:
        begin(Dest::Skip);
        skipGroup();
        break;
    }
}

bool Reader::charWord(Kw kw, bool hasParam, int param) {
    CharProps& c = st().chr;
    const bool on = !hasParam || param != 0;
    switch (kw) {
    case Kw::Plain: {
        const int link = c.link;
        c = CharProps();
        c.link = link;
        return true;
    }
    case Kw::F:
        c.font = param;
        return true;
    case Kw::Fs:
        c.halfPoints = hasParam ? std::clamp(param, 2, kMaxHalfPoints) : 24;
        return true;
    case Kw::B:
        c.bold = on;
        return true;
    case Kw::I:
        c.italic = on;
        return true;
    case Kw::Ul:
        c.underline = on ? QTextCharFormat::SingleUnderline : 0;
        return true;
    case Kw::UlNone:
        c.underline = 0;
        return true;
    case Kw::UlDotted:
        c.underline = on ? QTextCharFormat::DotLine : 0;
        return true;
    case Kw::UlDash:
        c.underline = on ? QTextCharFormat::DashUnderline : 0;
        return true;
    case Kw::UlDashDot:
        c.underline = on ? QTextCharFormat::DashDotLine : 0;
        return true;
    case Kw::UlDashDotDot:
        c.underline = on ? QTextCharFormat::DashDotDotLine : 0;
        return true;
    case Kw::UlWave:
        c.underline = on ? QTextCharFormat::WaveUnderline : 0;
        return true;
    case Kw::Strike:
    case Kw::StrikeD:
        c.strike = on;
        return true;
    case Kw::Sub:
        c.vpos = on ? 1 : 0;
        return true;
    case Kw::Super:
        c.vpos = on ? 2 : 0;
        return true;
    case Kw::NoSuperSub:
        c.vpos = 0;
        return true;
    case Kw::Up:
        c.vpos = (!hasParam || param > 0) ? 2 : 0;
        return true;
    case Kw::Dn:
        c.vpos = (!hasParam || param > 0) ? 1 : 0;
        return true;
    case Kw::Cf:
        c.fg = std::max(param, 0);
        return true;
    case Kw::Cb:
    case Kw::Highlight:
    case Kw::ChCbPat:
        c.bg = std::max(param, 0);
        return true;
    case Kw::V:
        c.hidden = on;
        return true;
    default:
        return false;
    }
}

bool Reader::paraWord(Kw kw, bool hasParam, int param) {
    ParaProps& p = st().para;
    const int twips = std::clamp(param, -kMaxTwips, kMaxTwips);
    switch (kw) {
    case Kw::Pard:
        flushRun();
        p = ParaProps();
        st().tabKind = 0;
        return true;
    case Kw::Ql:
        p.align = 0;
        return true;
    case Kw::Qr:
        p.align = 1;
        return true;
    case Kw::Qc:
        p.align = 2;
        return true;
    case Kw::Qj:
    case Kw::Qd:
        p.align = 3;
        return true;
    case Kw::Li:
    case Kw::Lin:
        p.li = twips;
        return true;
    case Kw::Ri:
    case Kw::Rin:
        p.ri = twips;
        return true;
    case Kw::Fi:
        p.fi = twips;
        return true;
    case Kw::Sb:
        p.sb = std::max(twips, 0);
        return true;
    case Kw::Sa:
        p.sa = std::max(twips, 0);
        return true;
    case Kw::Sl:
        p.sl = twips;
        return true;
    case Kw::SlMult:
        p.slmult = hasParam ? param != 0 : 1;
        return true;
    case Kw::Tqr:
        st().tabKind = 1;
        return true;
    case Kw::Tqc:
        st().tabKind = 2;
        return true;
    case Kw::TqDec:
        st().tabKind = 3;
        return true;
    case Kw::Tx: {
        QList<QTextOption::Tab> tabs;
        if (p.tabs >= 0)
            tabs = m_tabLists[size_t(p.tabs)];
        if (tabs.size() < kMaxTabs) {
            QTextOption::Tab tab;
            tab.position = std::max(twips, 0) / kTwipsPerPixel;
            switch (st().tabKind) {
            case 1:
                tab.type = QTextOption::RightTab;
                break;
            case 2:
                tab.type = QTextOption::CenterTab;
                break;
            case 3:
                tab.type = QTextOption::DelimiterTab;
                tab.delimiter = QLatin1Char('.');
                break;
            default:
                tab.type = QTextOption::LeftTab;
                break;
            }
            tabs.append(tab);
            p.tabs = int(m_tabLists.size());
            m_tabLists.push_back(tabs);
        }
        st().tabKind = 0;
        return true;
    }
    case Kw::InTbl:
        if (!p.intbl)
            flushRun();
        p.intbl = 1;
        return true;
    case Kw::Itap:
        if (bool(param > 0) != bool(p.intbl))
            flushRun();
        p.intbl = param > 0;
        return true;
    case Kw::PageBb:
        p.pagebb = hasParam ? param != 0 : 1;
        return true;
    case Kw::RtlPar:
        p.rtl = 1;
        return true;
    case Kw::LtrPar:
        p.rtl = 0;
        return true;
    case Kw::Ls:
        p.ls = param;
        p.list = param > 0 ? ListSource::Ls : ListSource::None;
        return true;
    case Kw::Ilvl:
        p.ilvl = std::clamp(param, 0, kMaxListLevels - 1);
        return true;
    default:
        return false;
    }
}

void Reader::endDestination(const State& child) {
    switch (child.dest) {
    case Dest::Pict:
        finishPicture(child);
        break;
    case Dest::ObjGroup:
        if (child.object >= 0)
            finishObject(child.object);
        break;
    case Dest::FieldInst:
        if (child.field >= 0 && child.outer != Dest::FieldInst)
            finishFieldInstruction(child.field);
        break;
    case Dest::FontTable:
    case Dest::FontAltName:
        ++m_cpGeneration;
        break;
    case Dest::ColorTable:
        if (m_colorGiven) {
            m_colors.emplace_back(m_red, m_green, m_blue);
            m_colorGiven = false;
        }
        break;
    case Dest::Pn: {
        // The numbering belongs to the paragraph around the \pn group.
        ParaProps& p = st().para;
        p.list = child.para.list;
        p.pnStyle = child.para.pnStyle;
        p.pnStart = child.para.pnStart;
        if (p.list == ListSource::Pn && p.pnStyle == 0)
            p.pnStyle = uint8_t(-QTextListFormat::ListDecimal);
        p.pnTexts = -1;
        if (!m_pnBefore.isEmpty() || !m_pnAfter.isEmpty()) {
            const QString before = m_pnBefore.left(32), after = m_pnAfter.left(32);
            const QString key = before + QChar(0) + after;
            const auto it = m_pnTextIndex.constFind(key);
            if (it != m_pnTextIndex.constEnd()) {
                p.pnTexts = *it;
            } else {
                p.pnTexts = int(m_pnTexts.size());
                m_pnTexts.emplace_back(before, after);
                m_pnTextIndex.insert(key, p.pnTexts);
            }
        }
        break;
    }
    default:
        break;
    }
}

// The document ------------------------------------------------------------

QTextCharFormat Reader::charFormat(const CharProps& c) {
    if (m_formatValid && c == m_formatProps)
        return m_format;
    QTextCharFormat f;
    const int fontNumber = c.font >= 0 ? c.font : m_deff;
    const auto it = m_fonts.find(fontNumber);
    if (it != m_fonts.end()) {
        if (it->families.isEmpty()) {
            QString name = it->altName.isEmpty() ? it->name : it->altName;
            const qsizetype semicolon = name.indexOf(QLatin1Char(';'));
            if (semicolon >= 0)
                name.truncate(semicolon);
            name = name.trimmed().left(64);
            if (!name.isEmpty())
                it->families = QStringList{name};
        }
        if (!it->families.isEmpty())
            f.setFontFamilies(it->families);
    }
    f.setFontPointSize(c.halfPoints / 2.0);
    if (c.bold)
        f.setFontWeight(QFont::Bold);
    if (c.italic)
        f.setFontItalic(true);
    if (c.underline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(c.underline));
    if (c.strike)
        f.setFontStrikeOut(true);
    if (c.vpos == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (c.vpos == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (c.fg > 0 || (c.fg == 0 && !m_colors.empty())) {
        if (size_t(c.fg) < m_colors.size() && m_colors[size_t(c.fg)].isValid())
            f.setForeground(m_colors[size_t(c.fg)]);
    }
    if (c.bg > 0 && size_t(c.bg) < m_colors.size() && m_colors[size_t(c.bg)].isValid())
        f.setBackground(m_colors[size_t(c.bg)]);
    if (c.link >= 0) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[size_t(c.link)]);
    }
    m_format = f;
    m_formatProps = c;
    m_formatValid = true;
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaProps& p) {
    if (m_blockFormatValid && p == m_blockProps)
        return m_blockFormat;
    QTextBlockFormat f;
    switch (p.align) {
    case 1:
        f.setAlignment(Qt::AlignRight);
        break;
    case 2:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case 3:
        f.setAlignment(Qt::AlignJustify);
        break;
    default:
        break;
    }
    if (p.li)
        f.setLeftMargin(p.li / kTwipsPerPixel);
    if (p.ri)
        f.setRightMargin(p.ri / kTwipsPerPixel);
    if (p.fi && p.list != ListSource::None && p.fi < 0)
        f.setProperty(ListFirstIndent, p.fi);
    else if (p.fi)
        f.setTextIndent(p.fi / kTwipsPerPixel);
    if (p.sb)
        f.setTopMargin(p.sb / kTwipsPerPixel);
    if (p.sa)
        f.setBottomMargin(p.sa / kTwipsPerPixel);
    if (p.sl != 0) {
        if (p.sl < 0)
            f.setLineHeight(-p.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
        else if (p.slmult)
            f.setLineHeight(p.sl / 2.4, QTextBlockFormat::ProportionalHeight);
        else
            f.setLineHeight(p.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    }
    if (p.tabs >= 0)
        f.setTabPositions(m_tabLists[size_t(p.tabs)]);
    if (p.rtl)
        f.setLayoutDirection(Qt::RightToLeft);
    m_blockFormat = f;
    m_blockProps = p;
    m_blockFormatValid = true;
    return f;
}

void Reader::flushRun() {
    if (m_run.isEmpty())
        return;
    enterContent();
    m_cursor.insertText(m_run, charFormat(m_runProps));
    m_run.clear();
}

// Puts the cursor where the next content goes: into the table or out of it,
// and into a new paragraph when the last one has ended.
void Reader::enterContent() {
    const bool inTable = st().para.intbl && !m_tablesOff;
    if (m_table) {
        if (!inTable) {
            leaveTable();
        } else if (m_rowEnded) {
            nextRow();
        } else if (m_cellEnded) {
            nextCell();
        }
    } else if (inTable) {
        startTable();
    }
    if (m_needBlock) {
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_needBlock = false;
    }
}

void Reader::finalizeBlock() {
    const ParaProps& p = st().para;
    QTextBlockFormat f = blockFormat(p);
    if (m_nextPageBreak || p.pagebb)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    m_nextPageBreak = false;
    m_cursor.setBlockFormat(f);
    const QTextBlock block = m_cursor.block();
    if (block.length() <= 1)
        m_cursor.setBlockCharFormat(charFormat(st().chr));
    if (p.list != ListSource::None)
        addToList(block, p);
}

void Reader::addToList(QTextBlock block, const ParaProps& p) {
    if (p.list == ListSource::Pn) {
        const std::tuple<int, int> key{p.pnStyle, p.pnTexts};
        if (m_pnList && key == m_pnKey && m_lastPnBlock.isValid() &&
            m_lastPnBlock.next() == block) {
            m_pnList->add(block);
        } else {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::Style(-int(p.pnStyle)));
            lf.setIndent(0);
            if (lf.style() != QTextListFormat::ListDisc) {
                lf.setProperty(ListStart, p.pnStart);
                if (p.pnTexts >= 0) {
                    lf.setNumberPrefix(m_pnTexts[size_t(p.pnTexts)].first);
                    lf.setNumberSuffix(m_pnTexts[size_t(p.pnTexts)].second);
                }
            }
            m_pnList = m_cursor.createList(lf);
            m_pnKey = key;
        }
        m_lastPnBlock = block;
        return;
    }
    const std::pair<int, int> key{p.ls, p.ilvl};
    const auto it = m_lsLists.find(key);
    if (it != m_lsLists.end() && it->second) {
        it->second->add(block);
        return;
    }
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    int start = 1;
    const auto ov = m_overrides.find(p.ls);
    if (ov != m_overrides.end()) {
        for (const WordList& list : m_wordLists) {
            if (list.id != ov->second)
                continue;
            if (size_t(p.ilvl) < list.levels.size()) {
                style = styleForNfc(list.levels[size_t(p.ilvl)].nfc);
                start = list.levels[size_t(p.ilvl)].start;
            }
            break;
        }
    }
    if (style == QTextListFormat::ListStyleUndefined)
        return; // a level without a number or bullet
    QTextListFormat lf;
    lf.setStyle(style);
    lf.setIndent(0);
    if (style != QTextListFormat::ListDisc)
        lf.setProperty(ListStart, start);
    lf.setProperty(ListLevel, p.ilvl);
    m_lsLists[key] = m_cursor.createList(lf);
}

void Reader::endParagraph() {
    m_lead = -1;
    if (st().dest != Dest::Normal)
        return;
    enterContent();
    flushRun();
    finalizeBlock();
    m_needBlock = true;
}

void Reader::endCell() {
    if (st().dest != Dest::Normal)
        return;
    if (!st().para.intbl) {
        flushRun();
        st().para.intbl = 1;
    }
    enterContent();
    flushRun();
    if (!m_table) {
        // Tables are off (too many cells): the cell ends a paragraph.
        finalizeBlock();
        m_needBlock = true;
        return;
    }
    finalizeBlock();
    m_cellEnded = true;
}

void Reader::endRow() {
    if (st().dest != Dest::Normal || !m_table)
        return;
    if (!m_run.isEmpty()) {
        enterContent();
        flushRun();
        finalizeBlock();
    }
    m_rowEnded = true;
    m_cellEnded = false;
}

void Reader::applyColumns() {
    if (!m_table)
        return;
    QTextTableFormat tf = m_table->format();
    QList<QTextLength> widths;
    int previous = m_trleft;
    for (int edge : m_cellx) {
        const int w = std::max(edge - previous, 15);
        widths.append(QTextLength(QTextLength::FixedLength, w / kTwipsPerPixel));
        previous = std::max(edge, previous);
    }
    const QList<QTextLength> current = tf.columnWidthConstraints();
    if (widths.size() < current.size())
        widths += current.mid(widths.size());
    while (widths.size() < m_table->columns())
        widths.append(QTextLength());
    widths.resize(m_table->columns());
    if (widths != current) {
        tf.setColumnWidthConstraints(widths);
        m_table->setFormat(tf);
    }
}

void Reader::startTable() {
    const int columns = std::clamp(int(m_cellx.size()), 1, kMaxColumns);
    m_cellsMade += columns;
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(m_trgaph / kTwipsPerPixel);
    if (m_trAlign == 2)
        tf.setAlignment(Qt::AlignHCenter);
    else if (m_trAlign == 1)
        tf.setAlignment(Qt::AlignRight);
    // The table goes where the next paragraph would start.
    m_needBlock = false;
    m_table = m_cursor.insertTable(1, columns, tf);
    m_row = 0;
    m_col = 0;
    m_cellEnded = false;
    m_rowEnded = false;
    applyColumns();
    m_cursor = m_table->cellAt(0, 0).firstCursorPosition();
}

void Reader::leaveTable() {
    const int after = m_table->lastPosition() + 1;
    m_table = nullptr;
    m_cursor.setPosition(std::min(after, m_doc->characterCount() - 1));
    m_needBlock = false;
    m_cellEnded = false;
    m_rowEnded = false;
}

void Reader::nextRow() {
    const qint64 consumed = m_p - m_begin;
    if (m_cellsMade + m_table->columns() > 1024 + consumed / 8) {
        m_tablesOff = true;
        leaveTable();
        return;
    }
    m_cellsMade += m_table->columns();
    m_table->appendRows(1);
    m_row = m_table->rows() - 1;
    m_col = 0;
    m_rowEnded = false;
    m_cellEnded = false;
    if (int(m_cellx.size()) > m_table->columns()) {
        const int extra = std::min(int(m_cellx.size()), kMaxColumns) - m_table->columns();
        if (extra > 0 && m_cellsMade + qint64(extra) * m_table->rows() <= 1024 + consumed / 8) {
            m_cellsMade += qint64(extra) * m_table->rows();
            m_table->appendColumns(extra);
        }
    }
    applyColumns();
    m_cursor = m_table->cellAt(m_row, 0).firstCursorPosition();
}

void Reader::nextCell() {
    m_cellEnded = false;
    if (m_col + 1 >= m_table->columns()) {
        const qint64 consumed = m_p - m_begin;
        if (m_table->columns() >= kMaxColumns ||
            m_cellsMade + m_table->rows() > 1024 + consumed / 8) {
            // No room for another column: the content joins the last cell.
            m_needBlock = true;
            return;
        }
        m_cellsMade += m_table->rows();
        m_table->appendColumns(1);
        applyColumns();
    }
    ++m_col;
    m_cursor = m_table->cellAt(m_row, m_col).firstCursorPosition();
    m_needBlock = false;
}

void Reader::finishPicture(const State& child) {
    if (st().dest != Dest::Normal || child.chr.hidden)
        return;
    QTextImageFormat f = detail::pictureFormat(m_doc, m_pict, m_pictureBudget);
    m_pict = detail::Picture();
    if (child.chr.link >= 0) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[size_t(child.chr.link)]);
    }
    flushRun();
    enterContent();
    const int position = m_cursor.position();
    m_cursor.insertImage(f);
    if (child.object >= 0 && m_objects[size_t(child.object)].picturePosition < 0)
        m_objects[size_t(child.object)].picturePosition = position;
}

void Reader::finishObject(int index) {
    Object& o = m_objects[size_t(index)];
    QTextImageFormat props;
    props.setProperty(ObjectClass, o.className.trimmed());
    props.setProperty(ObjectData, o.data);
    props.setProperty(ObjectType, o.type);
    props.setProperty(ObjectWidth, o.width);
    props.setProperty(ObjectHeight, o.height);
    if (o.picturePosition >= 0) {
        QTextCursor c(m_doc);
        c.setPosition(o.picturePosition);
        c.setPosition(o.picturePosition + 1, QTextCursor::KeepAnchor);
        c.mergeCharFormat(props);
    } else if (st().dest == Dest::Normal) {
        // An object without a picture to show: a placeholder of its size.
        detail::Picture none;
        none.goalWidth = o.width;
        none.goalHeight = o.height;
        QTextImageFormat f = detail::pictureFormat(m_doc, none, m_pictureBudget);
        f.merge(props);
        flushRun();
        enterContent();
        m_cursor.insertImage(f);
    }
    o.data = QByteArray();
}

void Reader::finishFieldInstruction(int index) {
    Field& field = m_fields[size_t(index)];
    const QString inst = field.instruction.trimmed();
    field.instruction.clear();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return;
    // HYPERLINK "address" [\l "bookmark"] [other switches]
    QString address, bookmark;
    qsizetype i = 9;
    bool nextIsBookmark = false;
    while (i < inst.size()) {
        while (i < inst.size() && inst[i].isSpace())
            ++i;
        if (i >= inst.size())
            break;
        QString token;
        if (inst[i] == QLatin1Char('"')) {
            ++i;
            while (i < inst.size() && inst[i] != QLatin1Char('"')) {
                if (inst[i] == QLatin1Char('\\') && i + 1 < inst.size())
                    ++i;
                token.append(inst[i]);
                ++i;
            }
            ++i;
        } else {
            while (i < inst.size() && !inst[i].isSpace())
                token.append(inst[i++]);
            if (token.startsWith(QLatin1Char('\\'))) {
                nextIsBookmark = token == QLatin1String("\\l");
                continue;
            }
        }
        if (nextIsBookmark)
            bookmark = token;
        else if (address.isEmpty())
            address = token;
        nextIsBookmark = false;
    }
    QString href = address;
    if (!bookmark.isEmpty())
        href += QLatin1Char('#') + bookmark;
    if (href.isEmpty())
        return;
    field.link = int(m_links.size());
    m_links.push_back(href);
}

void Reader::finish() {
    flushRun();
    if (m_table)
        leaveTable();
    if (m_needBlock) {
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_needBlock = false;
    }
    finalizeBlock();
}

// Plain text --------------------------------------------------------------

QString decodePlainText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return decoder(QByteArrayView(bytes).sliced(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return detail::decode1254(bytes);
}

} // namespace

void readPlainText(const QByteArray& bytes, QTextDocument* document) {
    if (!document)
        return;
    QString text = decodePlainText(bytes);
    // Line ends of any platform; other control characters are not text.
    QString clean;
    clean.reserve(text.size());
    const QChar* s = text.constData();
    const QChar* e = s + text.size();
    for (; s < e; ++s) {
        const char16_t c = s->unicode();
        if (c == u'\r') {
            clean.append(QLatin1Char('\n'));
            if (s + 1 < e && s[1] == QLatin1Char('\n'))
                ++s;
        } else if (c >= 0x20 || c == u'\n' || c == u'\t') {
            clean.append(*s);
        }
    }
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->setPlainText(clean);
    document->setUndoRedoEnabled(undo);
}

bool isRtf(const QByteArray& bytes) {
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return QByteArrayView(bytes).sliced(i).startsWith("{\\rtf");
}

void read(const QByteArray& bytes, QTextDocument* document) {
    if (!document)
        return;
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    try {
        if (!isRtf(bytes)) {
            readPlainText(bytes, document);
        } else {
            document->clear();
            QTextCursor batch(document);
            batch.beginEditBlock();
            try {
                const qsizetype start = bytes.indexOf('{');
                const QByteArray rtf = start > 0 ? bytes.mid(start) : bytes;
                Reader reader(rtf, document);
                reader.run();
            } catch (...) {
                batch.endEditBlock();
                throw;
            }
            batch.endEditBlock();
        }
    } catch (...) {
        // Out of memory or the like: keep what was read.
    }
    document->setUndoRedoEnabled(undo);
}

} // namespace rtf
