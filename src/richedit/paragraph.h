#pragma once

#include <QPointer>
#include <QTextBlock>
#include <QTextEdit>

namespace richedit {

// Paragraph alignment codes.
enum ParagraphAlignment {
    AlignLeftCode = 0,
    AlignRightCode = 1,
    AlignCenterCode = 2,
    AlignJustifyCode = 3,
};

// Paragraph numbering codes: none, bullets, and the numbered list styles.
enum ParagraphNumbering {
    NumberingNone = 0,
    NumberingBullet = 1,
    NumberingArabic = 2,      // 1. 2. 3.
    NumberingLowerLetter = 3, // a. b. c.
    NumberingUpperLetter = 4, // A. B. C.
    NumberingLowerRoman = 5,  // i. ii. iii.
    NumberingUpperRoman = 6,  // I. II. III.
};

// Line spacing rules: single (the distance is ignored), one and a half
// lines, double, at least the distance, exactly the distance, and a
// proportional spacing that is none of the first three.
enum LineSpacingRule {
    LineSpacingSingle = 0,
    LineSpacingOneAndHalf = 1,
    LineSpacingDouble = 2,
    LineSpacingAtLeast = 3,
    LineSpacingExactly = 4,
    LineSpacingMultiple = 5,
};

// The indents of one paragraph in twips, in the two measures a page is
// edited in. The first-line indent ("start") is measured from the left
// margin; the left indent ("offset") is that of the second and following
// lines, measured from the first line. In the block format of the page the
// left margin is start + offset and the text indent -offset; a list item
// keeps a negative text indent in rtf::ListFirstIndent instead (the bullet
// hangs), as the RTF codec reads and writes it.
struct Indents {
    int start = 0;
    int offset = 0;
    int right = 0;
};
Indents indentsOf(const QTextBlock& block);

// The paragraph attributes of the paragraphs that the editor's selection
// touches, in whole points (a twentieth of a point is a twip; reading cuts
// toward zero). A selection that ends right at the start of a paragraph
// does not touch that paragraph.
//
// Reading gives the values of the first of those paragraphs. Each write is
// one change of the page (one undo step) that sets that one value on every
// paragraph touched and leaves their other values as they were. Writes do
// nothing while the editor is read-only.
class ParagraphAttributes {
public:
    explicit ParagraphAttributes(QTextEdit* editor);

    // Indent of the first line from the left margin.
    int firstIndent() const;
    void setFirstIndent(int points);
    // Indent of the following lines, relative to the first line.
    int leftIndent() const;
    void setLeftIndent(int points);
    // Indent of all lines from the right margin.
    int rightIndent() const;
    void setRightIndent(int points);

    // ParagraphAlignment codes; other codes are not written.
    int alignment() const;
    void setAlignment(int code);

    // ParagraphNumbering codes. Setting a numbering raises a left indent
    // below 10 points to 10 points (room for the bullet); setting none makes
    // the left indent 0.
    int numbering() const;
    void setNumbering(int code);

    int spaceBefore() const;
    void setSpaceBefore(int points);
    int spaceAfter() const;
    void setSpaceAfter(int points);

    // LineSpacingRule codes. The distance counts for the rules "at least"
    // and "exactly"; under the other rules it reads as 0 and a write has no
    // effect. Setting the rule "at least" or "exactly" keeps a distance the
    // paragraph had under either of them.
    int lineSpacingRule() const;
    void setLineSpacingRule(int rule);
    int lineSpacing() const;
    void setLineSpacing(int points);

    // While one lives, the writes after the first join the first one's
    // undo step, so that a dialog's values come back with one undo; each
    // write is still a change of the page of its own.
    class UndoGroup {
    public:
        explicit UndoGroup(ParagraphAttributes& paragraph) : m_paragraph(paragraph) {
            m_paragraph.m_grouping = true;
            m_paragraph.m_groupStarted = false;
        }
        ~UndoGroup() { m_paragraph.m_grouping = false; }
        UndoGroup(const UndoGroup&) = delete;
        UndoGroup& operator=(const UndoGroup&) = delete;

    private:
        ParagraphAttributes& m_paragraph;
    };

private:
    QTextBlock firstBlock() const;
    template <typename Change> void change(Change&& changeBlock);

    QPointer<QTextEdit> m_editor;
    bool m_grouping = false;
    bool m_groupStarted = false;
};

} // namespace richedit
