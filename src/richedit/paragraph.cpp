/*
 * Reads and writes the paragraph settings of an editor's selection, converting between whole
 * points, twips and the pixels of Qt's block formats. Readers look at the first selected paragraph
 * only, while the writers pass a small edit to one shared routine that runs it on each selected
 * paragraph inside an edit block. Indents take a detour: they are read from the block format into
 * start, offset and right, edited there, and written back as margins and a text indent. The two
 * conversions must stay inverses of each other, or changing one indent would shift the others.
 */
#include "richedit/paragraph.h"

#include "rtf/rtf.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace richedit {

namespace {

// The page reader takes measures up to 44 inches; larger ones would not come
// back as written, and the layout has no use for them.
constexpr int kMaxTwips = 31680 * 2;

// Clamped before rounding, so that the result fits an int even for extreme pixel values.
int twipsOf(double pixels) {
    return int(std::lround(std::clamp(pixels * rtf::kTwipsPerPixel, -1e7, 1e7)));
}

// Integer division cuts the fraction: 30 twips read as 1 point, and -30 as -1.
int pointsOf(int twips) {
    return twips / int(rtf::kTwipsPerPoint); // toward zero
}

// The product is taken in long long, since a large number of points would overflow an int, and is
// then limited to the range of kMaxTwips: 4000 points are 80000 twips and become 63360.
int twipsFromPoints(int points) {
    const long long twips = (long long)points * (long long)rtf::kTwipsPerPoint;
    return int(std::clamp<long long>(twips, -kMaxTwips, kMaxTwips));
}

double pixelsOf(int twips) {
    return rtf::twipsToPixels(twips);
}

// Qt's own indent steps of the list the block belongs to, in pixels.
double listIndentPixels(const QTextBlock& block) {
    // Qt adds this indent to the block's own margin on screen, so indentsOf adds it and
    // withIndents subtracts it. Outside a list it is 0.
    const QTextList* list = block.textList();
    return list ? list->format().indent() * block.document()->indentWidth() : 0.0;
}

// The reverse of indentsOf: start 0 and offset 360 give a left margin of 360 twips and a
// first-line indent of -360. It works on a copy of the block's current format, so properties other
// than the indents stay, and the caller has to write the result back.
QTextBlockFormat withIndents(const QTextBlock& block, const Indents& indents) {
    QTextBlockFormat f = block.blockFormat();
    const int left = std::clamp(indents.start + indents.offset, -kMaxTwips, kMaxTwips);
    const int first = std::clamp(-indents.offset, -kMaxTwips, kMaxTwips);
    // The left margin set next already holds the whole indent, as indentsOf counted the indent
    // steps into it; keeping them would add them twice.
    f.setIndent(0);
    f.setLeftMargin(pixelsOf(left) - listIndentPixels(block));
    f.setRightMargin(pixelsOf(std::clamp(indents.right, -kMaxTwips, kMaxTwips)));
    if (block.textList() && first < 0) {
        // A hanging list item: its first line starts at the left margin on
        // screen, and the first-line indent waits for the writer.
        f.setTextIndent(0);
        f.setProperty(rtf::ListFirstIndent, first);
    } else {
        f.setTextIndent(pixelsOf(first));
        // A value left over from a hanging list item would be taken up again by indentsOf as soon
        // as the text indent is 0 in a list.
        f.clearProperty(rtf::ListFirstIndent);
    }
    return f;
}

int alignmentCode(Qt::Alignment alignment) {
    // The mask drops the vertical flags; a format with no horizontal flag set falls through to
    // left.
    const Qt::Alignment a = alignment & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        return AlignJustifyCode;
    if (a & Qt::AlignHCenter)
        return AlignCenterCode;
    if (a & Qt::AlignRight)
        return AlignRightCode;
    return AlignLeftCode;
}

int numberingCode(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListDecimal:
        return NumberingArabic;
    case QTextListFormat::ListLowerAlpha:
        return NumberingLowerLetter;
    case QTextListFormat::ListUpperAlpha:
        return NumberingUpperLetter;
    case QTextListFormat::ListLowerRoman:
        return NumberingLowerRoman;
    case QTextListFormat::ListUpperRoman:
        return NumberingUpperRoman;
    default:
        return NumberingBullet;
    }
}

QTextListFormat::Style listStyle(int numbering) {
    switch (numbering) {
    case NumberingArabic:
        return QTextListFormat::ListDecimal;
    case NumberingLowerLetter:
        return QTextListFormat::ListLowerAlpha;
    case NumberingUpperLetter:
        return QTextListFormat::ListUpperAlpha;
    case NumberingLowerRoman:
        return QTextListFormat::ListLowerRoman;
    case NumberingUpperRoman:
        return QTextListFormat::ListUpperRoman;
    default:
        return QTextListFormat::ListDisc;
    }
}

int ruleOf(const QTextBlockFormat& f) {
    switch (f.lineHeightType()) {
    case QTextBlockFormat::MinimumHeight:
        return LineSpacingAtLeast;
    case QTextBlockFormat::FixedHeight:
        return LineSpacingExactly;
    case QTextBlockFormat::ProportionalHeight: {
        // Rounded to whole percents before comparing, so 149.8 still counts as one and a half
        // lines, while 115 is reported as multiple.
        const int percent = int(std::lround(f.lineHeight()));
        if (percent == 100)
            return LineSpacingSingle;
        if (percent == 150)
            return LineSpacingOneAndHalf;
        if (percent == 200)
            return LineSpacingDouble;
        return LineSpacingMultiple;
    }
    default:
        return LineSpacingSingle;
    }
}

// Only under these two types is lineHeight a length in pixels; under the proportional type it is a
// percentage and must not be read as a distance.
bool hasDistance(const QTextBlockFormat& f) {
    return f.lineHeightType() == QTextBlockFormat::MinimumHeight ||
           f.lineHeightType() == QTextBlockFormat::FixedHeight;
}

// Puts the block into a list of the given style: the list of the paragraph
// before it when that one has the style (the selection's paragraphs join
// one list), otherwise a new list. A list's own indent is 0: the paragraph's
// margins place the text.
void putInList(QTextCursor& cursor, const QTextBlock& block, QTextListFormat::Style style) {
    // A paragraph already in a list of this style stays where it is; one in a list of another
    // style has to leave it before it can join or start the right one.
    if (QTextList* list = block.textList()) {
        if (list->format().style() == style)
            return;
        list->remove(block);
    }
    const QTextBlock previous = block.previous();
    QTextList* previousList = previous.isValid() ? previous.textList() : nullptr;
    if (previousList && previousList->format().style() == style) {
        previousList->add(block);
        return;
    }
    QTextListFormat format;
    format.setStyle(style);
    format.setIndent(0);
    cursor.setPosition(block.position());
    cursor.createList(format);
}

} // namespace

Indents indentsOf(const QTextBlock& block) {
    const QTextBlockFormat f = block.blockFormat();
    const double left =
        f.leftMargin() + f.indent() * block.document()->indentWidth() + listIndentPixels(block);
    // Both values are rounded to twips first and combined afterwards, so start + offset gives back
    // exactly the left margin in twips. A left margin of 360 with a first-line indent of -360
    // yields start 0 and offset 360.
    const int li = twipsOf(left);
    int fi = twipsOf(f.textIndent());
    // The stored indent counts only while the real text indent is 0; a text indent set directly on
    // the list item takes precedence.
    if (block.textList() && fi == 0 && f.hasProperty(rtf::ListFirstIndent))
        fi = f.intProperty(rtf::ListFirstIndent);
    return {li + fi, -fi, twipsOf(f.rightMargin())};
}

ParagraphAttributes::ParagraphAttributes(QTextEdit* editor) : m_editor(editor) {}

QTextBlock ParagraphAttributes::firstBlock() const {
    if (!m_editor)
        return {};
    const QTextCursor cursor = m_editor->textCursor();
    // The selection's start is used rather than the caret, so the answer is the same whichever way
    // the user selected.
    return m_editor->document()->findBlock(cursor.selectionStart());
}

// Every setter goes through here. The callback gets a cursor for its edits and the block to
// change, and must not add or remove paragraphs, because the loop ends at a block number taken
// beforehand.
template <typename Change> void ParagraphAttributes::change(Change&& changeBlock) {
    if (!m_editor || m_editor->isReadOnly())
        return;
    QTextDocument* doc = m_editor->document();
    const QTextCursor selection = m_editor->textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    const QTextBlock first = doc->findBlock(start);
    QTextBlock last = doc->findBlock(end);
    // A selection from the middle of paragraph 2 to the very start of paragraph 4 changes 2 and 3.
    // The test for end > start keeps a mere caret at the start of a paragraph working on that
    // paragraph.
    if (end > start && last != first && last.position() == end)
        last = last.previous();
    const int lastNumber = last.blockNumber();
    QTextCursor cursor(doc);
    // Within an UndoGroup the first write opens a new undo step and the later ones join it.
    // Joining before the first write would merge the change into whatever the user did last.
    if (m_grouping && m_groupStarted)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastNumber;
         block = block.next())
        changeBlock(cursor, block);
    cursor.endEditBlock();
    // Set only after a write went through: one refused on a read-only editor returns earlier and
    // leaves the group unstarted. Outside a group it goes back to false.
    m_groupStarted = m_grouping;
}

namespace {

void setFormat(QTextCursor& cursor, const QTextBlock& block, const QTextBlockFormat& format) {
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);
}

// Wraps an edit of the indents as a callback for change(). All three indents are read afresh from
// each paragraph, so the ones the edit leaves alone keep that paragraph's own values.
template <typename Edit> auto indentChange(Edit edit) {
    return [edit](QTextCursor& cursor, const QTextBlock& block) {
        Indents indents = indentsOf(block);
        edit(indents);
        setFormat(cursor, block, withIndents(block, indents));
    };
}

// The same for edits that work on the block format directly; each paragraph's own format is the
// starting point, so settings the edit does not touch survive.
template <typename Edit> auto formatChange(Edit edit) {
    return [edit](QTextCursor& cursor, const QTextBlock& block) {
        QTextBlockFormat f = block.blockFormat();
        edit(f);
        setFormat(cursor, block, f);
    };
}

} // namespace

int ParagraphAttributes::firstIndent() const {
    const QTextBlock block = firstBlock();
    return block.isValid() ? pointsOf(indentsOf(block).start) : 0;
}

void ParagraphAttributes::setFirstIndent(int points) {
    const int twips = twipsFromPoints(points);
    // Moves the whole paragraph, since the offset of the following lines is relative to the first
    // line: with an offset of 360 twips, a start of 10 points puts the left margin at 200 + 360 =
    // 560.
    change(indentChange([twips](Indents& i) { i.start = twips; }));
}

int ParagraphAttributes::leftIndent() const {
    const QTextBlock block = firstBlock();
    return block.isValid() ? pointsOf(indentsOf(block).offset) : 0;
}

void ParagraphAttributes::setLeftIndent(int points) {
    const int twips = twipsFromPoints(points);
    // Here the first line stays in place and the following lines move, as the left margin and the
    // text indent change by opposite amounts.
    change(indentChange([twips](Indents& i) { i.offset = twips; }));
}

int ParagraphAttributes::rightIndent() const {
    const QTextBlock block = firstBlock();
    return block.isValid() ? pointsOf(indentsOf(block).right) : 0;
}

void ParagraphAttributes::setRightIndent(int points) {
    const int twips = twipsFromPoints(points);
    change(indentChange([twips](Indents& i) { i.right = twips; }));
}

int ParagraphAttributes::alignment() const {
    const QTextBlock block = firstBlock();
    return block.isValid() ? alignmentCode(block.blockFormat().alignment()) : AlignLeftCode;
}

void ParagraphAttributes::setAlignment(int code) {
    // Indexed by the alignment code, so the order must follow ParagraphAlignment; the range check
    // below keeps other codes from reaching the array.
    static const Qt::Alignment flags[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                          Qt::AlignJustify};
    if (code < AlignLeftCode || code > AlignJustifyCode)
        return;
    const Qt::Alignment a = flags[code];
    change(formatChange([a](QTextBlockFormat& f) { f.setAlignment(a); }));
}

int ParagraphAttributes::numbering() const {
    const QTextBlock block = firstBlock();
    const QTextList* list = block.isValid() ? block.textList() : nullptr;
    return list ? numberingCode(list->format().style()) : NumberingNone;
}

void ParagraphAttributes::setNumbering(int code) {
    if (code < NumberingNone || code > NumberingUpperRoman)
        return;
    const int minimumOffset = twipsFromPoints(10);
    change([code, minimumOffset](QTextCursor& cursor, const QTextBlock& block) {
        // Read before the paragraph changes lists, because a list's own indent is part of the
        // result and would be different or gone afterwards.
        Indents indents = indentsOf(block);
        if (code == NumberingNone) {
            if (QTextList* list = block.textList())
                list->remove(block);
            indents.offset = 0;
        } else {
            putInList(cursor, block, listStyle(code));
            // A plain paragraph without indents gets an offset of 200 twips here: withIndents then
            // sets a left margin of 200, a text indent of 0 and a stored first-line indent of
            // -200. Larger offsets are kept.
            indents.offset = std::max(indents.offset, minimumOffset);
        }
        // withIndents has to take the block format now and not earlier, as the format also carries
        // the list membership that was just changed.
        setFormat(cursor, block, withIndents(block, indents));
    });
}

int ParagraphAttributes::spaceBefore() const {
    const QTextBlock block = firstBlock();
    return block.isValid() ? pointsOf(twipsOf(block.blockFormat().topMargin())) : 0;
}

void ParagraphAttributes::setSpaceBefore(int points) {
    // Negative distances are written as 0.
    const double pixels = pixelsOf(std::max(0, twipsFromPoints(points)));
    change(formatChange([pixels](QTextBlockFormat& f) { f.setTopMargin(pixels); }));
}

int ParagraphAttributes::spaceAfter() const {
    const QTextBlock block = firstBlock();
    return block.isValid() ? pointsOf(twipsOf(block.blockFormat().bottomMargin())) : 0;
}

void ParagraphAttributes::setSpaceAfter(int points) {
    const double pixels = pixelsOf(std::max(0, twipsFromPoints(points)));
    change(formatChange([pixels](QTextBlockFormat& f) { f.setBottomMargin(pixels); }));
}

int ParagraphAttributes::lineSpacingRule() const {
    const QTextBlock block = firstBlock();
    return block.isValid() ? ruleOf(block.blockFormat()) : LineSpacingSingle;
}

void ParagraphAttributes::setLineSpacingRule(int rule) {
    change(formatChange([rule](QTextBlockFormat& f) {
        // Only an earlier distance is carried over. Coming from one and a half lines, lineHeight
        // holds 150 as a percentage, so the distance starts at 0 instead.
        const double distance = hasDistance(f) ? f.lineHeight() : 0.0;
        switch (rule) {
        case LineSpacingSingle:
            f.setLineHeight(0, QTextBlockFormat::SingleHeight);
            break;
        case LineSpacingOneAndHalf:
            f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
            break;
        case LineSpacingDouble:
            f.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
            break;
        case LineSpacingAtLeast:
            f.setLineHeight(distance, QTextBlockFormat::MinimumHeight);
            break;
        case LineSpacingExactly:
            f.setLineHeight(distance, QTextBlockFormat::FixedHeight);
            break;
        // LineSpacingMultiple has no percentage to go with it here, so it leaves the spacing as it
        // is, like any unknown rule.
        default:
            break;
        }
    }));
}

int ParagraphAttributes::lineSpacing() const {
    const QTextBlock block = firstBlock();
    if (!block.isValid() || !hasDistance(block.blockFormat()))
        return 0;
    return pointsOf(twipsOf(block.blockFormat().lineHeight()));
}

void ParagraphAttributes::setLineSpacing(int points) {
    const double pixels = pixelsOf(std::max(0, twipsFromPoints(points)));
    change(formatChange([pixels](QTextBlockFormat& f) {
        // Tested for each paragraph, so in a mixed selection only those with a distance rule
        // change, and each keeps its own rule.
        if (hasDistance(f))
            f.setLineHeight(pixels, QTextBlockFormat::LineHeightTypes(f.lineHeightType()));
    }));
}

} // namespace richedit
