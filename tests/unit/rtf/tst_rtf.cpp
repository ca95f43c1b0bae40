// The RTF codec: what the reader makes of rich edit, WordPad, Word and
// LibreOffice files, what the writer gives, and that hostile input is safe.
#include "rtftest.h"

#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <cctype>

using rtftest::describe;
using rtftest::fixture;
using rtftest::textOf;

namespace {

// The format of the first character of `word` in the document.
QTextCharFormat formatOf(QTextDocument& doc, const QString& word) {
    // The first match in document order is used, ignoring case, so the word has to be distinctive
    // enough for the fixture. A word that is not found gives an empty format, which looks like
    // unformatted text; a caller that expects "not bold" must check that the word exists first.
    const QTextCursor found = doc.find(word);
    if (found.isNull())
        return {};
    QTextCursor c(&doc);
    // A cursor reports the format of the character before it, hence the step of one past the
    // start. For a match at 10 the cursor goes to 11 and reads character 10.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

QTextBlock blockWith(QTextDocument& doc, const QString& word) {
    // A missing word gives an invalid block, whose format holds only defaults and whose textList()
    // is null.
    return doc.find(word).block();
}

QList<QTextImageFormat> pictures(const QTextDocument& doc) {
    QList<QTextImageFormat> list;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    list.append(it.fragment().charFormat().toImageFormat());
    return list;
}

QImage resourceImage(const QTextDocument& doc, const QTextImageFormat& f) {
    // The resource may be stored as a decoded image or as encoded bytes; both end up as a QImage.
    // If neither works the result is a null image, which the callers notice by its size or
    // isNull().
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
    if (v.userType() == QMetaType::QImage)
        return v.value<QImage>();
    QImage image;
    image.loadFromData(v.toByteArray());
    return image;
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList fixtureNames() {
    return QDir(rtftest::fixtureDir())
        .entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
}

// The control word at `i` (after its backslash): its name, and `i` moved past
// its parameter and delimiter.
QByteArray controlWord(const QByteArray& rtf, qsizetype& i, long long* param = nullptr) {
    // Follows the RTF syntax for a word: letters, an optional minus and digits, then at most one
    // blank. With `i` at the b of "\bin3 }}}" the name is "bin", the parameter 3, and `i` stops at
    // the first brace, where the data begins.
    const qsizetype start = i;
    while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
        ++i;
    const QByteArray name = rtf.mid(start, i - start);
    // The start is taken before the minus sign so that "-5" is converted as a whole.
    const qsizetype digits = i;
    if (i < rtf.size() && rtf[i] == '-')
        ++i;
    while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])))
        ++i;
    // A word without digits, or a number too large for long long, gives 0. unmodelledGroups()
    // treats that as no binary data.
    if (param)
        *param = rtf.mid(digits, i - digits).toLongLong();
    // Only one blank belongs to the word; a second one would be text.
    if (i < rtf.size() && rtf[i] == ' ')
        ++i;
    return name;
}

// The destination groups of the page's text that the reader does not model,
// exactly as the input holds them: groups whose first word (after \*) is an
// optional destination or one of the destinations below, and which no other
// destination surrounds but those that carry the page's text.
QByteArrayList unmodelledGroups(const QByteArray& rtf) {
    // Groups inside these still belong to the page, so an unknown destination in a field result is
    // expected back while one in a font table is not.
    static const QByteArrayList textCarrying = {
        "rtf", "field", "fldrslt", "shppict", "shprslt", "shp", "result", "nesttableprops", "ud"};
    // The reader turns these into document content or leaves them out on purpose, so their bytes
    // are not expected to come out unchanged.
    static const QByteArrayList modelled = {
        "fonttbl",      "colortbl",          "pict",    "object",    "objdata",
        "objclass",     "fldinst",           "pn",      "pntext",    "pntxta",
        "pntxtb",       "listtext",          "upr",     "listtable", "nonshppict",
        "nonesttables", "listoverridetable", "shpinst", "fname"};
    // These count as destinations even without \*. Any other word needs the star, otherwise its
    // group is ordinary formatted text such as {\b x}.
    static const QByteArrayList destinations = {
        "info",    "stylesheet", "header",    "headerl",  "headerr",    "headerf", "footer",
        "footerl", "footerr",    "footerf",   "footnote", "annotation", "xe",      "tc",
        "txe",     "rxe",        "ftnsep",    "ftnsepc",  "ftncn",      "aftnsep", "aftnsepc",
        "aftncn",  "pnseclvl",   "bkmkstart", "bkmkend",  "template",   "do",      "private",
        "rsidtbl", "generator",  "userprops", "docvar",   "filetbl",    "revtbl"};
    struct Frame {
        // Offset of the opening brace, so the whole group can be cut out once its closing brace is
        // met.
        qsizetype start;
        bool pageLevel; // every group around it carries the page's text
        bool kept;      // an unmodelled destination
        // True while the group's content is page text. It stays true for groups that begin with
        // text or with a formatting word.
        bool transparent = true;
    };
    QByteArrayList found;
    std::vector<Frame> stack;
    for (qsizetype i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            // The outermost group counts as page level. Further in, one closed-off ancestor is
            // enough, because its false value is handed down through pageLevel: in {\*\foo b{c}d}
            // the inner {c} is not page level.
            const bool pageLevel =
                stack.empty() || (stack.back().pageLevel && stack.back().transparent);
            Frame frame{i, pageLevel, false};
            ++i;
            qsizetype j = i;
            bool star = false;
            // The star only announces an optional destination. Line ends and blanks may stand
            // between it and the word.
            if (rtf.mid(j, 2) == "\\*") {
                star = true;
                j += 2;
                while (j < rtf.size() && (rtf[j] == ' ' || rtf[j] == '\r' || rtf[j] == '\n'))
                    ++j;
            }
            // Only a word directly at the start makes a destination. {b\footnote c} begins with
            // text and stays an ordinary group.
            if (j < rtf.size() && rtf[j] == '\\' && j + 1 < rtf.size() &&
                std::isalpha(static_cast<unsigned char>(rtf[j + 1]))) {
                // The word is read through a copy of the index. `i` stays just behind the brace,
                // so the main loop reads the same word again and still handles a \bin there.
                qsizetype k = j + 1;
                const QByteArray name = controlWord(rtf, k);
                // The order of the three tests matters. \*\fldinst is starred but modelled, and
                // \*\nesttableprops is starred but can carry text, so both must be sorted out
                // before the star makes a group count as unmodelled.
                if (modelled.contains(name)) {
                    frame.transparent = false;
                } else if (textCarrying.contains(name)) {
                    frame.transparent = true;
                } else if (star || destinations.contains(name)) {
                    frame.transparent = false;
                    // An unmodelled group inside another one is not listed by itself, since its
                    // bytes are already part of the outer group.
                    frame.kept = pageLevel;
                }
            }
            stack.push_back(frame);
            continue;
        }
        if (c == '}') {
            // A closing brace too many is passed over, so damaged input cannot empty the stack
            // twice.
            if (!stack.empty()) {
                // Groups are recorded when they close. One that the input cuts short is never
                // listed, as there is no complete original to look for.
                if (stack.back().kept)
                    found.append(rtf.mid(stack.back().start, i + 1 - stack.back().start));
                stack.pop_back();
            }
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < rtf.size()) {
            ++i;
            if (std::isalpha(static_cast<unsigned char>(rtf[i]))) {
                long long n = 0;
                // Binary data may hold braces and backslashes, so it is jumped over uninterpreted.
                // The jump is cut to what is left: with 5 bytes remaining, \bin999 moves 5.
                if (controlWord(rtf, i, &n) == "bin" && n > 0)
                    i += std::min<long long>(n, rtf.size() - i);
            } else {
                // An escaped symbol is skipped together with its backslash, so \{ and \} do not
                // open or close a group.
                ++i;
            }
            continue;
        }
        ++i;
    }
    return found;
}

// Every RTF file the round trip is checked on: the fixtures, the fuzzer's
// seed corpus and the inputs it once found troublesome.
QStringList roundTripFiles() {
    QStringList files;
    for (const QString& name : fixtureNames())
        files.append(rtftest::fixtureDir() + QLatin1Char('/') + name);
    for (const QString& dirName :
         {rtftest::corpusDir(), rtftest::fixtureDir() + QStringLiteral("/fuzz")}) {
        // No name filter here, unlike the fixtures above: these files are taken whatever their
        // extension, and may not be RTF at all.
        const QDir dir(dirName);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            files.append(dir.filePath(name));
    }
    return files;
}

} // namespace

// QTest runs a slot once for each row that the slot with the same name and the ending _data lays
// out, or just once if there is none. The tests share no members: each builds its own documents,
// so they can run alone or in any order. The slot pictures() hides the free function of that name,
// which is why the tests call ::pictures().
class TestRtf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsText_data();
    void readsText();
    void readsFixtureText_data();
    void readsFixtureText();
    void plainTextFallback_data();
    void plainTextFallback();
    void textFilesStayPlain();
    void characterFormats_data();
    void characterFormats();
    void emptyParagraphKeepsItsSize();
    void paragraphFormats();
    void richEditBullets();
    void numberedAndWordLists();
    void tables();
    void pictures();
    void objects();
    void hyperlinks();
    void writerForm();
    void writerKeepsPictureBytes();
    void roundTripFixtures_data();
    void roundTripFixtures();
    void roundTripEditedDocument();
    void keepsWhatItDoesNotModel_data();
    void keepsWhatItDoesNotModel();
    void hiddenTextShows();
    void keptGroupsShow();
    void hostileInput_data();
    void hostileInput();
    void truncatedFixtures();
    void randomJunk();
    void fuzzRegressions_data();
    void fuzzRegressions();
};

void TestRtf::readsText_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // The RTF goes in as raw bytes and the expected text as Unicode, so what is tested is the
    // decoding as well as the control words.
    const auto row = [](const char* name, const QByteArray& rtf, const QString& text) {
        QTest::newRow(name) << rtf << text;
    };
    row("control symbols", R"({\rtf1 a\~b\-c\_d\{\}\\e})",
        QStringLiteral("a\u00A0b\u00ADc\u2011d{}\\e"));
    // In code page 1254 the byte fe is ş and f0 is ğ. The next row reads the same fe as þ, because
    // \ansi without \ansicpg means 1252.
    row("hex in 1254", R"({\rtf1\ansi\ansicpg1254 \'fe\'f0\'fd\'dd\'d0\'de})",
        QStringLiteral("şğıİĞŞ"));
    row("ansi alone is 1252", R"({\rtf1\ansi caf\'e9 \'fe})", QStringLiteral("café þ"));
    row("literal 8-bit bytes", "{\\rtf1\\ansicpg1254 \xfe\xf0}", QStringLiteral("şğ"));
    row("unicode, one fallback", R"({\rtf1 a\u351?b})", QStringLiteral("aşb"));
    row("unicode, no fallback", R"({\rtf1\uc0 a\u351 b})", QStringLiteral("aşb"));
    row("unicode, hex fallback of two", R"({\rtf1\uc2\u26085\'93\'fa!})", QStringLiteral("日!"));
    // Three units should be skipped, but the opening brace ends the skip at once, so x and y both
    // stay.
    row("fallback skip ends at a group", R"({\rtf1\uc3\u351{x}y})", QStringLiteral("şxy"));
    // With the default of one fallback unit the \par itself is used up, so no new paragraph
    // starts.
    row("fallback skip counts a control word", R"({\rtf1\u351\par x})", QStringLiteral("şx"));
    // Parameters are signed 16-bit numbers: -3913 + 65536 = 61623, which is 0xF0B7.
    row("negative unicode", R"({\rtf1\u-3913?})", QString(QChar(0xF0B7)));
    // The two halves come as -10179 (0xD83D) and -8704 (0xDE00), each with its own fallback, and
    // must still join into one character.
    row("surrogate pair", R"({\rtf1\u-10179?\u-8704?})", QStringLiteral("😀"));
    row("uc is scoped to its group", R"({\rtf1{\uc0\u351}\u351?})", QStringLiteral("şş"));
    row("unknown optional destination", R"({\rtf1 a{\*\foo b{c}d}e})", QStringLiteral("ae"));
    row("unknown word", R"({\rtf1 a\foo b\bar12 c})", QStringLiteral("abc"));
    // The three braces after \bin3 are data. If they were counted, the skipped group would end
    // early and "b}c" would be read differently.
    row("bin inside a skipped group", R"({\rtf1 a{\*\foo\bin3 }}}b}c})", QStringLiteral("ac"));
    row("bin in text", R"({\rtf1 a\bin2 xyb})", QStringLiteral("ab"));
    row("field result", R"({\rtf1 {\field{\*\fldinst PAGE}{\fldrslt 7}}})", QStringLiteral("7"));
    // The length is given because the literal holds a NUL, at which a plain C string would end.
    row("after the closing brace", QByteArray("{\\rtf1 a}\0{\\rtf1 b}", 18), QStringLiteral("a"));
    row("special characters", R"({\rtf1 \emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet})",
        QStringLiteral("—–‘’“”•"));
    // Line, paragraph, page and section breaks all become a newline in the plain text.
    row("breaks", R"({\rtf1 a\line b\tab c\par d\page e\sect f})",
        QStringLiteral("a\nb\tc\nd\ne\nf"));
    row("escaped line end is a paragraph", "{\\rtf1 a\\\r\nb}", QStringLiteral("a\nb"));
    row("line ends are not text", "{\\rtf1 a\r\nb\nc}", QStringLiteral("abc"));
    row("hidden text", R"({\rtf1 a{\v hidden}b})", QStringLiteral("ahiddenb"));
    // The label groups are dropped: a stored "1." is not the paragraph's text.
    row("list labels", R"({\rtf1 {\pntext 1.\tab}x\par{\listtext 2.\tab}y})",
        QStringLiteral("x\ny"));
    row("upr reads its unicode part", R"({\rtf1 {\upr{a}{\*\ud{b}}}})", QStringLiteral("b"));
    // Charset 204 selects the Cyrillic code page for the font, so cf and f0 read as П and р
    // although the document is plain \ansi.
    row("font charset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset204 X;}}\f0\'cf\'f0})",
        QStringLiteral("Пр"));
    row("font code page", R"({\rtf1{\fonttbl{\f0\cpg1253 X;}}\f0\'e1})", QStringLiteral("α"));
    // No \f appears in the text, so the charset has to come from the font that \deff1 names.
    row("default font's charset", R"({\rtf1\deff1{\fonttbl{\f1\fcharset161 X;}}\'e1})",
        QStringLiteral("α"));
    // The lead byte 83 is written in hex while its second byte is the literal letter A (0x41).
    // They must be joined across the two spellings to give ア.
    row("double-byte, literal trail", R"({\rtf1{\fonttbl{\f0\fcharset128 M;}}\f0\'83A\'82\'a0})",
        QStringLiteral("アあ"));
    row("double-byte, Korean", R"({\rtf1{\fonttbl{\f0\fcharset129 M;}}\f0\'c7\'d1})",
        QStringLiteral("한"));
    row("double-byte, Big5", R"({\rtf1{\fonttbl{\f0\fcharset136 M;}}\f0\'a4\'a4})",
        QStringLiteral("中"));
    row("truncated", R"({\rtf1 abc{\b def)", QStringLiteral("abcdef"));
    row("nonshppict skipped", R"({\rtf1 a{\nonshppict b}c})", QStringLiteral("ac"));
    row("leading blanks", "\r\n {\\rtf1 x}", QStringLiteral("x"));
}

void TestRtf::readsText() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(textOf(rtf), text);
}

void TestRtf::readsFixtureText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("rich edit") << "richedit_tr.rtf"
                               << QStringLiteral(
                                      "Sarmalkent Kitabı\n"
                                      "Çok güzel bir gün; altçizgili, üstü çizili, H2O ve x2, alt "
                                      "üst. Kırmız, mavi ve vurgulu.\n"
                                      "• Öğrenci\n• Üçüncü madde şîİŞş\n"
                                      "Çift aralıklı iki yana yaslı paragraf.\tSekme\nsatır sonu\n"
                                      "Sağa\n\nSon: {ayraç} ve \\ ters bölü.\n");
    QTest::newRow("Word 2003")
        << "word2003.rtf"
        << QStringLiteral("Word belgesi: Ğürbüz ve şık bağlantı: örnek site.\n"
                          "• Madde bir\n• Madde iki\nAra paragraf.\n1. Numaralı\n2. İkinci numara\n"
                          "Hücre 1\nKalem\nElma\nÇilek\nSon paragraf.\n");
    QTest::newRow("code pages") << "codepages.rtf"
                                << QStringLiteral(
                                       "Japanese: 日本語 アイ\nRussian: Привет\nGreek: αβγ\n"
                                       "Chinese: 中文\nCzech: čš and Western: café\n"
                                       "Unicode with fallback: 日 end\n");
}

void TestRtf::readsFixtureText() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(textOf(fixture(name)), text);
}

void TestRtf::plainTextFallback_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString turkish = QStringLiteral("Şeker ğıİ\nikinci satır");
    QTest::newRow("UTF-8") << turkish.toUtf8() << turkish;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + turkish.toUtf8() << turkish;
    // The UTF-16 rows start with their byte order marks, and the loop adds each unit once low byte
    // first and once high byte first.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (const QChar c : turkish) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("UTF-16 LE") << le << turkish;
    QTest::newRow("UTF-16 BE") << be << turkish;
    // The e is spelled \x65 because a hex escape runs on as long as hex digits follow; "\xDEe"
    // would be read as one escape. The bytes are not valid UTF-8, which leads the reader to the
    // Turkish code page.
    QTest::newRow("Windows-1254") << QByteArray("\xDE\x65ker \xF0\xFD\xDD\r\nikinci sat\xFDr")
                                  << turkish;
    // A CR LF pair is one line end, and so is either character alone.
    QTest::newRow("line ends") << QByteArray("a\r\nb\rc\nd") << QStringLiteral("a\nb\nc\nd");
    // Without the full {\rtf opening the bytes are shown as they are, braces included.
    QTest::newRow("not quite RTF") << QByteArray("{\\rt x}") << QStringLiteral("{\\rt x}");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestRtf::plainTextFallback() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(textOf(bytes), text);
}

void TestRtf::textFilesStayPlain() {
    // A ".txt" file is read as text even when it holds RTF.
    QTextDocument doc;
    // The last byte, fe, is not valid UTF-8 and comes out as ş, so this path falls back to the
    // same code page as the one above. The CR LF becomes one newline.
    rtf::readPlainText(QByteArray("{\\rtf1 \\b x}\r\n\xfe"), &doc);
    QCOMPARE(doc.toPlainText(), QStringLiteral("{\\rtf1 \\b x}\nş"));
}

void TestRtf::characterFormats_data() {
    // A word of the rich edit fixture (its first character is looked at),
    // one aspect of its format, and what the aspect is.
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("aspect");
    QTest::addColumn<QString>("value");
    const auto row = [](const char* word, const char* aspect, const char* value) {
        // The word and the aspect together name the row, since the same word appears with several
        // aspects.
        QTest::addRow("%s: %s", word, aspect) << QString::fromUtf8(word) << aspect << value;
    };
    row("Sarmalkent", "bold", "yes");
    row("Sarmalkent", "size", "14");
    // The real face name, not the charset-suffixed one.
    row("Sarmalkent", "families", "Arial");
    row("güzel", "size", "10");
    row("güzel", "bold", "no");
    row("güzel", "italic", "no");
    row("güzel", "colour", "none");
    row("gün;", "italic", "yes");
    row("altçizgili", "underline", "yes");
    // The search text starts with the comma, so it is the comma whose format is read. Rows like
    // this one check that a format has ended just behind its word.
    row(", üstü", "underline", "no");
    row("üstü", "strike out", "yes");
    row("2O", "position", "sub");
    row("O ve", "position", "normal");
    row("2, alt", "position", "super");
    row("alt üst", "position", "sub");
    row("üst.", "position", "super");
    row(". Kırmız", "position", "normal");
    row("Kırmız", "colour", "#ff0000");
    row("mavi", "colour", "#0000ff");
    row(" ve vurgulu", "colour", "none");
    row("vurgulu", "background", "#ffff00");
    row("Öğrenci", "families", "Times New Roman");
}

void TestRtf::characterFormats() {
    QFETCH(QString, word);
    QFETCH(QString, aspect);
    QFETCH(QString, value);
    QTextDocument doc;
    rtf::read(fixture(QStringLiteral("richedit_tr.rtf")), &doc);
    // Needed because formatOf() answers an empty format for a missing word, and the rows expecting
    // "no" or "none" would then pass without looking at anything.
    QVERIFY2(!doc.find(word).isNull(), qPrintable(word));
    const QTextCharFormat f = formatOf(doc, word);
    const auto yes = [](bool on) { return QString::fromLatin1(on ? "yes" : "no"); };
    // Indexed by Qt's enum, in which normal is 0, superscript 1 and subscript 2; the bound below
    // keeps the index inside the array.
    const QString vertical[] = {"normal", "super", "sub"};
    QString shown;
    if (aspect == u"bold")
        shown = yes(f.fontWeight() >= QFont::DemiBold);
    else if (aspect == u"size")
        shown = QString::number(f.fontPointSize());
    else if (aspect == u"families")
        shown = f.fontFamilies().toStringList().join(u',');
    else if (aspect == u"italic")
        shown = yes(f.fontItalic());
    else if (aspect == u"underline")
        shown = yes(f.underlineStyle() == QTextCharFormat::SingleUnderline);
    else if (aspect == u"strike out")
        shown = yes(f.fontStrikeOut());
    else if (aspect == u"position")
        shown = vertical[qBound(0, int(f.verticalAlignment()), 2)];
    else if (aspect == u"colour")
        shown = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name()
                                                            : QStringLiteral("none");
    else if (aspect == u"background")
        shown = f.background().color().name();
    QCOMPARE(shown, value);
    // The word "yes" covers a range of weights; this pins the reader to exactly Bold.
    if (aspect == u"bold" && value == u"yes")
        QCOMPARE(f.fontWeight(), int(QFont::Bold));
    if (aspect == u"underline" && value == u"no")
        QCOMPARE(f.underlineStyle(), QTextCharFormat::NoUnderline);
}

void TestRtf::emptyParagraphKeepsItsSize() {
    QTextDocument doc;
    rtf::read(fixture(QStringLiteral("richedit_tr.rtf")), &doc);
    // The empty paragraph keeps the size of its line.
    const QTextBlock empty = blockWith(doc, QStringLiteral("Sağa")).next();
    // A length of 1 is the paragraph separator alone, which proves that the right, empty paragraph
    // was picked.
    QCOMPARE(empty.length(), 1);
    // With no characters to carry a format, the size has to be on the block, where typing into the
    // line would pick it up.
    QCOMPARE(empty.charFormat().fontPointSize(), 18.0);
}

void TestRtf::paragraphFormats() {
    QTextDocument doc;
    // One paragraph per aspect, each begun with \pard so that nothing carries over from the one
    // before.
    rtf::read(R"({\rtf1
\pard\qc centre\par
\pard\qr\li720\ri360\fi-360\sb120\sa240 right\par
\pard\qj\sl360\slmult1 onehalf\par
\pard\sl-300\slmult0 exactly\par
\pard\sl300\slmult0 atleast\par
\pard\tx720\tqr\tx2880\tqc\tx4320 tabs\par
\pard plain\page next\par
})",
              &doc);
    const QTextBlockFormat centre = blockWith(doc, QStringLiteral("centre")).blockFormat();
    QCOMPARE(centre.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    const QTextBlockFormat right = blockWith(doc, QStringLiteral("right")).blockFormat();
    QCOMPARE(right.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // RTF measures in twips, 1440 to the inch, and the document in pixels at 96 to the inch, so 15
    // twips make a pixel: 720 becomes 48.
    QCOMPARE(right.leftMargin(), 720 / 15.0);
    QCOMPARE(right.rightMargin(), 360 / 15.0);
    QCOMPARE(right.textIndent(), -360 / 15.0);
    QCOMPARE(right.topMargin(), 120 / 15.0);
    QCOMPARE(right.bottomMargin(), 240 / 15.0);

    const QTextBlockFormat onehalf = blockWith(doc, QStringLiteral("onehalf")).blockFormat();
    QCOMPARE(onehalf.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // With \slmult1 the value is a multiple of a single line of 240: 360 / 240 gives 150 per cent.
    QCOMPARE(onehalf.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(onehalf.lineHeight(), 150.0);

    const QTextBlockFormat exactly = blockWith(doc, QStringLiteral("exactly")).blockFormat();
    // Without the multiple the sign decides: -300 means exactly 300 twips and +300 at least that
    // much. Both are 20 pixels, so only the height type tells them apart.
    QCOMPARE(exactly.lineHeightType(), int(QTextBlockFormat::FixedHeight));
    QCOMPARE(exactly.lineHeight(), 20.0);
    const QTextBlockFormat atleast = blockWith(doc, QStringLiteral("atleast")).blockFormat();
    QCOMPARE(atleast.lineHeightType(), int(QTextBlockFormat::MinimumHeight));
    QCOMPARE(atleast.lineHeight(), 20.0);

    const QList<QTextOption::Tab> tabs =
        blockWith(doc, QStringLiteral("tabs")).blockFormat().tabPositions();
    // The alignment word applies to the next \tx only. Hence 720 is a left tab, 2880 a right one
    // and 4320 a centred one.
    QCOMPARE(tabs.size(), 3);
    QCOMPARE(tabs[0].position, 48.0);
    QCOMPARE(tabs[0].type, QTextOption::LeftTab);
    QCOMPARE(tabs[1].type, QTextOption::RightTab);
    QCOMPARE(tabs[2].type, QTextOption::CenterTab);

    // \pard resets everything, \page starts the next paragraph on a new page.
    const QTextBlock plain = blockWith(doc, QStringLiteral("plain"));
    QCOMPARE(plain.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QVERIFY(plain.blockFormat().tabPositions().isEmpty());
    QVERIFY(!(plain.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));
    // The break belongs to the paragraph that follows, so "plain" must not carry it while "next"
    // must.
    QVERIFY(blockWith(doc, QStringLiteral("next")).blockFormat().pageBreakPolicy() &
            QTextFormat::PageBreak_AlwaysBefore);
}

void TestRtf::richEditBullets() {
    QTextDocument doc;
    rtf::read(fixture(QStringLiteral("richedit_tr.rtf")), &doc);
    const QTextBlock first = blockWith(doc, QStringLiteral("Öğrenci"));
    const QTextBlock second = blockWith(doc, QStringLiteral("Üçüncü"));
    QVERIFY(first.textList());
    // Qt keeps one list object per list, so equal pointers mean that both paragraphs are items of
    // the same list and not of two lists that look alike.
    QCOMPARE(first.textList(), second.textList());
    QCOMPARE(first.textList()->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(first.textList()->count(), 2);
    // The rich edit hanging indent is kept with the paragraph; on screen the
    // text starts at the left indent and the bullet hangs left of it.
    QCOMPARE(second.blockFormat().leftMargin(), 200 / 15.0);
    QCOMPARE(second.blockFormat().textIndent(), 0.0);
    // This property stays in twips, unlike the margins, so the writer can give back \fi-200
    // without rounding. The left margin, 200 / 15, is no whole number of pixels.
    QCOMPARE(second.blockFormat().intProperty(rtf::ListFirstIndent), -200);
    QVERIFY(rtf::write(&doc).contains("\\fi-200\\li200"));
    QVERIFY(!blockWith(doc, QStringLiteral("Çift")).textList());
}

void TestRtf::numberedAndWordLists() {
    QTextDocument wordpad;
    rtf::read(fixture(QStringLiteral("wordpad.rtf")), &wordpad);
    const QTextBlock one = blockWith(wordpad, QStringLiteral("Birinci"));
    QVERIFY(one.textList());
    QCOMPARE(one.textList()->format().style(), QTextListFormat::ListDecimal);
    // itemText() is computed by Qt from the item's place in its list, so "2." shows that the two
    // paragraphs were joined in one list.
    QCOMPARE(one.textList()->itemText(blockWith(wordpad, QStringLiteral("kinci"))),
             QStringLiteral("2."));

    QTextDocument word;
    rtf::read(fixture(QStringLiteral("word2003.rtf")), &word);
    const QTextBlock bullet = blockWith(word, QStringLiteral("Madde bir"));
    QVERIFY(bullet.textList());
    QCOMPARE(bullet.textList()->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(bullet.textList(), blockWith(word, QStringLiteral("Madde iki")).textList());
    QVERIFY(!blockWith(word, QStringLiteral("Ara paragraf")).textList());
    const QTextBlock numbered = blockWith(word, QStringLiteral("Numaral"));
    QVERIFY(numbered.textList());
    QCOMPARE(numbered.textList()->format().style(), QTextListFormat::ListDecimal);

    // A Word list goes on counting across other paragraphs.
    QTextDocument resumed;
    // \ls1 leads through the override table to list 7, whose level format 4 means small letters.
    // The paragraph between the items is not in the list.
    rtf::read(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc4\levelstartat1}\listid7}}
{\*\listoverridetable{\listoverride\listid7\ls1}}
\pard\ls1 a\par\pard b\par\pard\ls1 c\par})",
              &resumed);
    const QTextBlock c = blockWith(resumed, QStringLiteral("c"));
    QVERIFY(c.textList());
    QCOMPARE(c.textList()->format().style(), QTextListFormat::ListLowerAlpha);
    // The third paragraph is the second item, so its label is "b."; a list started anew after the
    // gap would give "a.".
    QCOMPARE(c.textList()->itemText(c), QStringLiteral("b."));
}

void TestRtf::tables() {
    QTextDocument doc;
    rtf::read(fixture(QStringLiteral("table.rtf")), &doc);
    QTextCursor c = doc.find(QStringLiteral("Soyad"));
    QTextTable* table = c.currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    // Rows and columns count from 0, so this is the second cell of the second row.
    QCOMPARE(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("Yılmaz"));
    QCOMPARE(table->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("Yaş"));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths[0].type(), QTextLength::FixedLength);
    // \cellx gives right edges, while the document wants widths, so a column is the distance
    // between two edges. 1608 twips are 107.2 pixels.
    QCOMPARE(widths[0].rawValue(), 1608 / 15.0);
    QCOMPARE(widths[1].rawValue(), 100.0);
    // The paragraphs around the table must stay outside it.
    QVERIFY(!doc.find(QStringLiteral("öncesi")).currentTable());
    QVERIFY(!doc.find(QStringLiteral("sonrası")).currentTable());

    // Word's form, with the row properties repeated at the end of the row.
    QTextDocument word;
    rtf::read(fixture(QStringLiteral("word2003.rtf")), &word);
    QTextTable* wordTable = word.find(QStringLiteral("Kalem")).currentTable();
    QVERIFY(wordTable);
    QCOMPARE(wordTable->rows(), 2);
    QCOMPARE(wordTable->columns(), 2);
    QCOMPARE(wordTable->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("Çilek"));
}

void TestRtf::pictures() {
    QTextDocument doc;
    rtf::read(fixture(QStringLiteral("picture.rtf")), &doc);
    // The leading colons are needed: inside the class the plain name means this test slot, which
    // takes no document.
    const QList<QTextImageFormat> pics = ::pictures(doc);
    QCOMPARE(pics.size(), 4);

    const QTextImageFormat png = pics[0];
    QCOMPARE(png.stringProperty(rtf::PictureType), QStringLiteral("pngblip"));
    QCOMPARE(png.width(), 40.0); // \picwgoal600
    QCOMPARE(png.height(), 30.0);
    const QByteArray pngData = png.property(rtf::PictureData).toByteArray();
    QVERIFY(pngData.startsWith("\x89PNG"));
    const QImage shown = resourceImage(doc, png);
    // Two sizes are at work: the format's 40 by 30 is how large the picture is shown, the
    // resource's 4 by 3 is its own number of pixels.
    QCOMPARE(shown.size(), QSize(4, 3));
    QCOMPARE(shown.pixelColor(0, 0), QColor(200, 30, 30));

    // A metafile Qt cannot draw: a placeholder of its size, its bytes kept.
    const QTextImageFormat wmf = pics[1];
    QCOMPARE(wmf.stringProperty(rtf::PictureType), QStringLiteral("wmetafile"));
    QCOMPARE(wmf.intProperty(rtf::PictureTypeParameter), 8);
    QCOMPARE(wmf.width(), 96.0);
    QCOMPARE(wmf.height(), 48.0);
    QCOMPARE(wmf.property(rtf::PictureData).toByteArray().size(), 24);
    // Something must be there to draw even though the bytes could not be decoded.
    QVERIFY(!resourceImage(doc, wmf).isNull());

    const QTextImageFormat dib = pics[2];
    QCOMPARE(dib.stringProperty(rtf::PictureType), QStringLiteral("dibitmap"));
    const QImage dibImage = resourceImage(doc, dib);
    QCOMPARE(dibImage.size(), QSize(2, 2));
    QCOMPARE(dibImage.pixelColor(0, 1), QColor(255, 0, 0)); // bottom-up rows, BGR

    // \bin data, sized by scaling the picture's own size.
    const QTextImageFormat bin = pics[3];
    // The fixture holds this picture in binary form and the first one in another place; both must
    // yield the same bytes.
    QCOMPARE(bin.property(rtf::PictureData).toByteArray(), pngData);
    // Without a goal size the picture's own 4 pixels count, and 50 per cent of them is 2.
    QCOMPARE(bin.width(), 2.0);
    QCOMPARE(bin.intProperty(rtf::PictureScaleX), 50);
}

void TestRtf::objects() {
    QTextDocument doc;
    rtf::read(fixture(QStringLiteral("object.rtf")), &doc);
    const QList<QTextImageFormat> pics = ::pictures(doc);
    QCOMPARE(pics.size(), 1);
    const QTextImageFormat object = pics[0];
    QCOMPARE(object.stringProperty(rtf::ObjectClass), QStringLiteral("Paint.Picture"));
    QCOMPARE(object.stringProperty(rtf::ObjectType), QStringLiteral("objemb"));
    QCOMPARE(object.intProperty(rtf::ObjectWidth), 600);
    // The object's data has to survive untouched, because it is written back and not rebuilt from
    // the picture.
    QCOMPARE(object.property(rtf::ObjectData).toByteArray(),
             QByteArray::fromHex("01050000020000000e0000005061696e742e5069637475726500000000000000"
                                 "00000400000001020304"));
    QCOMPARE(resourceImage(doc, object).size(), QSize(4, 3));

    const QByteArray written = rtf::write(&doc);
    // The object's size goes out in twips as it came in, and the picture sits in the \result
    // group, which keeps it apart from the object's data.
    QVERIFY(written.contains(
        R"({\object\objemb{\*\objclass Paint.Picture}\objw600\objh450{\*\objdata)"));
    QVERIFY(written.contains(R"({\result{\pict\pngblip)"));

    // An object without a result picture still keeps its data.
    QTextDocument bare;
    rtf::read(R"({\rtf1 x{\object\objemb{\*\objclass Package}\objw300\objh300{\*\objdata 0102}}y})",
              &bare);
    const QList<QTextImageFormat> barePics = ::pictures(bare);
    QCOMPARE(barePics.size(), 1);
    QCOMPARE(barePics[0].property(rtf::ObjectData).toByteArray(), QByteArray("\x01\x02"));
    // With no picture to take a size from, the object's own 300 twips give the width, 300 / 15 =
    // 20.
    QCOMPARE(barePics[0].width(), 20.0);
}

void TestRtf::hyperlinks() {
    QTextDocument doc;
    rtf::read(fixture(QStringLiteral("word2003.rtf")), &doc);
    const QTextCharFormat link = formatOf(doc, QStringLiteral("örnek site"));
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), QStringLiteral("http://www.example.com/kitap"));
    // The link ends with its text: the full stop after it is plain again.
    const QTextCursor linkEnd = doc.find(QStringLiteral("site."));
    QVERIFY(!linkEnd.isNull());
    QTextCursor fullStop(&doc);
    // The cursor stands behind the full stop and so reads its format, while formatOf() on the same
    // match reads the s of "site".
    fullStop.setPosition(linkEnd.selectionEnd());
    QVERIFY(formatOf(doc, QStringLiteral("site.")).isAnchor());
    QVERIFY(!fullStop.charFormat().isAnchor());
    QVERIFY(!formatOf(doc, QStringLiteral("Ara")).isAnchor());

    QTextDocument bookmark;
    // Two layers of escapes are undone. The RTF reader turns four backslashes into two, and the
    // field instruction turns two into one, giving C:\dir. The \l switch names a place in the
    // target and is joined on with #.
    rtf::read(
        R"({\rtf1{\field{\*\fldinst HYPERLINK "C:\\\\dir\\\\a.htm" \\l "b1"}{\fldrslt yer}}})",
        &bookmark);
    QCOMPARE(formatOf(bookmark, QStringLiteral("yer")).anchorHref(),
             QStringLiteral("C:\\dir\\a.htm#b1"));

    // The writer must put both layers of escapes back, or this second reading would lose
    // backslashes.
    QTextDocument again;
    rtf::read(rtf::write(&bookmark), &again);
    QCOMPARE(formatOf(again, QStringLiteral("yer")).anchorHref(),
             QStringLiteral("C:\\dir\\a.htm#b1"));
}

void TestRtf::writerForm() {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(10);
    c.insertText(QStringLiteral("şeker € 日 {a}\\b\tc"), f);
    const QByteArray out = rtf::write(&doc);
    QVERIFY2(
        out.startsWith(
            R"({\rtf1\ansi\ansicpg1254\deff0\deflang1055{\fonttbl{\f0\fnil\fcharset162 Arial;}})"),
        out.constData());
    QVERIFY(out.contains(R"(\viewkind4\uc1\pard\f0\fs20\'feeker \'80 \u26085? \{a\}\\b\tab c})"));
    QVERIFY(out.endsWith("}\r\n"));
    QVERIFY(!out.contains("colortbl")); // no colours used

    // Bullets in the rich edit form, with a Symbol font for the marker.
    QTextCursor list(&doc);
    list.movePosition(QTextCursor::End);
    list.insertBlock();
    list.insertText(QStringLiteral("madde"), f);
    list.createList(QTextListFormat::ListDisc);
    const QByteArray bullets = rtf::write(&doc);
    // The marker needs a font of its own, so Symbol comes in as font 1 behind the font of the
    // text, and the bullet groups below refer to it by that number.
    QVERIFY(bullets.contains(R"({\f1\fnil\fcharset2 Symbol;})"));
    QVERIFY(
        bullets.contains(R"({\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}})"));
}

void TestRtf::writerKeepsPictureBytes() {
    // The JPEG is written back byte for byte, not re-encoded.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG loses detail each time it is encoded, so a picture decoded and saved again would be
    // unlikely to give these same bytes.
    image.save(&buffer, "JPEG", 50);

    QTextDocument doc;
    QTextCursor c(&doc);
    const QTextImageFormat picture = rtf::makePicture(&doc, jpeg);
    QVERIFY(!picture.name().isEmpty());
    c.insertImage(picture);
    const QByteArray out = rtf::write(&doc);
    // 8 pixels are 8 * 15 = 120 twips.
    QVERIFY(out.contains(R"({\pict\jpegblip\picw8\pich8\picwgoal120\pichgoal120)"));
    // Keeping nothing but hex digits removes any line breaks inside the picture data, so the test
    // does not depend on where the writer breaks lines. Digits and letters from control words get
    // in too, but do no harm in a search for one long run.
    QString hex;
    for (const char ch : out)
        if (std::isxdigit(static_cast<unsigned char>(ch)))
            hex += QLatin1Char(ch);
    QVERIFY(hex.contains(QString::fromLatin1(jpeg.toHex())));

    // A picture the editor put in without bytes of its own is written as PNG.
    QTextDocument pasted;
    // The image is only a resource of the document here; its format has no stored bytes or type
    // for the writer to copy.
    pasted.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("clip")), image);
    QTextCursor(&pasted).insertImage(QStringLiteral("clip"));
    QTextDocument back;
    rtf::read(rtf::write(&pasted), &back);
    QCOMPARE(::pictures(back).size(), 1);
    QCOMPARE(::pictures(back)[0].stringProperty(rtf::PictureType), QStringLiteral("pngblip"));
    // PNG is lossless, so the colour can be compared exactly.
    QCOMPARE(resourceImage(back, ::pictures(back)[0]).pixelColor(3, 3), QColor(Qt::blue));
}

void TestRtf::roundTripFixtures_data() {
    QTest::addColumn<QString>("path");
    for (const QString& path : roundTripFiles())
        QTest::newRow(qPrintable(QDir(rtftest::fixtureDir()).relativeFilePath(path))) << path;
}

// Read, write and read again give the same document, the second write the
// same bytes, and every group of the page the reader does not model comes
// out as it went in.
void TestRtf::roundTripFixtures() {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();
    QTextDocument first;
    rtf::read(input, &first);
    const QByteArray written = rtf::write(&first);
    QTextDocument second;
    rtf::read(written, &second);
    // The description shows what was lost or changed in words a person can read. The byte
    // comparison after it is stricter, as describe() gives only the length of picture data.
    QCOMPARE(describe(second), describe(first));
    QCOMPARE(rtf::write(&second), written);
    // A file read as plain text has no groups to give back; any braces in it are text.
    if (!rtf::isRtf(input))
        return;
    // Only presence is tested, not place or number, and the message is cut to 200 bytes since a
    // group can be long.
    for (const QByteArray& group : unmodelledGroups(input))
        QVERIFY2(written.contains(group), group.left(200).constData());
}

void TestRtf::roundTripEditedDocument() {
    // A page as the editor builds it through Qt's own API.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(16);
    c.insertText(QStringLiteral("Başlık"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // The paragraph format may be set after its text: it applies to the whole paragraph the cursor
    // is in.
    c.setBlockFormat(centred);

    QTextBlockFormat para;
    // Whole pixels are whole twips (24 * 15 = 360), so no rounding can make the two descriptions
    // differ.
    para.setLeftMargin(24);
    para.setTextIndent(-12);
    para.setTopMargin(4);
    para.setBottomMargin(8);
    para.setLineHeight(20, QTextBlockFormat::MinimumHeight);
    c.insertBlock(para);
    QTextCharFormat colour;
    colour.setForeground(QColor(0, 128, 0));
    colour.setBackground(QColor(255, 255, 0));
    colour.setFontUnderline(true);
    c.insertText(QStringLiteral("yeşil "), colour);
    QTextCharFormat super;
    super.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    super.setFontItalic(true);
    c.insertText(QStringLiteral("üst"), super);
    QTextCharFormat link;
    link.setAnchor(true);
    // The quotes and the ampersand are there on purpose: the address is written inside quotes in
    // the field instruction, so its own quotes need escaping.
    link.setAnchorHref(QStringLiteral("https://example.org/?a=1&b=\"2\""));
    c.insertText(QStringLiteral(" bağ"), link);

    // Starts again from an empty paragraph format. Without it the new paragraph would inherit the
    // margins and line height above, and the empty character format likewise ends the link.
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("bir"), QTextCharFormat());
    c.createList(QTextListFormat::ListDecimal);
    // Called without a format, insertBlock() continues the list, which makes this the second item.
    // The next call passes an empty format and so leaves the list.
    c.insertBlock();
    c.insertText(QStringLiteral("iki"));
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("önce"), QTextCharFormat());

    QTextTableFormat tf;
    tf.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 80)});
    QTextTable* table = c.insertTable(2, 2, tf);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a1"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("b2"));
    QTextCursor after(&doc);
    // The first position behind the table. The picture has to go there, not into the last cell.
    after.setPosition(table->lastPosition() + 1);
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    after.insertImage(rtf::makePicture(&doc, pngBytes(image)));
    after.insertText(QStringLiteral(" resim"), QTextCharFormat());

    const QByteArray written = rtf::write(&doc);
    QTextDocument back;
    rtf::read(written, &back);
    QCOMPARE(describe(back), describe(doc));
    QCOMPARE(rtf::write(&back), written);
}

void TestRtf::keepsWhatItDoesNotModel_data() {
    // The page's text as read, bytes the written RTF must hold, and a piece
    // of the document's description that shows how the page keeps them.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArrayList>("written");
    QTest::addColumn<QString>("shows");
    // The last argument may be left out; such a row is judged by its text and its written bytes.
    const auto row = [](const char* name, const QByteArray& rtf, const QString& text,
                        const QByteArrayList& written, const QString& shows = QString()) {
        QTest::newRow(name) << rtf << text << written << shows;
    };
    // hidden text
    row("hidden text", R"({\rtf1 a{\v gizli}b})", QStringLiteral("agizlib"), {R"(a\v gizli\v0 b)"},
        QStringLiteral("[gizli] Sans Serif 12.00 ul3 hidden\n"));
    row("hidden text with its own underline", R"({\rtf1 a{\v\ul u}b})", QStringLiteral("aub"),
        {R"(\ul\v u\ulnone\v0 b)"}, QStringLiteral("ul1 hidden"));
    row("hidden picture", R"({\rtf1 a{\v{\pict\pngblip\picw1\pich1 00}}b})", QStringLiteral("ab"),
        {R"(\v{\pict\pngblip)"}, QStringLiteral("hidden"));
    // notes, headers and other groups kept as they came
    row("footnote", R"({\rtf1 a{\super\chftn}{\footnote\pard\plain{\super\chftn} Not.}b})",
        QStringLiteral("a1b"), {R"(\super\chftn)", R"({\footnote\pard\plain{\super\chftn} Not.})"},
        QStringLiteral("kept:{\\footnote\\pard\\plain{\\super\\chftn} Not.} mark: shown"));
    // The count goes on through the document, so the second mark reads 2.
    row("endnote and a second mark", R"({\rtf1 a\chftn{\footnote\ftnalt x}b\chftn{\footnote y}c})",
        QStringLiteral("a1b2c"), {R"({\footnote\ftnalt x})", R"({\footnote y})"},
        QStringLiteral("kept:\\chftn mark:2"));
    // The four pieces are searched for as one string, so they must also come out in the same order
    // with nothing between them.
    row("annotation",
        R"({\rtf1 a{\*\atnid JD}{\*\atnauthor Ali}\chatn{\*\annotation{\*\atnref 1}\pard not}b})",
        QStringLiteral("ab"),
        {R"({\*\atnid JD}{\*\atnauthor Ali}\chatn{\*\annotation{\*\atnref 1}\pard not})"});
    row("header and footer", R"({\rtf1{\header\pard Ba\'fe\par}{\footerr\pard Son\par}x})",
        QStringLiteral("x"), {R"({\header\pard Ba\'fe\par})", R"({\footerr\pard Son\par})"});
    row("information and style sheet",
        R"({\rtf1{\stylesheet{\s1 Heading;}}{\info{\title Ba\'fe}{\author Ali}}x})",
        QStringLiteral("x"), {R"({\stylesheet{\s1 Heading;}}{\info{\title Ba\'fe}{\author Ali}})"});
    row("unknown optional destination", R"({\rtf1 a{\*\foo b{c}d}e})", QStringLiteral("ae"),
        {R"(a{\*\foo b{c}d}e)"});
    row("binary data in a kept group", R"({\rtf1 a{\*\foo\bin3 }}}b}c})", QStringLiteral("ac"),
        {R"({\*\foo\bin3 }}}b})"});
    // The input ends inside two open groups. The kept copy gets a closing brace for each, or the
    // rest of the written document would fall into them.
    row("kept group cut short", R"({\rtf1 a{\*\foo b{c)", QStringLiteral("a"),
        {R"({\*\foo b{c}})"});
    // The bookmark lies inside the link's text, and the kept object must carry the link too, so
    // that the field is not split in two around it.
    row("bookmark in a link",
        R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt{\*\bkmkstart b}l}}})",
        QStringLiteral("l"), {R"({\*\bkmkstart b})"}, QStringLiteral("link:x kept:"));
    // The group's text before \footnote stays on the page, and what follows the word in the group
    // does not.
    row("text before the destination word", R"({\rtf1 a{b\footnote c}d})", QStringLiteral("abd"),
        {});
    // nested tables
    row("nested table",
        R"({\rtf1\trowd\cellx3000\pard\intbl A\par\pard\intbl\itap2 N1\nestcell N2\nestcell{\*\nesttableprops\trowd\clmgf\cellx1000\cellx2000\nestrow}{\nonesttables N1 N2\par}\pard\intbl\itap1 B\cell\row})",
        QStringLiteral("\nA\nN1\nN2\nB\n"),
        {R"(\itap2 N1\nestcell N2\nestcell{\*\nesttableprops\trowd)",
         R"(\clmgf\cellx1000\cellx2000\nestrow}{\nonesttables\par})"},
        QStringLiteral("depth2 nestcell nestrow:\\trowd\\trgaph108\\trleft0\\clmgf\\cellx1000"));
    // Here the text of the inner row stands inside the properties group. It must be read, and is
    // written back in the usual order, text first and properties after it.
    row("nested row text inside its properties",
        R"({\rtf1\trowd\cellx3000\pard\intbl A\par{\*\nesttableprops\trowd\cellx1000\pard\intbl\itap2 N1\nestcell\nestrow}\pard\intbl\itap1 B\cell\row})",
        QStringLiteral("\nA\nN1\nB\n"), {R"(\itap2 N1\nestcell{\*\nesttableprops)"},
        QStringLiteral("depth2 nestcell nestrow:"));
    // merged cells
    row("merged cells",
        R"({\rtf1\trowd\clmgf\cellx1000\clmrg\cellx2000\clvmgf\cellx3000\pard\intbl a\cell\cell c\cell\row)"
        R"(\trowd\cellx1000\cellx2000\clvmrg\cellx3000\pard\intbl d\cell e\cell\cell\row})",
        QStringLiteral("\na\nc\nd\ne\n"),
        {R"(\clmgf\cellx)", R"(\clmrg\cellx)", R"(\clvmgf\cellx)", R"(\clvmrg\cellx)"},
        QStringLiteral("cell0,0 merge1"));
    // code pages
    row("single-byte font in a double-byte document",
        R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 M;}{\f1\fcharset0 A;}}\f1 J\'e4rvi \f0\'83A})",
        QStringLiteral("Järvi ア"), {});
    // Without a charset the font follows the document: fd is ı in 1254, but ý in 1252.
    row("font without a charset", R"({\rtf1\ansi\ansicpg1254{\fonttbl{\f0 A;}}\f0\'fd})",
        QStringLiteral("ı"), {});
    // list labels
    row("numbered paragraphs",
        R"({\rtf1\pard{\*\pn\pnlvlbody\pndec{\pntxta .}}x\par y\par\pard z})",
        QStringLiteral("1. x\n2. y\nz"), {});
    // In the level text \'03 is the length and \'00 the place of the number, so the label is "(",
    // number, ")". It is built from this definition, and the "a)" stored in \listtext is ignored.
    row("Word list with its own label",
        R"({\rtf1{\*\listtable{\list\listid7{\listlevel\levelnfc4\levelstartat1{\leveltext\'03(\'00);}}}})"
        R"({\*\listoverridetable{\listoverride\listid7\ls1}}\pard\ls1{\listtext a)\tab}x\par\pard\ls1 y\par\pard z})",
        QStringLiteral("(a) x\n(b) y\nz"), {R"({\pntxta )}{\pntxtb (})"});
    row("bullets", R"({\rtf1\pard{\*\pn\pnlvlblt{\pntxtb\'B7}}x\par})", QStringLiteral("• x\n"),
        {});
    // broken hex escapes
    row("broken hex escape", R"({\rtf1 a\'3?b})", QStringLiteral("ab"), {});
    row("broken hex escape before a brace", R"({\rtf1 a{\'3}b})", QStringLiteral("ab"), {});
    row("hex escape cut short", R"({\rtf1 a\'4)", QStringLiteral("a"), {});
}

void TestRtf::keepsWhatItDoesNotModel() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QByteArrayList, written);
    QFETCH(QString, shows);
    QTextDocument first;
    rtf::read(rtf, &first);
    QCOMPARE(rtf::plainText(&first), text);
    QVERIFY2(describe(first).contains(shows), qPrintable(describe(first)));
    // The bytes are looked for one by one in a single output, so a row with several strings says
    // nothing of their order.
    const QByteArray out = rtf::write(&first);
    for (const QByteArray& bytes : written)
        QVERIFY2(out.contains(bytes), out.constData());
    QTextDocument second;
    rtf::read(out, &second);
    QCOMPARE(describe(second), describe(first));
    QCOMPARE(rtf::write(&second), out);
}

void TestRtf::hiddenTextShows() {
    QTextDocument doc;
    rtf::read(R"({\rtf1 a{\v gizli}b})", &doc);
    const QTextCharFormat f = formatOf(doc, QStringLiteral("gizli"));
    QVERIFY(f.boolProperty(rtf::Hidden));
    QCOMPARE(f.underlineStyle(), QTextCharFormat::DotLine);
    // Grey tells this line apart from a dotted underline in the colour of the text.
    QCOMPARE(f.underlineColor(), QColor(Qt::gray));
    QVERIFY(!formatOf(doc, QStringLiteral("b")).boolProperty(rtf::Hidden));
}

void TestRtf::keptGroupsShow() {
    QTextDocument doc;
    rtf::read(R"({\rtf1{\header\pard h\par}a\chftn{\footnote\pard not}b})", &doc);
    // Kept groups are inline objects, which the layout can measure and draw only through a handler
    // registered for their type; reading has to leave one in place.
    QTextObjectInterface* handler = doc.documentLayout()->handlerForObject(rtf::KeptGroupObject);
    QVERIFY(handler);
    QList<QTextCharFormat> kept;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().objectType() == rtf::KeptGroupObject)
            kept.append(it.fragment().charFormat());
    // In document order: the header, the note mark and the footnote.
    QCOMPARE(kept.size(), 3);
    // The header shows nothing, the mark its number, the note a marker.
    QCOMPARE(handler->intrinsicSize(&doc, 0, kept[0]), QSizeF(0, 0));
    QVERIFY(handler->intrinsicSize(&doc, 0, kept[1]).width() > 0);
    QVERIFY(handler->intrinsicSize(&doc, 0, kept[2]).width() > 0);
    QImage image(200, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Painting runs the handler over all three objects, including the one of zero size. No pixels
    // are compared.
    doc.drawContents(&painter);
    painter.end();
    QCOMPARE(doc.toPlainText().size(), 5); // three objects, "a" and "b"
}

void TestRtf::hostileInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("contains");
    QTest::addColumn<int>("maxBlocks");
    // Deep enough to exhaust the call stack of a reader that calls itself for each group.
    const QByteArray open(200000, '{'), close(200000, '}');
    QTest::newRow("deep nesting") << "{\\rtf1 " + open + "x" + close + "}"
                                  << "x" << 10;
    QTest::newRow("never closed") << "{\\rtf1 " + open + "x"
                                  << "x" << 10;
    QTest::newRow("closing too often") << "{\\rtf1 a" + close + "b"
                                       << "a" << 10;
    // The length goes far beyond the input, so all that follows counts as data and only the text
    // before it is required.
    QTest::newRow("huge bin") << QByteArray(R"({\rtf1 a\bin999999999999 xyz})") << "a" << 10;
    // A negative length means no data, and the text after it is read as usual.
    QTest::newRow("negative bin") << QByteArray(R"({\rtf1 a\bin-5 xyz})") << "axyz" << 10;
    QTest::newRow("parameter overflow")
        << QByteArray(
               R"({\rtf1\fs99999999999999999999 a\li-99999999999999999\sl99999999999 \u99999999999 b})")
        << "a" << 10;
    QTest::newRow("long control word") << "{\\rtf1 " + QByteArray(100000, 'a') + "1 x}"
                                       << "x" << 10;
    QTest::newRow("long number") << "{\\rtf1 \\fs" + QByteArray(100000, '9') + " x}"
                                 << "x" << 10;
    // The skip count exceeds the text that follows, so only the character itself is certain to be
    // read.
    QTest::newRow("huge uc") << QByteArray(
                                    R"({\rtf1\uc2147483647\u351 abcdefghijklmnopqrstuvwxyz})")
                             << "ş" << 10;
    QTest::newRow("huge picture size")
        << QByteArray(
               R"({\rtf1 x{\pict\wmetafile8\picw2147483647\pich2147483647\picwgoal2147483647\pichgoal-5\picscalex99999 00}y})")
        << "xy" << 10;
    QTest::newRow("picture claiming huge pixels")
        << QByteArray(
               R"({\rtf1 x{\pict\wbitmap0\picw100000\pich100000\wbmbitspixel32\wbmplanes1\wbmwidthbytes400000 00}y})")
        << "xy" << 10;
    // Short rows that reuse one wide definition of 63 cells: 20,000 of them would ask for
    // 1,260,000 cells from about 240 KB of input.
    QByteArray rows = "{\\rtf1\\trowd";
    for (int i = 0; i < 63; ++i)
        rows += "\\cellx" + QByteArray::number(100 * (i + 1));
    for (int i = 0; i < 20000; ++i)
        rows += "\\intbl x\\row";
    // The limit grows with the input: 240,633 bytes give 1024 + 60,158 = 61,182 blocks, far below
    // what full rows would need.
    QTest::newRow("rows of wide tables") << rows + "}"
                                         << "x" << 1024 + int(rows.size()) / 4;
    // 50,000 cells and no \row that would end them. They are 300,013 bytes, so the limit is 1024 +
    // 75,003 = 76,027.
    QByteArray cells = "{\\rtf1\\intbl ";
    for (int i = 0; i < 50000; ++i)
        cells += "x\\cell";
    QTest::newRow("cells without end") << cells + "}"
                                       << "x" << 1024 + int(cells.size()) / 4;
    QByteArray tabs = "{\\rtf1 ";
    for (int i = 0; i < 50000; ++i)
        tabs += "\\tx100";
    QTest::newRow("tab stops") << tabs + " x}"
                               << "x" << 10;
    QByteArray fonts = "{\\rtf1{\\fonttbl";
    // The font numbers are far apart, up to about 158 million, so a table indexed by them would be
    // huge. The charsets run through all values from 0 to 255, known or not, and the text then
    // uses the second font.
    for (int i = 0; i < 20000; ++i)
        fonts += "{\\f" + QByteArray::number(i * 7919) + "\\fcharset" +
                 QByteArray::number(i % 256) + " F;}";
    QTest::newRow("many fonts") << fonts + "}\\f7919 x}"
                                << "x" << 10;
    QTest::newRow("groups in a picture")
        << "{\\rtf1 {\\pict\\pngblip " + open.left(5000) + "89" + close.left(5000) + "}y}"
        << "y" << 10;
    // A field inside another field's instruction: its result takes the place of the command word,
    // and the outer result must still be shown.
    QTest::newRow("field in field instruction")
        << QByteArray(
               R"({\rtf1{\field{\*\fldinst{\field{\*\fldinst HYPERLINK x}{\fldrslt HYPERLINK}}}{\fldrslt r}}})")
        << "r" << 10;
    // The length is given because of the NULs in the literal. They are dropped from the text.
    QTest::newRow("nul bytes") << QByteArray("{\\rtf1 a\0b\0\0c}", 14) << "abc" << 10;
}

void TestRtf::hostileInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, contains);
    QFETCH(int, maxBlocks);
    QTextDocument doc;
    rtf::read(bytes, &doc);
    QVERIFY2(rtf::plainText(&doc).contains(contains), qPrintable(rtf::plainText(&doc).left(200)));
    // Bounds the size of the document, so that a few bytes cannot grow into masses of paragraphs.
    QVERIFY2(doc.blockCount() <= maxBlocks, qPrintable(QString::number(doc.blockCount())));
    // Whatever was read can be written and read again.
    QTextDocument again;
    rtf::read(rtf::write(&doc), &again);
    // Only the text is compared here; the round trip of formats is left to the other tests.
    QCOMPARE(rtf::plainText(&again), rtf::plainText(&doc));
}

void TestRtf::truncatedFixtures() {
    // Every fixture cut short anywhere still reads its beginning: the
    // paragraphs read from a cut, but for the last one, which the cut may
    // have shortened, are the complete file's first ones, and a longer cut
    // never reads fewer of them right. Empty paragraphs are passed over: a
    // cut inside a table leaves the cells it did not reach empty.
    const auto paragraphs = [](const QString& text) {
        return text.split(u'\n', Qt::SkipEmptyParts);
    };
    for (const QString& name : fixtureNames()) {
        const QByteArray bytes = fixture(name);
        const QStringList full = paragraphs(textOf(bytes));
        // Small files are cut at every byte, larger ones at 150 or somewhat more places: 30,000
        // bytes give a step of 200. The lower bound of 1 keeps the loop moving.
        const int step = std::max<int>(1, int(bytes.size()) / 150);
        qsizetype agreed = 0;
        for (int n = 0; n < bytes.size(); n += step) {
            QTextDocument doc;
            rtf::read(bytes.left(n), &doc);
            // The result is not used; the call shows that a half-read document can be written at
            // all.
            rtf::write(&doc);
            const QStringList read = paragraphs(rtf::plainText(&doc));
            qsizetype same = 0;
            // Counts how many paragraphs from the start agree with the full text, stopping at the
            // first difference.
            while (same < read.size() && same < full.size() && read[same] == full[same])
                ++same;
            const QByteArray where = name.toUtf8() + " cut at " + QByteArray::number(n) + ": " +
                                     read.join(u'|').right(80).toUtf8();
            // One paragraph, the last, may differ. For a cut that reads nothing the right side is
            // -1, which also holds.
            QVERIFY2(same >= read.size() - 1, where.constData());
            QVERIFY2(same >= agreed, where.constData());
            agreed = same;
        }
        // Without only its closing brace the file reads every paragraph.
        QCOMPARE(paragraphs(textOf(bytes.left(bytes.size() - 1))), full);
        QVERIFY2(!full.isEmpty(), qPrintable(name));
    }
}

void TestRtf::randomJunk() {
    // Junk after a sound opening neither loses the text read before it nor
    // makes a document that the writer and the reader disagree on.
    QRandomGenerator random(20240305);
    // The backslash is in the list three times, which makes control words and escapes more
    // frequent.
    static const char alphabet[] = "{}\\\\\\'*abcdefghijklmnopqrstuvwxyz0123456789- ;\r\n";
    for (int round = 0; round < 300; ++round) {
        // The \par closes the first paragraph before the junk starts, so its text has to come
        // through unchanged.
        QByteArray bytes = "{\\rtf1 Bastaki metin\\par ";
        const int length = int(random.bounded(2000));
        for (int i = 0; i < length; ++i) {
            // About one byte in four can have any value, including NUL and the lead bytes of
            // double-byte text.
            if (random.bounded(4) == 0)
                bytes.append(char(random.bounded(256)));
            else
                bytes.append(alphabet[random.bounded(int(sizeof alphabet) - 1)]);
        }
        QTextDocument doc;
        rtf::read(bytes, &doc);
        const QString text = rtf::plainText(&doc);
        QVERIFY2(text.startsWith(QStringLiteral("Bastaki metin\n")),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(text.left(80))));
        QTextDocument again;
        rtf::read(rtf::write(&doc), &again);
        QVERIFY2(rtf::plainText(&again) == text, qPrintable(QString::number(round)));
    }
}

void TestRtf::fuzzRegressions_data() {
    // Inputs the fuzzer once found troublesome, each with the text its
    // first paragraph reads as.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("beginning");
    QTest::newRow("list item moved into a table") << "list-item-moved-into-table.rtf"
                                                  << "Ara paragraf.\n";
}

void TestRtf::fuzzRegressions() {
    QFETCH(QString, name);
    QFETCH(QString, beginning);
    QFile file(rtftest::fixtureDir() + QStringLiteral("/fuzz/") + name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument doc;
    rtf::read(file.readAll(), &doc);
    const QString text = rtf::plainText(&doc);
    QVERIFY2(text.startsWith(beginning), qPrintable(text.left(80)));
    // What was read is written and read back the same.
    QTextDocument again;
    rtf::read(rtf::write(&doc), &again);
    // Compares formats, lists and cells as well as text, since an item that ends up in the wrong
    // place can leave the text unchanged.
    QCOMPARE(describe(again), describe(doc));
}

// Creates the application object before the tests run, which Qt needs for fonts and text layout.
QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
