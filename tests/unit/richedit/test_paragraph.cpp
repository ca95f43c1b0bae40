// Paragraph attributes in whole points over the page's block formats, and
// their agreement with what the RTF codec reads and writes.
#include "testsupport.h"

#include "richedit/paragraph.h"
#include "richedit/richedit.h"
#include "rtf/rtf.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextList>

using richedit::ParagraphAttributes;

namespace {

// A page of paragraphs, each given by its RTF paragraph words.
QByteArray page(const QStringList& paragraphs) {
    // \pard resets the paragraph, so the words given for one do not carry over to the next. The
    // space after them ends the last control word, and the running number tells the paragraphs
    // apart.
    QByteArray body;
    int n = 0;
    for (const QString& words : paragraphs)
        body += "\\pard" + words.toLatin1() + " Paragraf " + QByteArray::number(++n) +
                " biraz uzun bir metin\\par\n";
    // Font 0 has the Turkish charset, matching code page 1254. Font 1 is the Symbol font that the
    // bullet words below refer to as \f1 and \pnf1, so the two strings must agree on its number.
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset162 Arial;}"
           "{\\f1\\fnil\\fcharset2 Symbol;}}\\viewkind4\\uc1\\f0\\fs20 " +
           body + "}";
}

// Holds the bullet without any indents; the rows append \fi and \li themselves to place it.
const char* const bullet =
    "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}";

// Filled by position in the test rows, so the order of the fields must not change without changing
// each row. Distances are whole points; align, numbering and rule are codes.
struct Values {
    int first, left, right, align, numbering, before, after, rule, spacing;
    bool operator==(const Values&) const = default;
};

// The getters must stand in the order of the fields of Values. They are all int, so a swapped pair
// would compile and compare the wrong things.
Values valuesOf(const ParagraphAttributes& p) {
    return {p.firstIndent(), p.leftIndent(), p.rightIndent(),     p.alignment(),  p.numbering(),
            p.spaceBefore(), p.spaceAfter(), p.lineSpacingRule(), p.lineSpacing()};
}

// Gives a failed check a readable text. Each arg fills the lowest marker still open, so the chain
// follows the order of the labels.
QString show(const Values& v) {
    return QStringLiteral("first %1 left %2 right %3 align %4 numbering %5 before %6 after %7 "
                          "rule %8 spacing %9")
        .arg(v.first)
        .arg(v.left)
        .arg(v.right)
        .arg(v.align)
        .arg(v.numbering)
        .arg(v.before)
        .arg(v.after)
        .arg(v.rule)
        .arg(v.spacing);
}

// Puts the caret into paragraph n (from 0), or selects from paragraph n to
// the start of paragraph m.
void select(QTextEdit& edit, int n, int m = -1) {
    QTextCursor c(edit.document()->findBlockByNumber(n));
    // Starts three characters inside the paragraph, to show that a paragraph selected in part
    // still counts as selected.
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 3);
    // Ending at the very start of paragraph m leaves m itself out: select(edit, 0, 2) covers
    // paragraphs 0 and 1. Without m there is just a caret.
    if (m >= 0)
        c.setPosition(edit.document()->findBlockByNumber(m).position(), QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
}

Values valuesAt(QTextEdit& edit, int n) {
    // Reading moves the caret and drops any selection, so a test that goes on writing to several
    // paragraphs has to select them again.
    select(edit, n);
    return valuesOf(ParagraphAttributes(&edit));
}

// The page written to RTF and read back into a fresh editor.
QByteArray roundTrip(QTextEdit& edit, richedit::RichEdit& fresh) {
    // The bytes are returned as well, so that a caller can check the saved words and not just the
    // values read back.
    const QByteArray bytes = rtf::write(edit.document());
    rtf::read(bytes, fresh.document());
    return bytes;
}

bool hasWord(const QByteArray& rtf, const QString& word) {
    // The lookahead refuses a longer number: \li720 must not be found in \li7200.
    return QRegularExpression(QRegularExpression::escape(word) + QStringLiteral("(?![0-9])"))
        .match(QString::fromLatin1(rtf))
        .hasMatch();
}

// Writes every value as it was read, in the order the paragraph dialog does.
void writeBack(ParagraphAttributes& p) {
    // Every value is read before the first write, so that no write can alter a value still waiting
    // to be written.
    const Values v = valuesOf(p);
    p.setLeftIndent(v.left);
    p.setRightIndent(v.right);
    p.setFirstIndent(v.first);
    p.setAlignment(v.align);
    p.setSpaceBefore(v.before);
    p.setSpaceAfter(v.after);
    // The rule is derived from the distance alone: above 0 it becomes at least, otherwise single.
    // Exact and multiple spacing would not survive this, so a row that expects an unchanged page
    // must use neither.
    p.setLineSpacingRule(v.spacing > 0 ? richedit::LineSpacingAtLeast
                                       : richedit::LineSpacingSingle);
    p.setLineSpacing(v.spacing);
}

} // namespace

// Lets a QVariant carry the struct through the test table. It specializes a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Values)

class TestParagraph : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsRtfParagraphs_data();
    void readsRtfParagraphs();
    void writesSaveAndReadBack_data();
    void writesSaveAndReadBack();
    void writingBackWhatWasReadKeepsThePage_data();
    void writingBackWhatWasReadKeepsThePage();
    void writesTouchTheSelectedParagraphsOnly();
    void eachWriteIsOneUndoStep();
    void bulletsJoinOneList();
    void readOnlyEditorIsNotChanged();
    void outOfRangeValues();
};

void TestParagraph::readsRtfParagraphs_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<Values>("expected");
    //                                                       first left right al num bef aft rule sp
    QTest::newRow("plain") << "" << Values{0, 0, 0, 0, 0, 0, 0, 0, 0};
    // RTF counts in twips, 20 to a point, so \li720 is 36. The first indent is where the first
    // line starts, \li plus \fi; the left indent is how far the other lines stand from it, minus
    // \fi.
    QTest::newRow("all lines at 36") << "\\li720" << Values{36, 0, 0, 0, 0, 0, 0, 0, 0};
    // With \li at 0 the first line starts at 36 and the others go back to 0, hence a left indent
    // of -36.
    QTest::newRow("first line in 36") << "\\fi720" << Values{36, -36, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("hanging 18") << "\\fi-360\\li360" << Values{0, 18, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("right 18") << "\\ri360" << Values{0, 0, 18, 0, 0, 0, 0, 0, 0};
    // The first line is at 50 - 30 = 20 twips, 1 point. The others are 30 twips further in, 1.5
    // points, and the right indent is 1.95; both are cut to 1.
    QTest::newRow("cut toward zero") << "\\fi-30\\li50\\ri39" << Values{1, 1, 1, 0, 0, 0, 0, 0, 0};
    QTest::newRow("right aligned") << "\\qr" << Values{0, 0, 0, 1, 0, 0, 0, 0, 0};
    QTest::newRow("centred") << "\\qc" << Values{0, 0, 0, 2, 0, 0, 0, 0, 0};
    QTest::newRow("justified") << "\\qj" << Values{0, 0, 0, 3, 0, 0, 0, 0, 0};
    QTest::newRow("space 1.5 pt") << "\\sb30\\sa30" << Values{0, 0, 0, 0, 0, 1, 1, 0, 0};
    QTest::newRow("space 12/6") << "\\sb240\\sa120" << Values{0, 0, 0, 0, 0, 12, 6, 0, 0};
    QTest::newRow("at least 24") << "\\sl480\\slmult0" << Values{0, 0, 0, 0, 0, 0, 0, 3, 24};
    // A negative \sl means an exact distance; the sign goes into the rule and the distance is read
    // as a positive 24.
    QTest::newRow("exactly 24") << "\\sl-480\\slmult0" << Values{0, 0, 0, 0, 0, 0, 0, 4, 24};
    // With \slmult1 the number is a multiple of a single line of 240: 360 is one and a half and
    // 480 is double. The rule says it all, so the distance reads 0.
    QTest::newRow("one and a half") << "\\sl360\\slmult1" << Values{0, 0, 0, 0, 0, 0, 0, 1, 0};
    QTest::newRow("double") << "\\sl480\\slmult1" << Values{0, 0, 0, 0, 0, 0, 0, 2, 0};
    QTest::newRow("bullet") << QString::fromLatin1(bullet) + "\\fi-200\\li200"
                            << Values{0, 10, 0, 0, 1, 0, 0, 0, 0};
    // The first line is at 920 - 200 = 720 twips, 36 points, and the text hangs 10 points from the
    // bullet.
    QTest::newRow("bullet at 36") << QString::fromLatin1(bullet) + "\\fi-200\\li920"
                                  << Values{36, 10, 0, 0, 1, 0, 0, 0, 0};
    QTest::newRow("numbered") << "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta.}}\\fi-360\\li360"
                              << Values{0, 18, 0, 0, 2, 0, 0, 0, 0};
}

void TestParagraph::readsRtfParagraphs() {
    QFETCH(QString, words);
    QFETCH(Values, expected);
    richedit::RichEdit edit;
    rtf::read(page({words}), edit.document());
    const Values got = valuesAt(edit, 0);
    // Values has no text form for QCOMPARE to print, so the check goes through show to name the
    // value that differs.
    QVERIFY2(got == expected, qPrintable(show(got)));
}

// A write, the RTF words the saved page must hold, and the values after the
// page was saved and read back.
using Write = std::function<void(ParagraphAttributes&)>;
// Makes a lambda storable in a table column, so that each row brings the write it tests.
Q_DECLARE_METATYPE(Write)

void TestParagraph::writesSaveAndReadBack_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<Write>("write");
    QTest::addColumn<QStringList>("rtfWords");
    QTest::addColumn<Values>("expected");
    using P = ParagraphAttributes;
    QTest::newRow("left 18 first 0")
        << "" << Write([](P& p) { p.setLeftIndent(18); }) << QStringList{"\\fi-360", "\\li360"}
        << Values{0, 18, 0, 0, 0, 0, 0, 0, 0};
    // The left indent is measured from the first line, so moving that line moves the others too:
    // 36 + 18 = 54 points is \li1080, while \fi stays -360.
    QTest::newRow("first 36 keeps the left")
        << "\\fi-360\\li360" << Write([](P& p) { p.setFirstIndent(36); })
        << QStringList{"\\fi-360", "\\li1080"} << Values{36, 18, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("first 36 alone") << "" << Write([](P& p) { p.setFirstIndent(36); })
                                    << QStringList{"\\li720"} << Values{36, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("right 9") << "" << Write([](P& p) { p.setRightIndent(9); })
                             << QStringList{"\\ri180"} << Values{0, 0, 9, 0, 0, 0, 0, 0, 0};
    QTest::newRow("justify") << "" << Write([](P& p) { p.setAlignment(3); }) << QStringList{"\\qj"}
                             << Values{0, 0, 0, 3, 0, 0, 0, 0, 0};
    QTest::newRow("centre") << "\\qj" << Write([](P& p) { p.setAlignment(2); })
                            << QStringList{"\\qc"} << Values{0, 0, 0, 2, 0, 0, 0, 0, 0};
    // An empty word list leaves the check to the values, here that the alignment is back to 0.
    QTest::newRow("left") << "\\qr" << Write([](P& p) { p.setAlignment(0); }) << QStringList{}
                          << Values{0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The 30 twips on the page read as 1 point. Writing that 1 back stores a whole point, so the
    // saved word is \sb20 and the half point is gone.
    QTest::newRow("space 1 and 2") << "\\sb30" << Write([](P& p) {
        p.setSpaceBefore(p.spaceBefore());
        p.setSpaceAfter(2);
    }) << QStringList{"\\sb20", "\\sa40"}
                                   << Values{0, 0, 0, 0, 0, 1, 2, 0, 0};
    QTest::newRow("at least 24") << "" << Write([](P& p) {
        p.setLineSpacingRule(3);
        p.setLineSpacing(24);
    }) << QStringList{"\\sl480"} << Values{0, 0, 0, 0, 0, 0, 0, 3, 24};
    // Single spacing has no distance of its own: the 24 written after the rule is dropped and
    // reads back as 0.
    QTest::newRow("single ignores the distance") << "\\sl360\\slmult1" << Write([](P& p) {
        p.setLineSpacingRule(0);
        p.setLineSpacing(24);
    }) << QStringList{} << Values{0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The change of rule keeps the 24 points and turns the saved number positive, which is how RTF
    // tells at least from exactly.
    QTest::newRow("at least keeps exactly's distance")
        << "\\sl-480" << Write([](P& p) { p.setLineSpacingRule(3); }) << QStringList{"\\sl480"}
        << Values{0, 0, 0, 0, 0, 0, 0, 3, 24};
    QTest::newRow("bullets raise the left indent to 10")
        << "" << Write([](P& p) { p.setNumbering(1); })
        << QStringList{"\\pnlvlblt", "\\fi-200", "\\li200"} << Values{0, 10, 0, 0, 1, 0, 0, 0, 0};
    // The first line stays at 36 and the text goes to 36 + 10 = 46 points, \li920. A left indent
    // already wider than 10, as in the next row, is not reduced.
    QTest::newRow("bullets keep the first line at 36")
        << "\\li720" << Write([](P& p) { p.setNumbering(1); })
        << QStringList{"\\pnlvlblt", "\\fi-200", "\\li920"} << Values{36, 10, 0, 0, 1, 0, 0, 0, 0};
    QTest::newRow("bullets keep a left indent of 18")
        << "\\fi-360\\li360" << Write([](P& p) { p.setNumbering(1); })
        << QStringList{"\\pnlvlblt", "\\fi-360", "\\li360"} << Values{0, 18, 0, 0, 1, 0, 0, 0, 0};
    // The bullet's 10 points go with it, and the first line stays at 36: \li920 becomes \li720
    // with no hanging part.
    QTest::newRow("no numbering makes the left indent 0")
        << QString::fromLatin1(bullet) + "\\fi-200\\li920" << Write([](P& p) { p.setNumbering(0); })
        << QStringList{"\\li720"} << Values{36, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("left indent of a bullet")
        << QString::fromLatin1(bullet) + "\\fi-200\\li200"
        << Write([](P& p) { p.setLeftIndent(18); })
        << QStringList{"\\pnlvlblt", "\\fi-360", "\\li360"} << Values{0, 18, 0, 0, 1, 0, 0, 0, 0};
    QTest::newRow("numbered list")
        << "" << Write([](P& p) { p.setNumbering(2); }) << QStringList{"\\pndec", "\\li200"}
        << Values{0, 10, 0, 0, 2, 0, 0, 0, 0};
}

void TestParagraph::writesSaveAndReadBack() {
    QFETCH(QString, words);
    QFETCH(Write, write);
    QFETCH(QStringList, rtfWords);
    QFETCH(Values, expected);
    richedit::RichEdit edit;
    rtf::read(page({words}), edit.document());
    select(edit, 0);
    ParagraphAttributes p(&edit);
    write(p);
    // The values are checked on the live page first and after the save later, so a failure tells
    // whether the write or the codec is at fault.
    QVERIFY2(valuesOf(p) == expected, qPrintable(show(valuesOf(p))));
    richedit::RichEdit fresh;
    const QByteArray bytes = roundTrip(edit, fresh);
    for (const QString& word : rtfWords)
        QVERIFY2(hasWord(bytes, word), qPrintable(word + QStringLiteral(" in ") + bytes));
    const Values back = valuesAt(fresh, 0);
    QVERIFY2(back == expected, qPrintable(show(back)));
}

void TestParagraph::writingBackWhatWasReadKeepsThePage_data() {
    QTest::addColumn<QString>("words");
    QTest::newRow("plain") << "";
    QTest::newRow("first line in 36") << "\\fi720";
    QTest::newRow("hanging") << "\\fi-360\\li360\\ri180";
    QTest::newRow("justified with space") << "\\qj\\sb240\\sa120";
    QTest::newRow("at least 24") << "\\sl480\\slmult0";
    QTest::newRow("bullet") << QString::fromLatin1(bullet) + "\\fi-200\\li200";
    QTest::newRow("bullet at 36") << QString::fromLatin1(bullet) + "\\fi-200\\li920\\qc";
}

// The paragraph dialog confirmed without changes writes every value as it
// read it: the page must save back what it showed.
void TestParagraph::writingBackWhatWasReadKeepsThePage() {
    QFETCH(QString, words);
    richedit::RichEdit edit;
    rtf::read(page({words}), edit.document());
    // The page is compared with its own first save and not with the RTF it was read from, as the
    // codec may word the same paragraph differently.
    const QByteArray before = rtf::write(edit.document());
    select(edit, 0);
    ParagraphAttributes p(&edit);
    writeBack(p);
    QCOMPARE(QString::fromLatin1(rtf::write(edit.document())), QString::fromLatin1(before));
}

void TestParagraph::writesTouchTheSelectedParagraphsOnly() {
    richedit::RichEdit edit;
    rtf::read(page({"\\li720", "\\fi360", "", "\\li200"}), edit.document());
    // From inside the first paragraph to the very start of the third: the
    // third is not touched.
    select(edit, 0, 2);
    ParagraphAttributes p(&edit);
    // The two paragraphs keep their own first lines, 36 and 18, and get the same 18 points from
    // there. The second starts with a left indent of -18, so a negative one is replaced too.
    p.setLeftIndent(18);
    p.setAlignment(2);
    QVERIFY2(valuesAt(edit, 0) == (Values{36, 18, 0, 2, 0, 0, 0, 0, 0}),
             qPrintable(show(valuesAt(edit, 0))));
    QVERIFY2(valuesAt(edit, 1) == (Values{18, 18, 0, 2, 0, 0, 0, 0, 0}),
             qPrintable(show(valuesAt(edit, 1))));
    QVERIFY2(valuesAt(edit, 2) == (Values{0, 0, 0, 0, 0, 0, 0, 0, 0}),
             qPrintable(show(valuesAt(edit, 2))));
    // One character into the third one touches it.
    select(edit, 1, 2);
    QTextCursor c = edit.textCursor();
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    // The same object now writes to the new selection: it follows the editor and does not keep the
    // paragraphs it was made on.
    p.setAlignment(1);
    QCOMPARE(valuesAt(edit, 1).align, 1);
    QCOMPARE(valuesAt(edit, 2).align, 1);
    QCOMPARE(valuesAt(edit, 3).align, 0);
}

void TestParagraph::eachWriteIsOneUndoStep() {
    richedit::RichEdit edit;
    rtf::read(page({"", "", ""}), edit.document());
    edit.selectAll();
    const QByteArray before = rtf::write(edit.document());
    ParagraphAttributes p(&edit);
    // Numbering also raises the left indent to 10. Both must fall into one step, or a single undo
    // would leave part of the change behind.
    p.setNumbering(1);
    QCOMPARE(valuesAt(edit, 2).numbering, 1);
    QVERIFY(edit.document()->isUndoAvailable());
    edit.undo();
    QCOMPARE(rtf::write(edit.document()), before);
    QVERIFY(!edit.document()->isUndoAvailable());
    // valuesAt has left just a caret in the third paragraph, so everything is selected again
    // before the next writes.
    edit.selectAll();
    p.setLeftIndent(5);
    p.setFirstIndent(7);
    edit.undo();
    // The undo takes back the first indent, the later of the two writes, and leaves the left
    // indent at 5.
    QCOMPARE(valuesAt(edit, 1).left, 5);
    QCOMPARE(valuesAt(edit, 1).first, 0);
    // A group: each write is a change of its own, and one undo takes all
    // of them back.
    edit.undo();
    edit.selectAll();
    // Counts the changes to the document as they are reported. One edit block around the three
    // writes would show up as a single change, while the group must give three.
    QSignalSpy changes(edit.document(), &QTextDocument::contentsChange);
    {
        // The group lasts as long as this object, so the undo below has to come after the closing
        // brace.
        const ParagraphAttributes::UndoGroup group(p);
        p.setLeftIndent(5);
        p.setAlignment(2);
        p.setSpaceBefore(4);
    }
    QCOMPARE(changes.count(), 3);
    QCOMPARE(valuesAt(edit, 1), (Values{0, 5, 0, 2, 0, 4, 0, 0, 0}));
    edit.undo();
    QCOMPARE(rtf::write(edit.document()), before);
    QVERIFY(!edit.document()->isUndoAvailable());
    // After the group, writes are steps of their own again.
    edit.selectAll();
    p.setLeftIndent(5);
    p.setAlignment(2);
    edit.undo();
    // The undo takes the alignment alone. Had the group stayed open past its block, the left
    // indent would be gone as well.
    QCOMPARE(valuesAt(edit, 1).left, 5);
}

void TestParagraph::bulletsJoinOneList() {
    richedit::RichEdit edit;
    rtf::read(page({"", "", "", ""}), edit.document());
    select(edit, 0, 3);
    ParagraphAttributes(&edit).setNumbering(1);
    const QTextList* list = edit.document()->findBlockByNumber(0).textList();
    QVERIFY(list);
    // The selection ends at the start of paragraph 3, so paragraphs 0 to 2 share one list and the
    // last stays plain.
    QCOMPARE(list->count(), 3);
    QVERIFY(!edit.document()->findBlockByNumber(3).textList());
    // The next paragraph joins the list above it.
    select(edit, 3);
    ParagraphAttributes(&edit).setNumbering(1);
    // Compares the list objects themselves: two separate bullet lists would look alike on the page
    // but fail here.
    QCOMPARE(edit.document()->findBlockByNumber(3).textList(),
             edit.document()->findBlockByNumber(0).textList());
    // Taking the middle one out leaves the others in.
    select(edit, 1);
    ParagraphAttributes(&edit).setNumbering(0);
    QVERIFY(!edit.document()->findBlockByNumber(1).textList());
    QCOMPARE(valuesAt(edit, 0).numbering, 1);
    QCOMPARE(valuesAt(edit, 2).numbering, 1);
    // Leaving the list also takes away the left indent of 10 that numbering had brought.
    QCOMPARE(valuesAt(edit, 1).left, 0);
}

void TestParagraph::readOnlyEditorIsNotChanged() {
    richedit::RichEdit edit;
    rtf::read(page({"\\qc"}), edit.document());
    // Clears the flag after the page is filled, so that it can show whether the writes below
    // touched the document.
    edit.document()->setModified(false);
    edit.setReadOnly(true);
    select(edit, 0);
    ParagraphAttributes p(&edit);
    p.setAlignment(0);
    p.setNumbering(1);
    p.setLeftIndent(20);
    QVERIFY(!edit.document()->isModified());
    // Reading still works in a read-only editor and gives the centring from the file.
    QCOMPARE(p.alignment(), 2);
}

void TestParagraph::outOfRangeValues() {
    richedit::RichEdit edit;
    rtf::read(page({"\\qc"}), edit.document());
    edit.document()->setModified(false);
    select(edit, 0);
    ParagraphAttributes p(&edit);
    // Alignments run from 0 to 3. A value outside is ignored, not moved to the nearest one: the
    // paragraph stays centred and the document unmodified.
    p.setAlignment(4);
    p.setAlignment(-1);
    QVERIFY(!edit.document()->isModified());
    QCOMPARE(p.alignment(), 2);
    // The largest spacing a box offers is kept to what a page can hold and
    // reads back the same after a save.
    p.setSpaceBefore(2147483647);
    p.setSpaceAfter(-5);
    // Spacing, unlike alignment, is brought into range: the top is 3168 points, 63360 twips, and a
    // negative value becomes 0. The largest int times 20 would not fit an int, so the limit has to
    // come before the conversion.
    QCOMPARE(p.spaceBefore(), 3168);
    QCOMPARE(p.spaceAfter(), 0);
    richedit::RichEdit fresh;
    roundTrip(edit, fresh);
    QCOMPARE(valuesAt(fresh, 0).before, 3168);
}

SK_TEST_MAIN(TestParagraph)
#include "test_paragraph.moc"
