// The search engine: Turkish case folding, whole words of every script,
// both directions, hits across paragraphs, and replacing all hits as one
// step with one notification of each kind.
#include "testsupport.h"

#include "richedit/finder.h"
#include "richedit/richedit.h"

#include <QTextBlock>
#include <QTextDocument>

using richedit::FindOptions;

namespace {

// Three bools in a row are easy to swap at a call: opts(true, true, false) goes down, takes whole
// words and ignores case.
FindOptions opts(bool down, bool wholeWord, bool matchCase) {
    FindOptions o;
    o.down = down;
    o.wholeWord = wholeWord;
    o.matchCase = matchCase;
    return o;
}

// Every hit of the text in the page, going down from the start.
QStringList hitsIn(const QString& page, const QString& text, const FindOptions& o) {
    QTextDocument doc;
    doc.setPlainText(page);
    QStringList hits;
    QTextCursor from(&doc);
    // A downward search starts with the caret at 0, an upward one at the end of the page, so
    // either way the whole page lies ahead.
    if (!o.down)
        from.movePosition(QTextCursor::End);
    // The cap turns a search that keeps returning the same hit into a failed comparison instead of
    // a hang. No page given to this helper has anywhere near 100 hits.
    for (int guard = 0; guard < 100; ++guard) {
        const QTextCursor hit = richedit::findText(&doc, text, from, o);
        if (hit.isNull())
            break;
        // Written as start:text. The text comes from the page, not from the search, so a row shows
        // which spelling was matched. Starts count UTF-16 units.
        hits << QStringLiteral("%1:%2").arg(hit.selectionStart()).arg(hit.selectedText());
        // The hit, still selected, is the next starting point. This relies on findText going on
        // from the far side of a selection: after its end going down, before its start going up.
        from = hit;
    }
    return hits;
}

} // namespace

class TestFinder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folding_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("hits");
        const QStringList none;
        QTest::newRow("i finds İ") << "İstanbul"
                                   << "istanbul" << false << QStringList{"0:İstanbul"};
        QTest::newRow("İ finds i") << "istanbul"
                                   << "İSTANBUL" << false << QStringList{"0:istanbul"};
        QTest::newRow("ı finds I") << "ISPARTA"
                                   << "ısparta" << false << QStringList{"0:ISPARTA"};
        QTest::newRow("I finds ı") << "ılık"
                                   << "ILIK" << false << QStringList{"0:ılık"};
        QTest::newRow("i misses I") << "ISPARTA"
                                    << "isparta" << false << none;
        QTest::newRow("I misses i") << "istanbul"
                                    << "ISTANBUL" << false << none;
        QTest::newRow("ı misses İ") << "İzmir"
                                    << "ızmir" << false << none;
        // Page and text differ in case in both directions: Ş is searched as ş, while ö is searched
        // as Ö. The hit covers the entire page, spaces included.
        QTest::newRow("Ş ğ ü ö ç")
            << "ŞEKER GÜLÜŞ Çöp ağaç"
            << "şeker gülüş çÖP AĞAÇ" << false << QStringList{"0:ŞEKER GÜLÜŞ Çöp ağaç"};
        QTest::newRow("Turkish letters, one word") << "ŞEKER ve ağaç"
                                                   << "şeker" << false << QStringList{"0:ŞEKER"};
        QTest::newRow("ğ finds Ğ") << "DAĞ dağ"
                                   << "dağ" << false << QStringList{"0:DAĞ", "4:dağ"};
        QTest::newRow("match case keeps İ apart") << "İzmir izmir"
                                                  << "izmir" << true << QStringList{"6:izmir"};
        QTest::newRow("match case, dotless") << "ılık ILIK"
                                             << "ILIK" << true << QStringList{"5:ILIK"};
        QTest::newRow("other scripts fold")
            << "ΣΟΦΙΑ σοφια Straße"
            << "σοφια" << false << QStringList{"0:ΣΟΦΙΑ", "6:σοφια"};
        // These letters take two UTF-16 units apiece. Folding unit by unit would leave the
        // surrogates as they are and miss the capital, so the fold has to work on whole code
        // points.
        QTest::newRow("outside the BMP") << "𐐀𐐨 x"
                                         << "𐐨𐐨" << false << QStringList{"0:𐐀𐐨"};
    }
    // Whatever the process's locale: these run under tr_TR and C alike.
    void folding() {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(QStringList, hits);
        QCOMPARE(hitsIn(page, text, opts(true, false, matchCase)), hits);
        // The second run must give the same hits with C as the default locale, so the folding may
        // not lean on QLocale's default. Turkish is set afterwards for whatever runs next.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(hitsIn(page, text, opts(true, false, matchCase)), hits);
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void wholeWord_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hits");
        // "kitaplık" fills 6 to 14 and is passed over because a letter follows the match; the next
        // free-standing word starts at 15.
        QTest::newRow("inside a word") << "kitap kitaplık kitap"
                                       << "kitap" << QStringList{"0:kitap", "15:kitap"};
        QTest::newRow("Turkish letter after") << "kitapçı kitap"
                                              << "kitap" << QStringList{"8:kitap"};
        QTest::newRow("Turkish letter before") << "ükitap kitap"
                                               << "kitap" << QStringList{"7:kitap"};
        // The "a" at 0 has a digit after it and the one at 6 a digit before it, which leaves the
        // one at 3.
        QTest::newRow("digits are word") << "a1 a 1a"
                                         << "a" << QStringList{"3:a"};
        QTest::newRow("apostrophe ends a word") << "Ankara'da Ankara"
                                                << "ankara" << QStringList{"0:Ankara", "10:Ankara"};
        // A paragraph end takes one position, so the second paragraph starts at 6. It bounds a
        // word just as the bracket and the full stop do; "sözcük" at 11 goes on with a letter and
        // is missed.
        QTest::newRow("punctuation and paragraph ends") << "(söz)\nsöz.\nsözcük"
                                                        << "söz" << QStringList{"1:söz", "6:söz"};
        // The first "ai" is followed by U+0307, which changes the i it stands on. Ending the word
        // before the mark would report a hit at 0.
        QTest::newRow("combining mark belongs to the word")
            << QString::fromUtf8("ai\u0307 ai") << "ai" << QStringList{"4:ai"};
        QTest::newRow("other scripts") << "мир миры мир"
                                       << "мир" << QStringList{"0:мир", "9:мир"};
    }
    void wholeWord() {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(QStringList, hits);
        QCOMPARE(hitsIn(page, text, opts(true, true, false)), hits);
    }

    void directions() {
        QTextDocument doc;
        doc.setPlainText("bir iki bir\nüç bir");
        QTextCursor sel(&doc);
        sel.setPosition(4);
        sel.setPosition(7, QTextCursor::KeepAnchor); // "iki" selected
        // Going down starts at the selection's end, 7, and meets the hit at 8. Going up must end
        // by the selection's start, 4, which leaves the hit at 0.
        const QTextCursor down = richedit::findText(&doc, "bir", sel, opts(true, false, false));
        QCOMPARE(down.selectionStart(), 8);
        const QTextCursor up = richedit::findText(&doc, "bir", sel, opts(false, false, false));
        QCOMPARE(up.selectionStart(), 0);
        // Up from inside a hit: the hit must end before the selection.
        sel.setPosition(10);
        // Position 10 lies inside the hit from 8 to 11. That hit ends past the caret, so the
        // search goes on to the one at 0.
        QCOMPARE(richedit::findText(&doc, "bir", sel, opts(false, false, false)).selectionStart(),
                 0);
        QCOMPARE(hitsIn(doc.toPlainText(), "bir", opts(false, false, false)),
                 (QStringList{"15:bir", "8:bir", "0:bir"}));
        QVERIFY(richedit::findText(&doc, "dört", sel, opts(true, false, false)).isNull());
        // An empty search text gives a null cursor rather than a hit of no length, which a loop
        // like the one in hitsIn could never get past.
        QVERIFY(richedit::findText(&doc, QString(), sel, opts(true, false, false)).isNull());
    }

    // A selected text that spans paragraphs holds paragraph separators and
    // is found as it stands.
    void acrossParagraphs() {
        QTextDocument doc;
        doc.setPlainText("bir iki\nüç dört\nbeş iki\nÜÇ");
        QTextCursor sel(&doc);
        sel.setPosition(4);
        sel.setPosition(10, QTextCursor::KeepAnchor);
        const QString text = sel.selectedText();
        // QTextCursor::selectedText puts U+2029 where toPlainText puts a newline, so a search text
        // taken from a selection carries that character.
        QCOMPARE(text, QString("iki") + QChar(0x2029) + "üç");
        QTextCursor from(&doc);
        QTextCursor hit = richedit::findText(&doc, text, from, opts(true, false, false));
        QCOMPARE(hit.selectionStart(), 4);
        hit = richedit::findText(&doc, text, hit, opts(true, false, false));
        // The second pair is "iki" at 20 and "ÜÇ" from 24 to 26: case is folded on both sides of
        // the paragraph separator.
        QCOMPARE(hit.selectionStart(), 20);
        QCOMPARE(hit.selectionEnd(), 26);
        QVERIFY(richedit::isHit(hit, text, opts(true, true, false)));
    }

    void isHit() {
        QTextDocument doc;
        doc.setPlainText("İstanbul'da istanbullu");
        QTextCursor sel(&doc);
        sel.setPosition(0);
        sel.setPosition(8, QTextCursor::KeepAnchor);
        // The selection runs from 0 to 8 and the apostrophe after it ends the word. With match
        // case on, İ and i differ and the same selection is refused.
        QVERIFY(richedit::isHit(sel, "istanbul", opts(true, true, false)));
        QVERIFY(!richedit::isHit(sel, "istanbul", opts(true, true, true)));
        sel.setPosition(12);
        sel.setPosition(20, QTextCursor::KeepAnchor);
        QVERIFY(richedit::isHit(sel, "istanbul", opts(true, false, false)));
        // Positions 12 to 20 hold "istanbul", but "lu" follows, so it is a hit as plain text and
        // not as a whole word.
        QVERIFY(!richedit::isHit(sel, "istanbul", opts(true, true, false)));
        QVERIFY(!richedit::isHit(QTextCursor(&doc), "istanbul", opts(true, false, false)));
    }

    void replaceAllIsOneStepWithOneNotification() {
        richedit::RichEdit edit;
        edit.setPlainText("kedi Kedi kediler KEDİ\nkedi");
        QTextCursor c = edit.textCursor();
        c.setPosition(5); // after the first "kedi"
        edit.setTextCursor(c);
        const QString before = edit.toPlainText();
        QSignalSpy text(&edit, &QTextEdit::textChanged);
        QSignalSpy selection(&edit, &QTextEdit::selectionChanged);
        QSignalSpy caret(&edit, &QTextEdit::cursorPositionChanged);
        // Replacing starts at the caret and does not wrap: the "kedi" at 0 stays, "kediler" is no
        // whole word, and the three others are changed.
        QCOMPARE(richedit::replaceAll(&edit, "kedi", "köpek", opts(true, true, false)), 3);
        QCOMPARE(edit.toPlainText(), QString("kedi köpek kediler köpek\nköpek"));
        QCOMPARE(text.count(), 1);
        QCOMPARE(selection.count(), 1);
        // The caret does move, from 5 to the end of the last replacement, but that is reported
        // through selectionChanged alone.
        QCOMPARE(caret.count(), 0);
        QCOMPARE(edit.textCursor().position(), edit.toPlainText().size());
        edit.undo();
        QCOMPARE(edit.toPlainText(), before);
        // One undo brings back the old text and leaves nothing more to undo, which proves that the
        // three replacements were a single step.
        QVERIFY(!edit.document()->isUndoAvailable());
    }

    void replaceAllUpAndReplacementsHoldingTheText() {
        richedit::RichEdit edit;
        edit.setPlainText("a a a a");
        QTextCursor c = edit.textCursor();
        c.setPosition(4); // before the third "a"
        edit.setTextCursor(c);
        // Going up from 4 takes the hits at 2 and 0. The new text holds the searched one, so text
        // just put in must not be searched again. The caret ends behind the last replacement, at
        // 2.
        QCOMPARE(richedit::replaceAll(&edit, "a", "aa", opts(false, false, false)), 2);
        QCOMPARE(edit.toPlainText(), QString("aa aa a a"));
        QCOMPARE(edit.textCursor().position(), 2);
        // A selected hit is replaced too.
        c.setPosition(6);
        c.setPosition(7, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
        // The selected "a" at 6 counts along with the one at 8. findText alone would start behind
        // the selection and miss it.
        QCOMPARE(richedit::replaceAll(&edit, "a", "b", opts(true, false, false)), 2);
        QCOMPARE(edit.toPlainText(), QString("aa aa b b"));
        QCOMPARE(richedit::replaceAll(&edit, "yok", "b", opts(true, false, false)), 0);
        edit.setReadOnly(true);
        edit.selectAll();
        QCOMPARE(richedit::replaceAll(&edit, "a", "b", opts(true, false, false)), 0);
        QCOMPARE(edit.toPlainText(), QString("aa aa b b"));
    }

    // The new text takes the format of the first character it replaces.
    void replacementKeepsTheFormat() {
        richedit::RichEdit edit;
        edit.setHtml("<p>x <b>kalın</b> <i>eğik</i> kalın</p>");
        edit.moveCursor(QTextCursor::Start);
        QCOMPARE(richedit::replaceAll(&edit, "kalın", "koyu", opts(true, false, false)), 2);
        QTextCursor probe(edit.document());
        // charFormat describes the character before the position, so 3 asks about the "k" of
        // "koyu" that now starts at 2.
        probe.setPosition(3);
        QVERIFY(probe.charFormat().fontWeight() == QFont::Bold);
        probe.setPosition(edit.toPlainText().size());
        QVERIFY(probe.charFormat().fontWeight() != QFont::Bold);
        const QTextCursor hit =
            richedit::findText(edit.document(), "eğik", QTextCursor(edit.document()), {});
        edit.setTextCursor(hit);
        richedit::replaceSelection(&edit, "düz");
        // After replaceSelection the caret stands behind the new text, so this reads the format of
        // its last letter.
        probe.setPosition(edit.textCursor().position());
        QVERIFY(probe.charFormat().fontItalic());
        QCOMPARE(edit.toPlainText(), QString("x koyu düz koyu"));
    }

    void longPageInPieces() {
        // Hits on both sides of the pieces the page is read in.
        QString page;
        for (int i = 0; i < 6000; ++i)
            page += QStringLiteral("satır %1 ılık\n").arg(i);
        QTextDocument doc;
        doc.setPlainText(page);
        int count = 0;
        QTextCursor from(&doc);
        QTextCursor last;
        while (true) {
            const QTextCursor hit = richedit::findText(&doc, "ILIK", from, opts(true, true, false));
            if (hit.isNull())
                break;
            ++count;
            // The loop has no cap and ends on a null cursor, so every hit has to carry the search
            // forward.
            last = from = hit;
        }
        QCOMPARE(count, 6000);
        // The last newline opens an empty paragraph numbered 5999 + 1, so the last hit is in the
        // one before it.
        QCOMPARE(last.block().blockNumber(), 5999);
        from.movePosition(QTextCursor::End);
        // This text stands in the first paragraph alone, so the search has to go up through the
        // whole page to position 0.
        const QTextCursor up =
            richedit::findText(&doc, "satır 0 ", from, opts(false, false, false));
        QCOMPARE(up.selectionStart(), 0);
    }
};

// The Q_OBJECT class is defined in a source file, so its generated moc code has to be included
// here.
SK_TEST_MAIN(TestFinder)
#include "test_finder.moc"
