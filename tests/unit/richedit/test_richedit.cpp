// The editor component's own operations: caret line and column as laid out,
// selection types, undo types beside Qt's undo stack, and the character
// attributes of the selection and of the word at the caret.

#include "richedit/richedit.h"
#include "rtf/rtf.h"
#include "testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextLayout>

using richedit::RichEdit;

namespace {

// The line and column of a position by walking every paragraph of the
// laid-out document: what the editor must answer, the slow way.
std::pair<int, int> walkedPosition(QTextDocument* document, int position) {
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    int line = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (position >= block.position() && position < block.position() + block.length()) {
            const QTextLine l = layout->lineForTextPosition(position - block.position());
            return {line + l.lineNumber(), position - block.position() - l.textStart()};
        }
        line += layout->lineCount();
    }
    return {-1, -1};
}

struct Editor {
    RichEdit edit;
    Editor() {
        edit.resize(300, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
    }
    void setCaret(int position, int anchor = -1) {
        QTextCursor c = edit.textCursor();
        c.setPosition(anchor < 0 ? position : anchor);
        if (anchor >= 0)
            c.setPosition(position, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
    }
};

} // namespace

class TestRichEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The cheap count agrees with a walk of the whole layout through edits,
    // format changes that rewrap, and width changes.
    void caretLineAgreesWithTheLayout() {
        Editor e;
        QTextCursor c(e.edit.document());
        for (int i = 0; i < 60; ++i)
            c.insertText(QString(QStringLiteral("söz ")).repeated(i % 17) + "\n");
        // Seeded afresh each run for a wider spread; a failure prints the
        // seed, and SK_SEED=<seed> runs that sequence again.
        const quint32 seed = qEnvironmentVariableIsSet("SK_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("SK_SEED"))
                                 : QRandomGenerator::global()->generate();
        QRandomGenerator generator(seed);
        auto* random = &generator;
        const auto check = [&](const char* step) {
            for (int k = 0; k < 20; ++k) {
                const int pos = random->bounded(e.edit.document()->characterCount());
                e.setCaret(pos);
                const auto caret = e.edit.caretPos();
                const auto walked = walkedPosition(e.edit.document(), pos);
                QVERIFY2(caret.line == walked.first && caret.column == walked.second,
                         qPrintable(QStringLiteral("seed %7, %1 at %2: %3,%4 vs %5,%6")
                                        .arg(step)
                                        .arg(pos)
                                        .arg(caret.line)
                                        .arg(caret.column)
                                        .arg(walked.first)
                                        .arg(walked.second)
                                        .arg(seed)));
            }
        };
        check("start");
        for (int round = 0; round < 40; ++round) {
            QTextCursor edit(e.edit.document());
            const int n = e.edit.document()->characterCount() - 1;
            edit.setPosition(random->bounded(n + 1));
            switch (round % 5) {
            case 0:
                edit.insertText(QString(QStringLiteral("yeni kelime ")).repeated(round));
                break;
            case 1:
                edit.setPosition(qMin(n, edit.position() + random->bounded(300)),
                                 QTextCursor::KeepAnchor);
                edit.removeSelectedText();
                break;
            case 2: {
                edit.setPosition(qMin(n, edit.position() + random->bounded(400)),
                                 QTextCursor::KeepAnchor);
                QTextCharFormat big;
                big.setFontPointSize(8 + random->bounded(30));
                edit.mergeCharFormat(big);
                break;
            }
            case 3:
                edit.insertText(QStringLiteral("a\nb\nc"));
                break;
            case 4:
                e.edit.resize(150 + random->bounded(400), 200);
                break;
            }
            check(QByteArray::number(round).constData());
        }
    }

    void caretColumnOnAWrappedParagraph() {
        Editor e;
        e.edit.setPlainText(QString(QStringLiteral("kelime ")).repeated(100));
        const QTextLayout* layout = e.edit.document()->firstBlock().layout();
        e.setCaret(0);
        QCOMPARE(e.edit.caretPos().line, 0);
        QVERIFY(layout->lineCount() > 3);
        const QTextLine third = layout->lineAt(2);
        e.setCaret(third.textStart() + 2);
        QCOMPARE(e.edit.caretPos().line, 2);
        QCOMPARE(e.edit.caretPos().column, 2);
        // A selection reports its start.
        e.setCaret(0, third.textStart() + 2);
        QCOMPARE(e.edit.caretPos().line, 0);
    }

    void selectionTypes_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("type");
        // Text "ab", picture, "c", picture, picture, "d".
        QTest::newRow("empty") << 1 << 1 << 0;
        QTest::newRow("one character") << 0 << 1 << 1;
        QTest::newRow("two characters") << 0 << 2 << 5;
        QTest::newRow("one picture") << 2 << 3 << 2;
        QTest::newRow("picture backwards") << 3 << 2 << 2;
        QTest::newRow("character and picture") << 1 << 3 << 3;
        QTest::newRow("two pictures") << 4 << 6 << 10;
        QTest::newRow("everything") << 0 << 7 << 15;
        QTest::newRow("paragraph end") << 7 << 9 << 5;
    }

    void selectionTypes() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, type);
        Editor e;
        QTextCursor c(e.edit.document());
        const QTextImageFormat picture =
            rtf::makePicture(e.edit.document(), testsupport::pngBytes(QSize(4, 4), Qt::blue));
        c.insertText(QStringLiteral("ab"));
        c.insertImage(picture);
        c.insertText(QStringLiteral("c"));
        c.insertImage(picture);
        c.insertImage(picture);
        c.insertText(QStringLiteral("d\ne"));
        e.setCaret(to, from);
        QCOMPARE(e.edit.selectionType(), type);
        QCOMPARE(e.edit.selLength(), qAbs(to - from));
    }

    // Word attributes write to the whole word at the caret; with no word
    // there, to what is typed next. Sizes read cut to whole points.
    void wordAttributes() {
        Editor e;
        e.edit.setPlainText(QStringLiteral("bir iki  üç"));
        e.setCaret(5);
        e.edit.wordAttributes().setStyle(richedit::StyleItalic);
        QTextCursor c(e.edit.document());
        for (int i = 0; i < 11; ++i) {
            c.setPosition(i + 1);
            QCOMPARE(c.charFormat().fontItalic(), i >= 4 && i <= 6);
        }
        e.setCaret(8); // between the two blanks
        e.edit.wordAttributes().setSize(17);
        QTest::keyClicks(&e.edit, "x");
        c.setPosition(9);
        QCOMPARE(c.charFormat().fontPointSize(), 17.0);
        c.setPosition(8);
        QVERIFY(c.charFormat().fontPointSize() != 17.0);

        e.setCaret(1, 0);
        QTextCharFormat odd;
        odd.setFontPointSize(12.75);
        e.edit.textCursor().mergeCharFormat(odd);
        QCOMPARE(e.edit.selAttributes().size(), 12);
        e.edit.selAttributes().setName(QStringLiteral("Ad") + QString(40, QLatin1Char('x')));
        QCOMPARE(e.edit.selAttributes().name().size(), 31);
        e.edit.selAttributes().setColor(QColor(1, 2, 3));
        QCOMPARE(e.edit.selAttributes().color(), QColor(1, 2, 3));
        e.setCaret(5);
        QCOMPARE(e.edit.wordAttributes().color(), QColor(Qt::black));
    }

    // The undo types follow their steps through undo and redo, and are
    // forgotten with the history.
    void undoTypes() {
        Editor e;
        e.edit.setFocus();
        QCOMPARE(e.edit.undoType(), 0);
        QTest::keyClicks(&e.edit, "abc");
        QCOMPARE(e.edit.undoType(), int(richedit::UndoTyping));
        QTest::keyClick(&e.edit, Qt::Key_Backspace);
        QCOMPARE(e.edit.undoType(), int(richedit::UndoDelete));
        e.edit.selectAll();
        e.edit.cut();
        QCOMPARE(e.edit.undoType(), int(richedit::UndoCut));
        e.edit.paste();
        QCOMPARE(e.edit.undoType(), int(richedit::UndoPaste));
        e.edit.undo();
        QCOMPARE(e.edit.undoType(), int(richedit::UndoCut));
        QCOMPARE(e.edit.redoType(), int(richedit::UndoPaste));
        e.edit.undo();
        e.edit.undo();
        QCOMPARE(e.edit.undoType(), int(richedit::UndoTyping));
        QCOMPARE(e.edit.redoType(), int(richedit::UndoDelete));
        e.edit.redo();
        QCOMPARE(e.edit.redoType(), int(richedit::UndoCut));
        QCOMPARE(e.edit.toPlainText(), QStringLiteral("ab"));
        e.edit.document()->clearUndoRedoStacks();
        QCOMPARE(e.edit.undoType(), 0);
        QCOMPARE(e.edit.redoType(), 0);
        QVERIFY(!e.edit.canUndo());
        QTest::keyClicks(&e.edit, "z");
        QCOMPARE(e.edit.undoType(), int(richedit::UndoTyping));
        QCOMPARE(e.edit.redoType(), 0);
        // Read-only: no undo.
        e.edit.setReadOnly(true);
        e.edit.undo();
        QCOMPARE(e.edit.toPlainText(), QStringLiteral("abz"));
    }

    // A document built off screen and swapped in works as the first one did:
    // undo and its types, the caret's line, the typing format of the page's
    // first character, the editor's notifications; the old one is gone.
    void shownDocumentReplacesTheOld() {
        Editor e;
        e.edit.setFocus();
        e.edit.setFont(QFont(QStringLiteral("Arial"), 11));
        QTest::keyClicks(&e.edit, "eski");
        // The old caret types bold.
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        e.edit.mergeCurrentCharFormat(bold);
        QPointer<QTextDocument> old = e.edit.document();
        QTextDocument* page = e.edit.createDocument();
        QCOMPARE(page->defaultFont(), old->defaultFont());
        rtf::read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\i yeni\\i0  "
                  "sayfa\\par ikinci\\par}",
                  page);
        int contentSignals = 0;
        int replaced = 0;
        connect(&e.edit, &RichEdit::contentChange, this, [&] { ++contentSignals; });
        connect(&e.edit, &RichEdit::documentReplaced, this, [&] { ++replaced; });
        e.edit.showDocument(page);
        QVERIFY(old.isNull());
        QCOMPARE(e.edit.document(), page);
        QCOMPARE(replaced, 1);
        QVERIFY(contentSignals > 0);
        QCOMPARE(e.edit.textCursor().position(), 0);
        QVERIFY(!e.edit.canUndo());
        QCOMPARE(e.edit.undoType(), 0);
        // Typing at the start takes the first character's format.
        QTest::keyClicks(&e.edit, "x");
        const QTextCharFormat typed =
            e.edit.document()->firstBlock().begin().fragment().charFormat();
        QVERIFY(typed.fontItalic());
        QCOMPARE(typed.fontWeight(), int(QFont::Normal));
        QCOMPARE(e.edit.undoType(), int(richedit::UndoTyping));
        QTest::keyClick(&e.edit, Qt::Key_Backspace);
        QCOMPARE(e.edit.undoType(), int(richedit::UndoDelete));
        e.edit.undo();
        QCOMPARE(e.edit.redoType(), int(richedit::UndoDelete));
        QCOMPARE(e.edit.toPlainText(), QStringLiteral("xyeni sayfa\nikinci\n"));
        // The line counter follows the new document.
        e.setCaret(e.edit.document()->findBlockByNumber(1).position() + 2);
        QCOMPARE(e.edit.caretPos().line, 1);
        QCOMPARE(e.edit.caretPos().column, 2);
        // And one more swap from a document of the editor's own.
        QPointer<QTextDocument> second = e.edit.document();
        e.edit.showDocument(e.edit.createDocument());
        QVERIFY(second.isNull());
        QCOMPARE(e.edit.toPlainText(), QString());
    }
};

SK_TEST_MAIN(TestRichEdit)
#include "test_richedit.moc"
