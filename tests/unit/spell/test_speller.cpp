// The spelling rules without a window: which parts of a paragraph are
// words to check, Turkish case, and the Turkish dictionary's verdicts and
// suggestions with the program's rules on top.

#include "spell/speller.h"
#include "spell/turkishcase.h"
#include "spell/turkishendings.h"
#include "spell/wordscanner.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>

using spell::Speller;

namespace {

// Null where the dictionary can't be loaded, so each caller tests the pointer and skips before
// using it.
std::shared_ptr<Speller> turkish() {
    return Speller::load(QStringLiteral("tr_TR"));
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name: the first fills a table,
// the second runs once per row and reads its cells with QFETCH. Column names and types must
// therefore match in both, and locals such as spellers and word lists are built afresh for every
// row.
class TestSpeller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scannedWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        auto row = [](const char* tag, const char* text, QStringList words) {
            QTest::newRow(tag) << QString::fromUtf8(text) << words;
        };
        row("plain", "Bir kitap okudum.", {"Bir", "kitap", "okudum"});
        // The typographic apostrophe comes back as the plain one, so both spellings reach the
        // dictionary as the same word.
        row("apostrophe suffix", "İstanbul'da ve Ankara’ya", {"İstanbul'da", "ve", "Ankara'ya"});
        // A hyphen counts only between letters; the lone one at the end yields no empty word.
        row("hyphen joins", "alt-üst oldu -", {"alt-üst", "oldu"});
        // An address is passed over up to the next space, so neither "yol" nor "ornek" turns up as
        // a word of its own.
        row("web address", "bakın: https://örnek.com/yol ve www.ornek.org sonra",
            {"bakın", "ve", "sonra"});
        row("host name", "ornek.com.tr adresi", {"adresi"});
        row("e-mail", "yazın: ali@ornek.com lütfen", {"yazın", "lütfen"});
        // One digit rules out the whole word with its ending: "2024'te" does not leave "te"
        // behind.
        row("numbers and digits", "3,5 gün 2024'te abc123 x2", {"gün"});
        // Capitals of up to four letters are passed over here as abbreviations, while the eight of
        // KİTAPLAR are checked. The lower-case "ve" is just as short and stays.
        row("short capitals", "TBMM ve AB ile NATO KİTAPLAR", {"ve", "ile", "KİTAPLAR"});
        row("quotes and brackets", "\"kitapp\" (evde)", {"kitapp", "evde"});
        row("trailing apostrophe", "Ali' dedi", {"Ali", "dedi"});
        // The bytes are U+FFFC, the character that stands for an embedded object in text. The last
        // escape ends at "i" only because that is no hex digit; a following word starting with a
        // to f would be swallowed by it.
        row("object between words", "bir\xEF\xBF\xBCiki", {"bir", "iki"});
    }
    void scannedWords() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QStringList got;
        for (const spell::Word& w : spell::scanWords(text)) {
            got << w.text;
            // The range covers the word as written, typographic apostrophe
            // and all.
            QCOMPARE(text.mid(w.start, w.length).replace(u'’', u'\''), w.text);
        }
        // Compares order and count as well, so a word too many fails like a missing one.
        QCOMPARE(got, words);
    }

    void turkishCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("title");
        // Unicode's default lower case of "İ" is "i" plus a combining dot, which would not equal
        // the plain "istanbul" expected here.
        QTest::newRow("dotted") << "İstanbul"
                                << "istanbul"
                                << "İSTANBUL"
                                << "İstanbul";
        // Title case raises only the first letter of the whole text and lowers the rest, so the
        // second word keeps its small "ı".
        QTest::newRow("dotless") << "ILIK ırmak"
                                 << "ılık ırmak"
                                 << "ILIK IRMAK"
                                 << "Ilık ırmak";
        QTest::newRow("other letters") << "ŞÇĞÜÖ"
                                       << "şçğüö"
                                       << "ŞÇĞÜÖ"
                                       << "Şçğüö";
    }
    void turkishCase() {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QString, title);
        QCOMPARE(spell::turkishLower(text), lower);
        QCOMPARE(spell::turkishUpper(text), upper);
        QCOMPARE(spell::turkishTitle(text), title);
    }

    void turkishVerdicts_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("right");
        auto row = [](const char* word, bool right) {
            QTest::newRow(word) << QString::fromUtf8(word) << right;
        };
        row("kitaplarımızdakilerden", true);
        row("evdekilerle", true);
        row("İstanbul'da", true);
        row("Ankara'ya", true);
        row("gözlükçü", true);
        row("Kitap", true);
        // Right in capitals because "İ" is the capital of "i". "Istanbul" below is wrong for the
        // same reason: its "I" is the capital of "ı".
        row("İSTANBUL", true);
        row("İSTANBUL'DA", true);
        row("ILIK", true);
        row("kitapp", false);
        // The ending is fine; the small first letter of a name makes it wrong.
        row("istanbul'da", false);
        row("ankara'ya", false);
        row("Istanbul", false);
        // In "evdekilerle" the -ki follows the case ending -de; here it sits straight on the noun,
        // which the rules don't allow.
        row("kitapkilerden", false);
        row("evdekilerxyz", false);
    }
    void turkishVerdicts() {
        const auto speller = turkish();
        if (!speller)
            QSKIP("The Turkish dictionary (hunspell-tr) is not installed");
        QFETCH(QString, word);
        QFETCH(bool, right);
        QCOMPARE(speller->isCorrect(word), right);
    }

    void suggestionsHoldTheRightWord_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("doubled letter") << "kitapp"
                                        << "kitap";
        QTest::newRow("lower-case name") << "istanbul'da"
                                         << "İstanbul'da";
        QTest::newRow("capitals keep capitals") << "KİTAPP"
                                                << "KİTAP";
    }
    void suggestionsHoldTheRightWord() {
        const auto speller = turkish();
        if (!speller)
            QSKIP("The Turkish dictionary (hunspell-tr) is not installed");
        QFETCH(QString, word);
        QFETCH(QString, expected);
        const QStringList suggestions = speller->suggestions(word, 7);
        // The expected word may stand anywhere in the list; on failure the message shows what was
        // offered instead.
        QVERIFY2(suggestions.contains(expected), qPrintable(suggestions.join(u',')));
        QVERIFY(suggestions.size() <= 7);
        QVERIFY(!suggestions.contains(word));
    }

    void nameEndings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("right");
        auto row = [](const char* name, const char* ending, bool right) {
            // The tag joins name and ending, since the name alone repeats from row to row.
            QTest::addRow("%s'%s", name, ending)
                << QString::fromUtf8(name) << QString::fromUtf8(ending) << right;
        };
        // Voiceless last letter: t, not d.
        row("Sarmalkent", "te", true);
        row("Sarmalkent", "ten", true);
        row("Sarmalkent", "de", false);
        // The vowel follows the name's last one: "e" in Sarmalkent asks for "te", "a" in Tokat for
        // "ta".
        row("Sarmalkent", "ta", false);
        row("Tokat", "ta", true);
        row("Tokat", "a", true);
        row("Tokat", "ça", true);
        // A last vowel takes the buffer letters.
        row("Ankara", "ya", true);
        row("Ankara", "nın", true);
        // Two vowels would meet, hence "ya"; after the consonant of Tokat the bare "a" is right.
        row("Ankara", "a", false);
        row("Ankara", "ın", false);
        // Rounded vowels.
        row("Trabzon", "un", true);
        row("Trabzon", "ın", false);
        // The last vowel "ö" decides, not the "ı" before it, and "y" is voiced, so "de" and not
        // "te".
        row("Kadıköy", "de", true);
        row("Kadıköy", "ü", true);
        row("Kadıköy", "ı", false);
        row("İnönü", "yü", true);
        row("İnönü", "nün", true);
        // Dotted and dotless capitals, and endings in capitals.
        row("IRMAK", "TA", true);
        row("İZMİR", "DE", true);
        row("Sarmalkent", "TEN", true);
        // No vowel: an abbreviation, read letter by letter.
        row("TBMM", "de", false);
    }
    void nameEndings() {
        QFETCH(QString, name);
        QFETCH(QString, ending);
        QFETCH(bool, right);
        QCOMPARE(spell::isNameEnding(name, ending), right);
    }

    // The user's words take the endings of a dictionary word that ends
    // like them.
    void ownWordsTakeEndings_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("right");
        auto row = [](const char* word, bool right) {
            QTest::newRow(word) << QString::fromUtf8(word) << right;
        };
        // The first four words added in the test are the stems here: two names and two common
        // nouns. Names need their capital and an apostrophe before the ending, while nouns take
        // endings directly and may start with either case.
        row("Sarmalkent", true);
        row("Sarmalkent'te", true);
        row("Sarmalkent'ten", true);
        row("Sarmalkent'in", true);
        row("SARMALKENT'TE", true);
        row("Sarmalkent'ta", false);
        row("sarmalkent'te", false);
        row("Zumbara'ya", true);
        row("Zumbara'da", true);
        row("Zumbara'ye", false);
        row("önizleme", true);
        row("Önizleme", true);
        row("önizlemeler", true);
        row("önizlemede", true);
        // The last vowel "e" asks for "ler"; in "kıpırcık" the "ı" asks for "lar", so the wrong
        // pair is mirrored there.
        row("önizlemelar", false);
        row("kıpırcıklar", true);
        row("kıpırcıkler", false);
        // Never added, so having a list of own words must not make it right.
        row("kitapp", false);
    }
    void ownWordsTakeEndings() {
        const auto speller = turkish();
        if (!speller)
            QSKIP("The Turkish dictionary (hunspell-tr) is not installed");
        const std::unique_ptr<Speller> own = speller->ownWords();
        QVERIFY(own);
        const QStringList added = {"Sarmalkent", "Zumbara", "önizleme", "kıpırcık"};
        for (const QString& word : added) {
            // Not the dictionary's words: only the list makes them right.
            QVERIFY2(!speller->isCorrect(word), qPrintable(word));
            own->add(word);
        }
        QFETCH(QString, word);
        QFETCH(bool, right);
        // Either speller may accept the word, and a wrong one has to be refused by both.
        QCOMPARE(speller->isCorrect(word) || own->isCorrect(word), right);
        // The dictionary itself is left as it was.
        QVERIFY(!speller->isCorrect(QStringLiteral("Sarmalkent")));
    }

    void languagesTurkishFirst() {
        const QStringList codes = Speller::installedLanguages();
        if (!codes.contains(QStringLiteral("tr_TR")))
            QSKIP("The Turkish dictionary (hunspell-tr) is not installed");
        // The check above also ensures that the list isn't empty when first() is called.
        QCOMPARE(codes.first(), QStringLiteral("tr_TR"));
        QCOMPARE(Speller::languageName(QStringLiteral("tr_TR")), QStringLiteral("Türkçe (tr_TR)"));
    }

    void missingDictionary() {
        const QTemporaryDir empty;
        Speller::setDictionaryFoldersForTests({empty.path()});
        QVERIFY(Speller::installedLanguages().isEmpty());
        QVERIFY(!Speller::load(QStringLiteral("xx_XX")));
        // The folder setting outlives this test, so the temporary folder is taken out again before
        // the English dictionary is loaded below.
        Speller::setDictionaryFoldersForTests({});
    }

    void englishDictionaryLeavesTurkishLettersWrong() {
        const auto english = Speller::load(QStringLiteral("en_US"));
        if (!english)
            QSKIP("The English dictionary is not installed");
        // A known word first: without it, a speller that refuses everything would pass the next
        // check.
        QVERIFY(english->isCorrect(QStringLiteral("book")));
        QVERIFY(!english->isCorrect(QStringLiteral("kitaplarımızdakilerden")));
        // English case rules: "I" stays the English capital of "i".
        QVERIFY(english->isCorrect(QStringLiteral("INTERNATIONAL")));
    }
};

// The moc output is included after the class because Q_OBJECT is used in a source file, and the
// generated code needs the full definition.
SK_TEST_MAIN(TestSpeller)
#include "test_speller.moc"
