// The page information's counts: words by the rules of Turkish text,
// characters with and without blanks, paragraphs; the selection against
// the whole page; and the stepped count of a long page.

#include "editor/pagecount.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using editor::TextCount;

namespace {

// The four arguments share one type, so the compiler does not notice a swapped pair; the order is
// words, characters, characters without blanks, paragraphs.
TextCount counts(qint64 words, qint64 characters, qint64 withoutBlanks, qint64 paragraphs) {
    TextCount c;
    c.words = words;
    c.characters = characters;
    c.charactersWithoutBlanks = withoutBlanks;
    c.paragraphs = paragraphs;
    return c;
}

// Spells out the four numbers for a failure message, since QVERIFY2 on a comparison would not show
// them by itself.
QString shown(const TextCount& c) {
    return QStringLiteral("%1 words, %2 characters, %3 without blanks, %4 paragraphs")
        .arg(c.words)
        .arg(c.characters)
        .arg(c.charactersWithoutBlanks)
        .arg(c.paragraphs);
}

} // namespace

class TestPageCount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows pin one rule at a time. Line ends and the picture placeholder count as no character; a
    // paragraph counts once it holds something other than blanks.
    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextCount>("expected");
        const auto row = [](const char* name, const char* text, TextCount expected) {
            QTest::newRow(name) << QString::fromUtf8(text) << expected;
        };
        row("empty", "", counts(0, 0, 0, 0));
        row("blanks only", "  \t ", counts(0, 4, 0, 0));
        row("one word", "Merhaba", counts(1, 7, 7, 1));
        row("Turkish letters", "Işık ğüşöç İĞÜŞÖÇ", counts(3, 17, 15, 1));
        // An apostrophe between letters joins them, so "İstanbul'da" is one word. At the end of a
        // word it adds a character and no word.
        row("apostrophe suffix", "İstanbul'da yaşıyorum", counts(2, 21, 20, 1));
        row("typographic apostrophe", "Ankara’ya 3’te vardık", counts(3, 21, 19, 1));
        row("hyphenated word", "e-posta adresi", counts(2, 14, 13, 1));
        row("digits are words", "1923 yılında 29 Ekim", counts(4, 20, 17, 1));
        // Comma and dot join when digits stand on both sides: "3,5" and "1.000.000" are one word
        // each. Between letters they separate, as the row "bir,iki.üç;dört" with its four words
        // shows.
        row("decimal comma and thousands", "3,5 kg ve 1.000.000 TL", counts(5, 22, 18, 1));
        row("punctuation is no word", "Evet ! — ... ( ) ?", counts(1, 18, 12, 1));
        row("punctuation ends words", "bir,iki.üç;dört", counts(4, 15, 15, 1));
        row("quotes around words", "\"Kitap\" dedi: «oku»", counts(3, 19, 17, 1));
        row("apostrophe at the end", "öğrencilerin' ", counts(1, 14, 13, 1));
        row("hyphen between blanks", "bir - iki", counts(2, 9, 7, 1));
        // The combining mark counts as a character of its own but does not break the word.
        row("combining dot", "i\u0307yi", counts(1, 4, 4, 1));
        // Characters are code points, not UTF-16 units: the first letter takes two units, yet the
        // total is 6 and not 7.
        row("letter outside the BMP", "\U0001D400bc de", counts(2, 6, 5, 1));
        row("emoji is no word", "Günaydın 😀", counts(1, 10, 9, 1));
        // The empty line and the line of two blanks are no paragraphs, which leaves 3, but those
        // two blanks still count among the 17 characters.
        row("paragraphs", "Bir.\nİki üç.\n\n  \nDört", counts(4, 17, 14, 3));
        row("windows line ends", "a b\r\nc\r\n", counts(3, 4, 3, 2));
        row("paragraph separators", "Bir\u2029iki\u2029", counts(2, 6, 6, 2));
        // U+2028 separates the words without starting a paragraph, and is not counted as a
        // character.
        row("line break inside a paragraph", "bir\u2028iki", counts(2, 6, 6, 1));
        row("pictures are neither words nor characters", "resim \uFFFC sonu", counts(2, 11, 9, 1));
        // The one case where a paragraph counts although it has no characters.
        row("picture alone is a paragraph", "\uFFFC", counts(0, 0, 0, 1));
        row("tabs and no-break spaces are blanks", "a\tb\u00A0c", counts(3, 5, 3, 1));
    }
    void texts() {
        QFETCH(QString, text);
        QFETCH(TextCount, expected);
        const TextCount got = editor::countText(text);
        QVERIFY2(got == expected, qPrintable(shown(got) + " != " + shown(expected)));
    }

    // A document counts paragraph by paragraph as its text counts; a
    // selection counts only what it holds.
    void selectionAgainstDocument() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Birinci paragraf İzmir'de.\n\nİkinci: 2 sözcük "
                                             "daha.\nSon"));
        // A new cursor has no selection, so this call takes the whole-document branch.
        QTextCursor cursor(&document);
        QVERIFY(editor::countSelectionOrDocument(cursor) ==
                editor::countText(document.toPlainText()));
        QCOMPARE(editor::countDocument(&document).words, 8);
        QCOMPARE(editor::countDocument(&document).paragraphs, 3);
        // "İzmir'de." and the empty paragraph and "İkinci:" selected.
        cursor.setPosition(17);
        // Position 17 is the "İ" of "İzmir'de." and 37 lies just after the digit 2. The two pieces
        // have 9 characters each, 18 together with one blank; the words are "İzmir'de", "İkinci"
        // and "2", and the empty paragraph between them is not counted.
        cursor.setPosition(37, QTextCursor::KeepAnchor);
        QCOMPARE(cursor.selectedText(), QStringLiteral("İzmir'de.\u2029\u2029İkinci: 2"));
        const TextCount selected = editor::countSelectionOrDocument(cursor);
        QVERIFY2(selected == counts(3, 18, 17, 2), qPrintable(shown(selected)));
    }

    // The stepped count gives what the one-go count gives, in more than one
    // step for a long page, and a new start drops the count under way.
    void steppedCountOfALongPage() {
        QTextDocument document;
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("Satır %1: İstanbul'da bir gün, 3,5 saat.\n").arg(i);
        document.setPlainText(text);
        const TextCount whole = editor::countDocument(&document);
        // Seven words a line: "Satır", the number, "İstanbul'da", "bir", "gün", "3,5" and "saat".
        // The text ends with a line break, so the document has an empty last block that must not
        // raise the paragraph count.
        QCOMPARE(whole.words, 20000 * 7);
        QCOMPARE(whole.paragraphs, 20000);

        editor::StepCounter counter;
        QSignalSpy finished(&counter, &editor::StepCounter::finished);
        counter.start(&document);
        // start() returns with the count still under way and nothing reported; the result comes
        // once the event loop runs.
        QVERIFY(counter.running());
        QVERIFY(finished.isEmpty());
        // Restarted before the event loop has run. Had the first count gone on beside the second,
        // the spy would hold two results by the end of the test.
        counter.start(&document);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.first().first().value<TextCount>() == whole);
        QVERIFY(!counter.running());

        // A document that goes away ends the count without a result.
        auto* gone = new QTextDocument;
        gone->setPlainText(text);
        counter.start(gone);
        // Deleted while its count is running, before control returns to the event loop.
        delete gone;
        // Runs the event loop, giving a step left over from the deleted document the chance to
        // show itself. The spy must still hold just the earlier result.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!counter.running());
    }
};

SK_TEST_MAIN(TestPageCount)
#include "test_pagecount.moc"
