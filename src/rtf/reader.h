#pragma once

// The RTF reader's inner workings, shared by its source files:
//   reader.cpp             tokens, the dispatch of control words and
//                          destinations, text decoding, the entry points
//   reader_properties.cpp  document settings, font and colour tables,
//                          character and paragraph properties and their formats
//   reader_tables.cpp      table rows and cells
//   reader_lists.cpp       bullets and numbering (\pn, \listtable, \ls)
//   reader_objects.cpp     pictures and embedded objects
//   reader_fields.cpp      fields (hyperlinks)
//   reader_kept.cpp        destinations the reader does not model: kept as
//                          they came, or skipped when they stand in for
//                          something read in another form
//   reader_document.cpp    building the QTextDocument: every insertion of
//                          text, paragraphs, tables and pictures goes through it
// A new destination gets its Dest value here, its case in Reader::destination
// (reader.cpp) and its words in the file of its concern.

#include "rtf/codepage.h"
#include "rtf/keywords.h"
#include "rtf/picture.h"
#include "rtf/rtf.h"

#include <QHash>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace rtf::detail {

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
    Upr,       // \upr: everything but its \ud group is skipped
    LevelText, // \leveltext of a list level: bytes kept raw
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

struct CharPropsHash {
    size_t operator()(const CharProps& c) const {
        size_t h = size_t(c.font) * 0x9E3779B1u;
        for (const int v : {c.halfPoints, c.fg, c.bg, c.link})
            h = (h ^ size_t(unsigned(v))) * 0x100000001B3ull;
        const unsigned flags = unsigned(c.bold) | unsigned(c.italic) << 8 |
                               unsigned(c.underline) << 16 | unsigned(c.strike) << 24;
        h = (h ^ flags) * 0x100000001B3ull;
        return (h ^ (unsigned(c.vpos) | unsigned(c.hidden) << 8)) * 0x100000001B3ull;
    }
};

struct ParaProps {
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    int tabs = -1; // index into Reader::m_tabLists
    int pnStart = 1;
    int pnTexts = -1; // index into Reader::m_pnTexts
    int ls = 0;
    int ilvl = 0;
    int itap = 0; // nesting depth of a table paragraph (\itap)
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
    bool nestProps = false; // inside \*\nesttableprops
    int children = 0;       // groups opened inside this one so far
    qsizetype start = 0;    // offset of the group's opening brace
    qint64 emitted = 0;     // the reader's content count when the group opened
};

// A table row's definition: cell edges and merges.
struct RowDef {
    std::vector<int> cellx;
    std::vector<uint8_t> merge; // CellMerge flags of each cell
    uint8_t pendingMerge = 0;   // flags for the next \cellx
    int trgaph = 108, trleft = 0, align = 0;
};

struct Font {
    QString name;
    QString altName;
    int charset = 0;
    bool charsetGiven = false;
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
    bool hasText = false; // \leveltext gave the number's prefix and suffix
    QString prefix, suffix;
};

struct WordList {
    int id = 0;
    std::vector<WordLevel> levels;
};

inline int clampInt(long long v, int lo, int hi) {
    return int(std::clamp<long long>(v, lo, hi));
}

inline bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int hexValue(char c) {
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

inline bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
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
    // Whether the page got kept groups that show something.
    bool keptShown() const { return m_keptShown; }

private:
    State& st() { return m_stack.back(); }

    // tokens (reader.cpp)
    void openGroup();
    void closeGroup();
    // A control word as read: its name, its number (0 when it has none).
    struct Token {
        std::string_view name;
        long long value = 0;
        bool hasParam = false;
    };
    // A number stops growing here: past any int and any length of data.
    static constexpr long long kMaxParam = 10'000'000'000ll;
    Token scanControlWord();
    void controlWord();
    void controlSymbol();
    void textRun();
    int skipGroup();
    void binary(long long length);

    // dispatch (reader.cpp)
    void word(Kw kw, const char* name, size_t nameLength, bool hasParam, int param);
    void destination(Kw kw);
    void beginDestination(Dest next);
    void skipDestination();
    void endDestination(const State& child);
    bool textWord(Kw kw, int param);

    // text (reader.cpp)
    void bytes(const char* s, const char* e);
    void character(char16_t ch);
    QString* sink();
    const CodePage* codePage();

    // document settings, font and colour tables, character and paragraph
    // properties (reader_properties.cpp)
    bool documentWord(Kw kw, int param);
    void tableDestination(Kw kw);
    bool fontTableWord(Kw kw, int param);
    void colorTableWord(Kw kw, int param);
    void colorTableBytes(const char* s, const char* e);
    void endFontTable();
    void endColorTable();
    bool charWord(Kw kw, bool hasParam, int param);
    bool paraWord(Kw kw, bool hasParam, int param);
    QTextCharFormat charFormat(const CharProps& props);
    QTextBlockFormat blockFormat(const ParaProps& props);

    // tables (reader_tables.cpp)
    bool tableWord(Kw kw, int param);
    bool rowDefWord(RowDef& row, Kw kw, int param);
    void nestedRowDestination();
    void endCell();
    void endRow();
    void endNestedRow();

    // lists (reader_lists.cpp)
    void listDestination(Kw kw);
    void pnWord(Kw kw, int param);
    void listTableWord(Kw kw, int param);
    void listOverrideWord(Kw kw, int param);
    void endPn(const State& child);
    void levelTextBytes(const char* s, const char* e);
    void endLevelText();
    void addToList(QTextBlock block, const ParaProps& props);

    // pictures and objects (reader_objects.cpp)
    void objectDestination(Kw kw);
    void pictureWord(Kw kw, const char* name, size_t nameLength, bool hasParam, int param);
    void objectWord(Kw kw, const char* name, size_t nameLength, int param);
    void dataBytes(const char* s, const char* e);
    void dataBinary(const char* data, qsizetype n);
    void finishPicture(const State& child);
    void finishObject(int index);

    // fields (reader_fields.cpp)
    void fieldDestination(Kw kw);
    void finishFieldInstruction(int index);

    // destinations not modelled (reader_kept.cpp)
    void otherDestination(Kw kw);
    void unknownDestination();
    void uprWord(Kw kw);
    void keepGroup(Kw kw);
    void keepMark(Kw kw);

    // building the document (reader_document.cpp)
    bool breakWord(Kw kw);
    void flushRun();
    void enterContent();
    void finalizeBlock();
    void endParagraph();
    int insertImage(const QTextImageFormat& format);
    void insertKept(const QByteArray& bytes, const QString& mark, bool shown);
    void markLastBlock(const QTextBlockFormat& props);
    void mergeObjectFormat(int position, const QTextImageFormat& props);
    void startTable();
    void leaveTable();
    void nextRow();
    void nextCell();
    void applyColumns();
    void applyMerges();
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
    std::string_view m_word; // name of the control word being acted on
    qint64 m_emitted = 0;    // content the page got so far (text, paragraph ends, ...)
    int m_skip = 0;          // characters still to skip after \u
    int m_lead = -1;         // pending lead byte of a double-byte character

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
    // Formats made so far, while the tables they were made from stand.
    std::unordered_map<CharProps, QTextCharFormat, CharPropsHash> m_formats;
    int m_formatsCp = -1;
    int m_formatsColors = -1;
    int m_colorGeneration = 0;
    ParaProps m_blockProps;
    QTextBlockFormat m_blockFormat;
    bool m_blockFormatValid = false;
    bool m_needBlock = false;
    bool m_nextPageBreak = false;
    bool m_nestedCellEnd = false; // the paragraph being ended ends a nested cell

    std::vector<QList<QTextOption::Tab>> m_tabLists;
    std::vector<std::pair<QString, QString>> m_pnTexts;
    QHash<QString, int> m_pnTextIndex;
    QString m_pnBefore, m_pnAfter;
    QByteArray m_levelText;

    // fields and links
    std::vector<Field> m_fields;
    std::vector<QString> m_links;

    // pictures and objects
    Picture m_pict;
    int m_pictNibble = -1;
    qint64 m_pictureBudget = 0;
    std::vector<Object> m_objects;

    // kept groups
    int m_footnoteMarks = 0;
    bool m_keptShown = false;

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
    RowDef m_rowDef;    // of the page's table
    RowDef m_nestedRow; // of a table nested in one of its cells
    qint64 m_cellsMade = 0;
};

} // namespace rtf::detail
