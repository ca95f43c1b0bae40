// The printed page measured in millimetres: where the two names and the
// content box stand, how long names grow, how long content is cut, what an
// empty page holds. Measured twice: by the rectangles the drawing reports
// and, independently, by the word boxes pdftotext finds in the PDF.

#include "platform/error.h"
#include "print/preparedreport.h"
#include "print/topicpage.h"
#include "testsupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using print::PrintedPage;
using print::TopicPage;
namespace L = print::layout;

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so 60 points come to 21.17 mm.
constexpr double mmPerPoint = 25.4 / 72.0;

// A word of the PDF as pdftotext -bbox gives it, in millimetres.
struct Word {
    // The text is kept as it stands in the tool's HTML, without decoding entities, so words to be
    // searched for should hold no & or < characters.
    QString text;
    QRectF box;
};

// The last argument sends the tool's output to standard output. If the tool does not start or
// finish, the list is empty and the page count keeps the caller's value, which is why callers set
// it to 0 first.
QList<Word> pdfWords(const QString& pdf, int* pages = nullptr) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000))
        return {};
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    // The space after the tag name keeps the search to opening page tags that carry attributes;
    // closing tags do not count.
    if (pages)
        *pages = int(html.count(QStringLiteral("<page ")));
    // The delimiter "re" is needed because the pattern itself holds a bracket followed by a quote,
    // which would end a plain raw string early.
    static const char* const pattern =
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re";
    static const QRegularExpression word(QString::fromLatin1(pattern));
    QList<Word> words;
    // The captures are left, top, right, bottom and text, in that order. The coordinates come in
    // points from the page's top left corner, the same origin and direction as the drawing's
    // rectangles, so scaling is all they need.
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble() * mmPerPoint;
        const double y0 = m.captured(2).toDouble() * mmPerPoint;
        const double x1 = m.captured(3).toDouble() * mmPerPoint;
        const double y1 = m.captured(4).toDouble() * mmPerPoint;
        words.append({m.captured(5), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return words;
}

// Gives the first word equal to the whole text, case included, so "satir1" does not match
// "satir10". The pointer leads into the caller's list: keep that list alive and unchanged while
// using it, and test for null before reading the box.
const Word* findWord(const QList<Word>& words, const QString& text) {
    for (const Word& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// The numbered words let a test tell from the PDF which lines were printed. Each one is a
// paragraph of its own in 10 pt, since \fs counts half points.
QByteArray paragraphs(int count) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    for (int i = 1; i <= count; ++i)
        rtf += "satir" + QByteArray::number(i) + "\\par ";
    return rtf + "}";
}

// The tolerance is absolute, in the unit of the two values, and its limit still counts as near.
bool near(double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance;
}

} // namespace

// The tests share one temporary folder, and each lays out its own page before measuring, so they
// do not depend on each other's files. Geometry reported by the drawing is checked first; the
// checks on the PDF follow where the tool is present.
class TestTopicPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once in initTestCase, which Qt Test runs before the other tests. Without the tool a test
    // skips its PDF part, but checks made before that point have already counted.
    bool m_havePdftotext = false;

    // Lays the page out into a PDF; returns what the drawing reported.
    PrintedPage layOut(const TopicPage& page, const QString& name) {
        return print::savePdf(m_dir.filePath(name), page);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_havePdftotext = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
        // Arial or a metric-compatible face must be there for the measures.
        const QFontInfo info(QFont(QStringLiteral("Arial"), 12));
        // The face is only logged, not checked; the log helps to explain widths that differ
        // between machines.
        qInfo() << "Arial is drawn with" << info.family();
    }

    void fixedPartsStandWhereTheLayoutPutsThem() {
        const PrintedPage p = layOut(
            {QStringLiteral("Giriş"), QStringLiteral("Başlarken"), testsupport::rtfPage("Merhaba")},
            QStringLiteral("fixed.pdf"));
        QCOMPARE(p.QRBand1, QRectF(10, 10, 190, 10.58));
        QCOMPARE(p.QRDBRichText1, QRectF(21.17, 21.17, 169.60, 258.50));
        // The right edge is 21.17 + 169.60 = 190.77 and the bottom 21.17 + 258.50 = 279.67. Both
        // are sums of floating point numbers, hence the small tolerance.
        QVERIFY(near(p.QRDBRichText1.right(), 190.77, 0.001));
        QVERIFY(near(p.QRDBRichText1.bottom(), 279.67, 0.001));
        // The topic name is centred on 101.15 mm, top at 10; the subtopic
        // starts at 20.58 mm, top at 16.35.
        QVERIFY(near(p.QRDBText1.center().x(), 101.15, 0.001));
        QCOMPARE(p.QRDBText1.top(), 10.0);
        QCOMPARE(p.QRDBText1.height(), 6.09);
        QCOMPARE(p.QRDBText2.left(), 20.58);
        QCOMPARE(p.QRDBText2.top(), 16.35);
        QCOMPARE(p.QRDBText2.height(), 4.50);
    }

    // The PDF itself: the words stand where the drawing says.
    void pdfWordsStandInTheirBoxes() {
        if (!m_havePdftotext)
            QSKIP("pdftotext (poppler-utils) is not installed");
        const TopicPage page{QStringLiteral("Giriş"), QStringLiteral("Başlarken"),
                             testsupport::rtfPage("Merhaba")};
        const PrintedPage p = layOut(page, QStringLiteral("words.pdf"));
        int pages = 0;
        const QList<Word> words = pdfWords(m_dir.filePath(QStringLiteral("words.pdf")), &pages);
        QCOMPARE(pages, 1);
        const Word* konu = findWord(words, QStringLiteral("Giriş"));
        const Word* altkonu = findWord(words, QStringLiteral("Başlarken"));
        const Word* content = findWord(words, QStringLiteral("Merhaba"));
        // This check must come before the boxes are read, because findWord gives null for a
        // missing word.
        QVERIFY(konu && altkonu && content);
        // Horizontal positions to a few tenths of a millimetre (glyph side
        // bearings); vertical ones within the line's box.
        QVERIFY2(near(konu->box.left(), p.QRDBText1.left(), 0.3),
                 qPrintable(QString::number(konu->box.left())));
        QVERIFY2(near(konu->box.right(), p.QRDBText1.right(), 0.3),
                 qPrintable(QString::number(konu->box.right())));
        QVERIFY(near(konu->box.center().x(), 101.15, 0.3));
        // The word may stand anywhere between 9.7 and 16.39 mm, because its box is not expected to
        // fill the line's height.
        QVERIFY(konu->box.top() >= 10.0 - 0.3 && konu->box.bottom() <= 10.0 + 6.09 + 0.3);
        QVERIFY2(near(altkonu->box.left(), 20.58, 0.3),
                 qPrintable(QString::number(altkonu->box.left())));
        QVERIFY(altkonu->box.top() >= 16.35 - 0.3 && altkonu->box.bottom() <= 16.35 + 4.5 + 0.3);
        QVERIFY2(near(content->box.left(), 21.17, 0.3),
                 qPrintable(QString::number(content->box.left())));
        // Only the top is held here, between 20.87 and 23.17 mm, to show that the content starts
        // at the upper edge of its box.
        QVERIFY2(content->box.top() >= 21.17 - 0.3 && content->box.top() < 21.17 + 2,
                 qPrintable(QString::number(content->box.top())));
        // The 12 pt name is taller than the 10 pt one, the 9 pt content smaller still.
        QVERIFY(konu->box.height() > altkonu->box.height());
    }

    // The three rows give names of one character, of well over 20 characters and of none. The test
    // body tells the long row from the others by the length of the first name.
    void longNamesGrowAsDesigned_data() {
        QTest::addColumn<QString>("konu");
        QTest::addColumn<QString>("altkonu");
        QTest::newRow("short") << QStringLiteral("A") << QStringLiteral("B");
        QTest::newRow("long")
            << QStringLiteral("Çok uzun bir konu adı ki sayfanın ortasından iki yana taşar")
            << QStringLiteral("Bir o kadar uzun alt konu adı sağa doğru büyür ve hiç bölünmez");
        QTest::newRow("empty") << QString() << QString();
    }
    void longNamesGrowAsDesigned() {
        QFETCH(QString, konu);
        QFETCH(QString, altkonu);
        const PrintedPage p = layOut({konu, altkonu, {}}, QStringLiteral("names.pdf"));
        // The topic name keeps its centre and the subtopic its left edge, whatever their lengths.
        // Heights stay fixed as well, so a name that wrapped to a second line would show here.
        QVERIFY(near(p.QRDBText1.center().x(), 101.15, 0.001));
        QCOMPARE(p.QRDBText1.height(), 6.09);
        QCOMPARE(p.QRDBText2.left(), 20.58);
        QCOMPARE(p.QRDBText2.height(), 4.50);
        // Growth differs between the two: the topic name spreads to both sides of its centre, the
        // subtopic to the right only. A topic name wider than 100 mm reaches left past 101.15 - 50
        // = 51.15 mm, which satisfies the limit of 95.46 - 40 = 55.46.
        if (konu.size() > 20) {
            QVERIFY(p.QRDBText1.width() > 100);
            QVERIFY(p.QRDBText1.left() < 95.46 - 40);
            QVERIFY(p.QRDBText2.width() > 100);
        }
        // An empty name has no width, yet its rectangle still stands centred on 101.15 mm, as
        // checked above.
        if (konu.isEmpty())
            QCOMPARE(p.QRDBText1.width(), 0.0);
        if (konu.size() <= 20)
            return;
        if (!m_havePdftotext)
            QSKIP("pdftotext (poppler-utils) is not installed");
        // On one line each: every word of a name has the same top.
        const QList<Word> words = pdfWords(m_dir.filePath(QStringLiteral("names.pdf")));
        // The first and the last word of each name are picked because they occur once on the page.
        // A word such as "uzun" stands in both names, and findWord would give whichever came
        // first.
        const Word* first = findWord(words, QStringLiteral("Çok"));
        const Word* last = findWord(words, QStringLiteral("taşar"));
        QVERIFY(first && last);
        QVERIFY(near(first->box.top(), last->box.top(), 0.01));
        QVERIFY(near(first->box.left(), p.QRDBText1.left(), 0.3));
        QVERIFY(near(last->box.right(), p.QRDBText1.right(), 0.3));
        const Word* subFirst = findWord(words, QStringLiteral("Bir"));
        const Word* subLast = findWord(words, QStringLiteral("bölünmez"));
        QVERIFY(subFirst && subLast);
        QVERIFY(near(subFirst->box.top(), subLast->box.top(), 0.01));
        QVERIFY(near(subFirst->box.left(), 20.58, 0.3));
    }

    void longContentIsCutAtTheBoxOnOnePage() {
        const PrintedPage p = layOut({QStringLiteral("K"), QStringLiteral("A"), paragraphs(400)},
                                     QStringLiteral("long.pdf"));
        // contentHeight is the full height of the content and contentShown the part that was
        // printed. Requiring more than two boxes, 517 mm, makes sure that the page really had
        // something to cut.
        QVERIFY(p.contentHeight > 258.50 * 2);
        QVERIFY(p.contentShown <= 258.50);
        // Whole lines only: at most one line's height is left empty.
        QVERIFY2(p.contentShown > 258.50 - 6, qPrintable(QString::number(p.contentShown)));
        if (!m_havePdftotext)
            QSKIP("pdftotext (poppler-utils) is not installed");
        int pages = 0;
        const QList<Word> words = pdfWords(m_dir.filePath(QStringLiteral("long.pdf")), &pages);
        QCOMPARE(pages, 1);
        QVERIFY(findWord(words, QStringLiteral("satir1")));
        // With the last paragraph missing and a single page counted, the rest was dropped and not
        // carried over to a second page.
        QVERIFY(!findWord(words, QStringLiteral("satir400")));
        int lastShown = 0;
        for (const Word& w : words) {
            if (!w.text.startsWith(QStringLiteral("satir")))
                continue;
            // The limit is 21.17 + 258.50 = 279.67 mm with no tolerance, so a line that crosses
            // the lower edge even slightly fails. The message names the word with its top and
            // bottom.
            QVERIFY2(
                w.box.bottom() <= 21.17 + 258.50,
                qPrintable(
                    QStringLiteral("%1 %2 %3").arg(w.text).arg(w.box.top()).arg(w.box.bottom())));
            // "satir" has five letters, so mid(5) leaves the number: "satir42" gives 42.
            lastShown = qMax(lastShown, w.text.mid(5).toInt());
        }
        // Every line up to the last one shown is there, none cut in two.
        int count = 0;
        for (const Word& w : words)
            count += w.text.startsWith(QStringLiteral("satir")) ? 1 : 0;
        QCOMPARE(count, lastShown);
        // Equal counts would also hold for a page without any line; this lower limit rules that
        // out.
        QVERIFY(lastShown > 30);
    }

    void emptyContentPrintsTheNamesOnly() {
        const PrintedPage p = layOut({QStringLiteral("Konu"), QStringLiteral("Altkonu"), {}},
                                     QStringLiteral("empty.pdf"));
        QVERIFY(p.contentShown <= p.contentHeight);
        // Empty content may still measure as one blank line, so the height is held under 6 mm and
        // not to zero.
        QVERIFY(p.contentHeight < 6);
        if (!m_havePdftotext)
            QSKIP("pdftotext (poppler-utils) is not installed");
        int pages = 0;
        const QList<Word> words = pdfWords(m_dir.filePath(QStringLiteral("empty.pdf")), &pages);
        QCOMPARE(pages, 1);
        QStringList texts;
        for (const Word& w : words)
            texts << w.text;
        // The whole list is compared, so a stray word such as a page number or a placeholder would
        // fail the test.
        QCOMPARE(texts, (QStringList{"Konu", "Altkonu"}));
    }

    // Content without a font of its own is set in Arial 9 pt: plain text
    // comes out as the same word in an explicit Arial 9 pt.
    void contentWithoutFontIsArialNine() {
        if (!m_havePdftotext)
            QSKIP("pdftotext (poppler-utils) is not installed");
        // The first page gets bare text with no RTF header, the second the same word with its font
        // and size spelled out; \fs18 is 9 pt in half points.
        layOut({QString(), QString(), QByteArray("Dokuz")}, QStringLiteral("plain.pdf"));
        layOut({QString(), QString(),
                QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs18 Dokuz\\par}")},
               QStringLiteral("explicit.pdf"));
        const QList<Word> plain = pdfWords(m_dir.filePath(QStringLiteral("plain.pdf")));
        const QList<Word> explicitNine = pdfWords(m_dir.filePath(QStringLiteral("explicit.pdf")));
        // Both names are empty, so the content's word must be the only one on the page.
        QCOMPARE(plain.size(), 1);
        QCOMPARE(explicitNine.size(), 1);
        QVERIFY(near(plain.first().box.width(), explicitNine.first().box.width(), 0.05));
        QVERIFY(near(plain.first().box.height(), explicitNine.first().box.height(), 0.05));
        QVERIFY(near(plain.first().box.left(), 21.17, 0.3));
        // 9 pt: the word box of the face is about 1.15 times the size.
        QVERIFY2(near(plain.first().box.height() / mmPerPoint, 9 * 1.15, 0.6),
                 qPrintable(QString::number(plain.first().box.height() / mmPerPoint)));
    }

    // The content includes Turkish letters and is compared as bytes, so the report file must keep
    // the RTF exactly and not an equivalent of it.
    void preparedReportRoundTrip() {
        const TopicPage page{QStringLiteral("Giriş"), QStringLiteral("Başlarken"),
                             testsupport::rtfPage("İçerik ğüşöç")};
        const QString file = m_dir.filePath(QStringLiteral("page.skr"));
        print::savePreparedReport(file, page);
        const TopicPage back = print::loadPreparedReport(file);
        QCOMPARE(back.konu, page.konu);
        QCOMPARE(back.altkonu, page.altkonu);
        QCOMPARE(back.aciklama, page.aciklama);
    }

    // The damaged samples are made from a report that was really saved, so each differs from a
    // valid file in one respect and follows the format if it changes.
    void brokenPreparedReportsAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray good;
        {
            const QString file = m_dir.filePath(QStringLiteral("good.skr"));
            print::savePreparedReport(file, {QStringLiteral("a"), QStringLiteral("b"), "c"});
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            good = f.readAll();
        }
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("merhaba\n");
        QTest::newRow("truncated") << good.left(good.size() - 3);
        // A complete report followed by one extra byte must be refused too: the reader has to
        // reach the exact end of the file.
        QTest::newRow("trailing") << good + "x";
        // Keeps the 17 characters of the heading and the 4 bytes after it, then puts 7ffffff0
        // where the file goes on. Read as a length that is 2147483632 bytes, with none of them
        // present.
        QByteArray huge = good.left(int(qstrlen("SARMALKENT RAPOR\n")) + 4);
        huge += QByteArray::fromHex("7ffffff0");
        QTest::newRow("huge length") << huge;
    }
    void brokenPreparedReportsAreRefused() {
        QFETCH(QByteArray, bytes);
        const QString file = m_dir.filePath(QStringLiteral("broken.skr"));
        QFile f(file);
        // The rows share one file name, so the content of the row before must be gone before the
        // new bytes are written.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closing writes out the buffered bytes; the loader opens the file by name and would
        // otherwise see an incomplete one.
        f.close();
        try {
            print::loadPreparedReport(file);
            // Reached only if loading did not throw. An exception of another type is not caught
            // here, so it fails the test as well.
            QFAIL("loaded");
        } catch (const platform::Error& error) {
            // Only the ending of the message is fixed by the test, which leaves its beginning
            // free.
            QVERIFY(error.text().endsWith(QStringLiteral("bir rapor dosyası değil")));
        }
    }

    void unwritableFilesRaiseAClearError() {
        const QString file = m_dir.filePath(QStringLiteral("no/such/folder/page.pdf"));
        // Both ways of saving go to a folder that was never created, and both must raise the same
        // type of error with the same ending.
        for (int kind = 0; kind < 2; ++kind) {
            try {
                if (kind == 0)
                    print::savePdf(file, {});
                else
                    print::savePreparedReport(file, {});
                QFAIL("saved");
            } catch (const platform::Error& error) {
                QVERIFY(error.text().endsWith(QStringLiteral("dosyası yazılamadı")));
            }
        }
    }
};

SK_TEST_MAIN(TestTopicPage)
#include "test_topicpage.moc"
