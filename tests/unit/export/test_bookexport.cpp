// The export checked by the tools of the side that receives it: poppler and
// qpdf for PDF, LibreOffice for ODT and RTF, an HTML check of links and
// pictures, and the book's own text for Markdown and plain text.

#include "export/bookexport.h"
#include "exportbook.h"
#include "platform/error.h"
#include "print/topicpage.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

// qpdf's own smart pointers are std::shared_ptr (the library's newest API).
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using bookexport::Format;
using bookexport::Options;
using bookexport::Scope;

namespace {

struct Run {
    int exitCode = -1;
    QString out;
};

Run run(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

// Whether each text occurs in the haystack after the one before it.
QString missingInOrder(const QString& haystack, const QStringList& texts) {
    qsizetype from = 0;
    for (const QString& text : texts) {
        const qsizetype at = haystack.indexOf(text, from);
        if (at < 0)
            return text;
        from = at + text.size();
    }
    return QString();
}

QString fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Whitespace of any kind as one space: tools break lines where they like.
QString squeezed(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// The words "w0001" ... in the text, each with how often it occurs.
QHash<QString, int> markedWords(const QString& text) {
    QHash<QString, int> seen;
    for (auto it = QRegularExpression(QStringLiteral("\\bw\\d{4}\\b")).globalMatch(text);
         it.hasNext();)
        ++seen[it.next().captured(0)];
    return seen;
}

// One long paragraph of numbered words, `count` of them.
QByteArray longParagraph(int count) {
    QByteArray body;
    for (int i = 1; i <= count; ++i)
        body += "w" + QByteArray::number(i).rightJustified(4, '0') + " ";
    return exportbook::page(body);
}

// What is wrong with an HTML page as a browser and a checker read it: not
// UTF-8, no Turkish language, elements closed in the wrong order or left
// open. Empty when nothing is.
QString htmlFault(const QByteArray& bytes) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return QStringLiteral("not UTF-8");
    if (!text.startsWith(QStringLiteral("<!DOCTYPE html>")))
        return QStringLiteral("no doctype");
    if (!text.contains(QStringLiteral("<html lang=\"tr\">")) ||
        !text.contains(QStringLiteral("<meta charset=\"utf-8\">")))
        return QStringLiteral("no Turkish language or character set");
    static const QSet<QString> empty{"meta", "br", "img", "hr", "col", "link", "input"};
    QStringList open;
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)([^>]*)>"));
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2).toLower();
        if (m.captured(1).isEmpty()) {
            if (!empty.contains(name) && !m.captured(3).endsWith(QLatin1Char('/')))
                open << name;
        } else if (open.isEmpty() || open.takeLast() != name) {
            return QStringLiteral("</%1> closes nothing open").arg(name);
        }
    }
    return open.isEmpty() ? QString() : QStringLiteral("left open: ") + open.join(QLatin1Char(' '));
}

} // namespace

class TestBookExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_book;
    QString m_office; // LibreOffice's own profile for the tests

    bookexport::Source source() const { return {m_book, exportbook::password, {}}; }

    QString target(const QString& name) const { return m_dir.filePath(name); }

    QString exported(Format format, const QString& name, Scope scope = {},
                     bool hidden = false) const {
        Options options;
        options.format = format;
        options.target = target(name);
        options.scope = scope;
        options.includeHidden = hidden;
        options.replace = true;
        bookexport::exportBook(source(), options);
        return options.target;
    }

    // LibreOffice converts the file; returns the converted file's path.
    QString officeConverted(const QString& file, const QString& to) {
        const QString out = target(QStringLiteral("office"));
        QDir().mkpath(out);
        const Run r = run(QStringLiteral("soffice"),
                          {QStringLiteral("-env:UserInstallation=file://") + m_office,
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), to,
                           QStringLiteral("--outdir"), out, file},
                          240000);
        if (r.exitCode != 0)
            return QString();
        const QString ext = to.section(QLatin1Char(':'), 0, 0);
        return out + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + ext;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_book = m_dir.filePath(QStringLiteral("kitap.mdb"));
        m_office = m_dir.filePath(QStringLiteral("lo-profile"));
        testsupport::makeBook(m_book, exportbook::password, exportbook::pages());
    }

    // Plain text and Markdown carry the book's text in the tree's order,
    // with the topics and pages as headings; hidden text only when asked.
    void textFormats_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("topicMark");
        QTest::addColumn<QString>("pageMark");
        QTest::newRow("text") << int(Format::Text) << "==="
                              << "---";
        QTest::newRow("markdown") << int(Format::Markdown) << "# "
                                  << "## ";
    }
    void textFormats() {
        QFETCH(int, format);
        QFETCH(QString, topicMark);
        QFETCH(QString, pageMark);
        const Format f = Format(format);
        const QString text = fileText(exported(f, QStringLiteral("kitap.") + formatName(f)));
        QCOMPARE(missingInOrder(text, exportbook::treeOrder()), QString());
        QCOMPARE(missingInOrder(text, exportbook::pageTexts()), QString());
        const QStringList lines = text.split(QLatin1Char('\n'));
        auto starting = [&](const QString& mark) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& line) { return line.startsWith(mark); });
        };
        QCOMPARE(starting(topicMark), 2);
        QCOMPARE(starting(pageMark), 5);
        QVERIFY(!text.contains(QStringLiteral("GIZLISOZ")));
        QVERIFY(!text.contains(QChar(QChar::ObjectReplacementCharacter)));
        const QString withHidden =
            fileText(exported(f, QStringLiteral("gizli.") + formatName(f), {}, true));
        QVERIFY(withHidden.contains(QStringLiteral("GIZLISOZ")));
        if (f == Format::Markdown) {
            // Pictures (the object's too) travel inside, tables as tables.
            QCOMPARE(text.count(QStringLiteral("](data:image/png;base64,")), 2);
            QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\|\\s*Hucre bir\\s*\\|"))));
        }
    }

    // One page or one topic: only its pages come out.
    void scopes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("subtopic");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("topic") << int(Scope::Topic) << "Ekler"
                               << "" << QStringList{"Nesne", "sonrasi", "Boş sayfa"}
                               << QStringList{"Giriş", "Merhaba"};
        QTest::newRow("page") << int(Scope::Page) << "Giriş"
                              << "Son söz" << QStringList{"Son söz", "Kitabın son sözü."}
                              << QStringList{"Merhaba", "Ekler", "Hucre"};
    }
    void scopes() {
        QFETCH(int, kind);
        QFETCH(QString, topic);
        QFETCH(QString, subtopic);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString text = fileText(exported(Format::Text, QStringLiteral("kapsam.txt"),
                                               Scope{Scope::Kind(kind), topic, subtopic}));
        QCOMPARE(missingInOrder(text, present), QString());
        for (const QString& a : absent)
            QVERIFY2(!text.contains(a), qPrintable(a));
    }

    void unknownScope() {
        Options options;
        options.format = Format::Text;
        options.target = target(QStringLiteral("yok.txt"));
        options.scope = {Scope::Topic, QStringLiteral("Olmayan"), QString()};
        try {
            bookexport::exportBook(source(), options);
            QFAIL("no error");
        } catch (const platform::Error& error) {
            QCOMPARE(error.text(), QStringLiteral("Kitapta \"Olmayan\" konusu yok."));
        }
        QVERIFY(!QFileInfo::exists(options.target));
    }

    // HTML: one valid UTF-8 file in Turkish whose contents link to anchors
    // that exist and whose pictures are inside.
    void html() {
        const QString text = fileText(exported(Format::Html, QStringLiteral("kitap.html")));
        QVERIFY(text.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(text.contains(QStringLiteral("<html lang=\"tr\">")));
        QVERIFY(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QCOMPARE(missingInOrder(text, exportbook::pageTexts()), QString());
        const auto ids = QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).globalMatch(text);
        QSet<QString> anchors;
        for (auto it = ids; it.hasNext();)
            anchors.insert(it.next().captured(1));
        int links = 0;
        for (auto it = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).globalMatch(text);
             it.hasNext();) {
            const QString href = it.next().captured(1);
            QVERIFY2(href.startsWith(QLatin1Char('#')), qPrintable(href));
            QVERIFY2(anchors.contains(href.mid(1)), qPrintable(href));
            ++links;
        }
        QCOMPARE(links, 7); // two topics, five pages
        for (auto it =
                 QRegularExpression(QStringLiteral("<img [^>]*src=\"([^\"]*)\"")).globalMatch(text);
             it.hasNext();)
            QVERIFY(it.next().captured(1).startsWith(QStringLiteral("data:image/png;base64,")));
        QCOMPARE(text.count(QStringLiteral("<img ")), 2);
        QVERIFY(text.contains(QStringLiteral("<table")));
        // Every element opened is closed (tags the HTML writer leaves open
        // by the language's rules aside).
        for (const char* tag : {"section", "table", "nav", "main", "ul", "h1", "h2"})
            QCOMPARE(text.count(QStringLiteral("<%1").arg(QLatin1String(tag))),
                     text.count(QStringLiteral("</%1>").arg(QLatin1String(tag))));
    }

    // PDF: checked with poppler and qpdf: the outline has the topics and
    // pages, the contents come first, every page's text is there in order,
    // the fonts are embedded and each page starts a sheet of its own.
    void pdf() {
        const QString file = exported(Format::Pdf, QStringLiteral("kitap.pdf"));
        const Run info = run(QStringLiteral("pdfinfo"), {file});
        QCOMPARE(info.exitCode, 0);
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out);
        QVERIFY(pages.hasMatch());
        QCOMPARE(pages.captured(1).toInt(), 6); // contents + five pages
        QVERIFY(info.out.contains(QStringLiteral("A4")));

        const Run text = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        const QString all = squeezed(text.out);
        QVERIFY(all.startsWith(QStringLiteral(" İçindekiler")) ||
                all.startsWith(QStringLiteral("İçindekiler")));
        QCOMPARE(missingInOrder(all, exportbook::pageTexts()), QString());
        QVERIFY(!all.contains(QStringLiteral("GIZLISOZ")));
        // The sheet numbers in the footer and in the contents agree: "Son
        // söz" is the fourth page, on sheet 4 after the contents sheet.
        const QStringList sheets = text.out.split(QLatin1Char('\f'));
        QVERIFY(sheets.size() >= 6);
        QVERIFY(sheets[3].contains(QStringLiteral("Kitabın son sözü.")));
        QVERIFY(squeezed(sheets[3]).trimmed().endsWith(QStringLiteral("4")));
        QVERIFY(sheets[0].contains(QRegularExpression(QStringLiteral("Son söz\\s+4"))));

        const Run fonts = run(QStringLiteral("pdffonts"), {file});
        QCOMPARE(fonts.exitCode, 0);
        const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(columns.size() >= 5 && columns.at(columns.size() - 5) == QLatin1String("yes"),
                     qPrintable(line));
        }

        QPDF pdf;
        pdf.processFile(QFile::encodeName(file).constData());
        QPDFOutlineDocumentHelper outline(pdf);
        QStringList titles;
        std::vector<QPDFOutlineObjectHelper> top = outline.getTopLevelOutlines();
        QPDFPageDocumentHelper pageHelper(pdf);
        const auto all_pages = pageHelper.getAllPages();
        QStringList targets;
        for (auto& item : top) {
            titles << QString::fromStdString(item.getTitle());
            for (auto& kid : item.getKids()) {
                titles << QStringLiteral("  ") + QString::fromStdString(kid.getTitle());
                const QPDFObjectHandle page = kid.getDestPage();
                for (size_t i = 0; i < all_pages.size(); ++i)
                    if (all_pages[i].getObjectHandle().getObjGen() == page.getObjGen())
                        targets << QString::number(i + 1);
            }
        }
        QCOMPARE(titles,
                 (QStringList{"Giriş", "  Türkçe " + exportbook::turkish, "  Resim ve tablo",
                              "  Son söz", "Ekler", "  Nesne", "  Boş sayfa"}));
        QCOMPARE(targets, (QStringList{"2", "3", "4", "5", "6"}));
    }

    // A page longer than a sheet goes on over more sheets, no line lost.
    void pdfLongPage() {
        QByteArray body;
        for (int i = 1; i <= 150; ++i)
            body += "Satir " + QByteArray::number(i) + "\\par ";
        const QString book = m_dir.filePath(QStringLiteral("uzun.mdb"));
        testsupport::makeBook(
            book, exportbook::password,
            {{QStringLiteral("Uzun"), QStringLiteral("Sayfa"), exportbook::page(body)}});
        Options options;
        options.format = Format::Pdf;
        options.target = target(QStringLiteral("uzun.pdf"));
        bookexport::exportBook({book, exportbook::password, {}}, options);
        const Run text = run(QStringLiteral("pdftotext"), {options.target, QStringLiteral("-")});
        const QStringList sheets = text.out.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(sheets.size() >= 4, qPrintable(QString::number(sheets.size())));
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("Satir %1\n").arg(i);
        QCOMPARE(missingInOrder(text.out, lines), QString());
        // ... and none twice: a line at a sheet's edge is on one sheet only.
        QCOMPARE(text.out.count(QStringLiteral("Satir ")), 150);
        // The header band is on every sheet of the page.
        for (int s = 1; s < sheets.size(); ++s)
            QVERIFY2(sheets[s].contains(QStringLiteral("Uzun")), qPrintable(QString::number(s)));
    }

    // The page's fonts travel with the ODT: LibreOffice finds each run's own
    // font name, not the family the system put in its place.
    void odtFonts() {
        const QString book = m_dir.filePath(QStringLiteral("yazitipi.mdb"));
        testsupport::makeBook(book, exportbook::password,
                              {{QStringLiteral("Yazı"), QStringLiteral("Tipleri"),
                                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New "
                                "Roman;}{\\f1\\fmodern Courier New;}}\\pard\\f0 Tirnakli metin "
                                "\\f1 Daktilo metni\\par}"}});
        Options options;
        options.format = Format::Odt;
        options.target = target(QStringLiteral("yazitipi.odt"));
        bookexport::exportBook({book, exportbook::password, {}}, options);
        const QString flat = officeConverted(options.target, QStringLiteral("fodt"));
        QVERIFY2(!flat.isEmpty(), "LibreOffice did not convert the file");
        const QString xml = fileText(flat);
        // The font of the span a text is in, through the span's style.
        auto fontOf = [&](const QString& text) {
            const QRegularExpressionMatch span =
                QRegularExpression(QStringLiteral("<text:span text:style-name=\"([^\"]+)\">") +
                                   QRegularExpression::escape(text))
                    .match(xml);
            if (!span.hasMatch())
                return QStringLiteral("(no span)");
            const QRegularExpressionMatch font =
                QRegularExpression(
                    QStringLiteral("<style:style style:name=\"%1\"[^>]*>\\s*"
                                   "<style:text-properties[^>]*style:font-name=\"([^\"]+)\"")
                        .arg(QRegularExpression::escape(span.captured(1))))
                    .match(xml);
            return font.hasMatch() ? font.captured(1) : QStringLiteral("(no font)");
        };
        QCOMPARE(fontOf(QStringLiteral("Tirnakli metin")), QStringLiteral("Times New Roman"));
        QCOMPARE(fontOf(QStringLiteral("Daktilo metni")), QStringLiteral("Courier New"));
    }

    // ODT and RTF as LibreOffice reads them: the text, the pictures and the
    // table; the ODT's topics and pages as headings of two levels.
    void office_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("odt") << int(Format::Odt);
        QTest::newRow("rtf") << int(Format::Rtf);
    }
    void office() {
        QFETCH(int, format);
        const Format f = Format(format);
        const QString file = exported(f, QStringLiteral("ofis.") + formatName(f));
        const QString html = officeConverted(file, QStringLiteral("html"));
        QVERIFY2(!html.isEmpty(), "LibreOffice did not convert the file");
        const QString text = fileText(html);
        QCOMPARE(missingInOrder(squeezed(text), exportbook::pageTexts()), QString());
        QVERIFY(!text.contains(QStringLiteral("GIZLISOZ")));
        QVERIFY(text.contains(QStringLiteral("<table")));
        QVERIFY(text.count(QStringLiteral("<img ")) >= 2);
        // Each topic and page is there under its name.
        QCOMPARE(missingInOrder(squeezed(text), exportbook::treeOrder()), QString());
        if (f == Format::Odt) {
            // The word processor's navigator shows the tree: the topics are
            // headings of the first level, the pages of the second.
            QStringList headings;
            const QRegularExpression heading(QStringLiteral("<h([1-6])(?:\\s[^>]*)?>(.*?)</h\\1>"),
                                             QRegularExpression::DotMatchesEverythingOption);
            for (auto it = heading.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                QString name = m.captured(2);
                name.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
                headings << m.captured(1) + QLatin1Char(' ') + squeezed(name).trimmed();
            }
            const QStringList tree = exportbook::treeOrder();
            QCOMPARE(headings,
                     (QStringList{"1 " + tree[0], "2 " + tree[1], "2 " + tree[2], "2 " + tree[3],
                                  "1 " + tree[4], "2 " + tree[5], "2 " + tree[6]}));
            // The package still opens with its type, first and not compressed.
            const Run list = run(QStringLiteral("unzip"), {QStringLiteral("-Z"), file});
            const QStringList entries = list.out.split(QLatin1Char('\n'))
                                            .filter(QRegularExpression(QStringLiteral("^[-d]")));
            QVERIFY2(!entries.isEmpty() && entries.first().contains(QRegularExpression(
                                               QStringLiteral(" stor .* mimetype$"))),
                     qPrintable(list.out));
        }
    }

    // Pages written apart and put together keep each its own formatting:
    // two pages whose fonts, colours and paragraph formats the writers
    // number alike come out each as it was.
    void officeKeepsEachPagesFormat_data() { office_data(); }
    void officeKeepsEachPagesFormat() {
        QFETCH(int, format);
        const Format f = Format(format);
        const QString book = m_dir.filePath(QStringLiteral("bicimler.mdb"));
        if (!QFileInfo::exists(book))
            testsupport::makeBook(
                book, exportbook::password,
                {{QStringLiteral("Biçim"), QStringLiteral("Kırmızı"),
                  "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier "
                  "New;}}{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\qc\\f1\\fs24\\cf1\\b "
                  "Kirmizi ortada\\b0\\par}"},
                 {QStringLiteral("Biçim"), QStringLiteral("Mavi"),
                  "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
                  "Roman;}}{\\colortbl ;\\red0\\green0\\blue255;}\\pard\\qr\\f1\\fs24\\cf1\\i "
                  "Mavi sagda\\i0\\par}"}});
        Options options;
        options.format = f;
        options.target = target(QStringLiteral("bicimler.") + formatName(f));
        options.replace = true;
        bookexport::exportBook({book, exportbook::password, {}}, options);
        const QString html =
            squeezed(fileText(officeConverted(options.target, QStringLiteral("html"))));
        QVERIFY(!html.isEmpty());
        // The paragraph that holds each text, as LibreOffice wrote it.
        auto paragraph = [&](const QString& text) {
            const qsizetype at = html.indexOf(text);
            if (at < 0)
                return QString();
            const qsizetype start = html.lastIndexOf(QStringLiteral("<p"), at);
            return html.mid(start, at - start).toLower();
        };
        const QString red = paragraph(QStringLiteral("Kirmizi ortada"));
        const QString blue = paragraph(QStringLiteral("Mavi sagda"));
        QVERIFY2(red.contains(QStringLiteral("#ff0000")) &&
                     red.contains(QStringLiteral("center")) && red.contains(QStringLiteral("<b>")),
                 qPrintable(red));
        QVERIFY2(blue.contains(QStringLiteral("#0000ff")) &&
                     blue.contains(QStringLiteral("right")) && blue.contains(QStringLiteral("<i>")),
                 qPrintable(blue));
        // The RTF names its fonts (Qt's ODF writer names the font the
        // system resolved the family to instead).
        if (f == Format::Rtf) {
            QVERIFY2(red.contains(QStringLiteral("courier")), qPrintable(red));
            QVERIFY2(blue.contains(QStringLiteral("times")), qPrintable(blue));
        }
    }

    // HTML as a folder: an index page and one page per subtopic, each valid
    // UTF-8 HTML in Turkish; every link and picture resolves inside the
    // folder, by a relative address, so the folder works wherever it goes.
    void htmlFolder() {
        const QString first = exported(Format::HtmlFolder, QStringLiteral("site"));
        // Moved elsewhere, it still works.
        const QString folder = target(QStringLiteral("tasindi/site"));
        QVERIFY(QDir().mkpath(target(QStringLiteral("tasindi"))));
        QVERIFY(QDir().rename(first, folder));
        const QDir dir(folder);
        QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        QVERIFY(pages.removeOne(QStringLiteral("index.html")));
        QCOMPARE(pages.size(), 5); // one per subtopic
        QHash<QString, QString> texts;
        int pictures = 0;
        for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files)) {
            const QByteArray bytes = testsupport::fileBytes(dir.filePath(name));
            QCOMPARE(htmlFault(bytes), QString());
            const QString text = QString::fromUtf8(bytes);
            texts.insert(name, text);
            static const QRegularExpression address(
                QStringLiteral("(?:href|src)=\"([^\"#]*)(?:#[^\"]*)?\""));
            for (auto it = address.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString link = m.captured(1);
                QVERIFY2(!link.isEmpty() && QDir::isRelativePath(link) &&
                             !link.contains(QLatin1String("://")) &&
                             !link.contains(QLatin1String("..")),
                         qPrintable(name + QStringLiteral(": ") + link));
                const QString resolved = QDir::cleanPath(dir.filePath(link));
                QVERIFY2(QFileInfo(resolved).isFile(),
                         qPrintable(name + QStringLiteral(": ") + link));
                if (m.captured(0).startsWith(QLatin1String("src"))) {
                    QVERIFY2(!QImage(resolved).isNull(), qPrintable(link));
                    ++pictures;
                }
            }
        }
        QCOMPARE(pictures, 2); // the picture and the object's picture
        // The contents list the tree, in order, each entry opening its page.
        const QString index = texts.value(QStringLiteral("index.html"));
        QCOMPARE(missingInOrder(index, exportbook::treeOrder()), QString());
        QString all;
        for (const auto& found :
             QRegularExpression(QStringLiteral("<li><a href=\"([^\"]+)\">([^<]+)</a></li>"))
                 .globalMatch(index)) {
            const QString page = texts.value(found.captured(1));
            QVERIFY2(page.contains(QStringLiteral("<h2>%1</h2>").arg(found.captured(2))),
                     qPrintable(found.captured(1)));
            all += page;
        }
        // Every page's text, in the tree's order, hidden text left out.
        QCOMPARE(missingInOrder(squeezed(all), exportbook::pageTexts()), QString());
        QVERIFY(!all.contains(QStringLiteral("GIZLISOZ")));
        QVERIFY(all.contains(QStringLiteral("<table")));
    }

    // An existing folder is replaced only when it is an earlier export (or
    // empty) and replacing was asked for; a folder of other files stays.
    void htmlFolderReplace() {
        Options options;
        options.format = Format::HtmlFolder;
        options.target = target(QStringLiteral("baska"));
        QVERIFY(QDir().mkpath(options.target));
        testsupport::writeFile(options.target + QStringLiteral("/not.txt"), "benim");
        options.replace = true;
        try {
            bookexport::exportBook(source(), options);
            QFAIL("no error");
        } catch (const platform::Error& error) {
            QVERIFY2(error.text().startsWith(options.target), qPrintable(error.text()));
        }
        QCOMPARE(testsupport::fileBytes(options.target + QStringLiteral("/not.txt")),
                 QByteArray("benim"));

        options.target = exported(Format::HtmlFolder, QStringLiteral("yeniden"));
        testsupport::writeFile(options.target + QStringLiteral("/eski.html"), "eski");
        options.replace = false;
        QVERIFY_THROWS_EXCEPTION(platform::Error, bookexport::exportBook(source(), options));
        options.replace = true;
        QCOMPARE(bookexport::exportBook(source(), options), 5);
        QVERIFY(!QFileInfo::exists(options.target + QStringLiteral("/eski.html")));
        QVERIFY(QFileInfo::exists(options.target + QStringLiteral("/index.html")));
        // Nothing of the earlier folder or the temporary one is left beside it.
        QCOMPARE(QDir(m_dir.path())
                     .entryList({QStringLiteral(".disaaktar*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    // The contents sheet's lines are links: each over its line, opening the
    // sheet its number names.
    void pdfContentsLinks() {
        const QString file = exported(Format::Pdf, QStringLiteral("baglanti.pdf"));
        QPDF pdf;
        pdf.processFile(QFile::encodeName(file).constData());
        const auto sheets = QPDFPageDocumentHelper(pdf).getAllPages();
        QPDFObjectHandle contents = sheets.front().getObjectHandle();
        const double height = contents.getKey("/MediaBox").getArrayItem(3).getNumericValue();
        // The words of the contents sheet with their boxes, as poppler finds them.
        const Run words =
            run(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
        QCOMPARE(words.exitCode, 0);
        auto wordAt = [&](double x, double y) {
            static const QRegularExpression word(
                QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                               "yMax=\"([\\d.]+)\">([^<]*)<"));
            for (const auto& m : word.globalMatch(words.out))
                if (m.captured(1).toDouble() <= x && x <= m.captured(3).toDouble() &&
                    m.captured(2).toDouble() <= y && y <= m.captured(4).toDouble())
                    return m.captured(5);
            return QString();
        };
        QStringList found;
        QPDFObjectHandle annots = contents.getKey("/Annots");
        QVERIFY(annots.isArray());
        for (int i = 0; i < annots.getArrayNItems(); ++i) {
            QPDFObjectHandle link = annots.getArrayItem(i);
            QCOMPARE(QString::fromStdString(link.getKey("/Subtype").getName()),
                     QStringLiteral("/Link"));
            QPDFObjectHandle to = link.getKey("/Dest").getArrayItem(0);
            int sheet = 0;
            for (size_t s = 0; s < sheets.size(); ++s)
                if (sheets[s].getObjectHandle().getObjGen() == to.getObjGen())
                    sheet = int(s) + 1;
            // The first word of the line under the link's left end.
            QPDFObjectHandle rect = link.getKey("/Rect");
            const double x = rect.getArrayItem(0).getNumericValue() + 2;
            const double y = height - (rect.getArrayItem(1).getNumericValue() +
                                       rect.getArrayItem(3).getNumericValue()) /
                                          2;
            found << QStringLiteral("%1 %2").arg(wordAt(x, y)).arg(sheet);
        }
        QCOMPARE(found, (QStringList{"Giriş 2", "Türkçe 2", "Resim 3", "Son 4", "Ekler 5",
                                     "Nesne 5", "Boş 6"}));
    }

    // Names with PDF's own special characters, and contents over more than
    // one sheet: qpdf's check finds nothing wrong, the outline gives the
    // names back exactly, and the links on the second contents sheet open
    // the sheets their lines name.
    void pdfNamesAndLongContents() {
        const QStringList topics{QStringLiteral("Şiir (eski) \\ yeni"),
                                 QStringLiteral("Ç:\\yol\\(1) ığüşöçİĞÜŞÖÇ")};
        QList<testsupport::Page> pages;
        QStringList expected;
        for (int t = 0; t < 2; ++t) {
            expected << topics[t];
            for (int p = 1; p <= 30; ++p) {
                const QString name = QStringLiteral("(%1) \\ ) sayfa %2").arg(t + 1).arg(p);
                pages.append({topics[t], name,
                              exportbook::page("Metin " + QByteArray::number(100 * (t + 1) + p))});
                expected << QStringLiteral("  ") + name;
            }
        }
        const QString book = m_dir.filePath(QStringLiteral("adlar.mdb"));
        testsupport::makeBook(book, exportbook::password, pages);
        Options options;
        options.format = Format::Pdf;
        options.target = target(QStringLiteral("adlar.pdf"));
        bookexport::exportBook({book, exportbook::password, {}}, options);

        const QByteArray file = QFile::encodeName(options.target);
        std::ostringstream out;
        std::ostringstream errors;
        QPDFJob job;
        // A logger of its own: the shared one would keep pointing at these streams.
        const std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
        logger->setOutputStreams(&out, &errors);
        job.setLogger(logger);
        const char* argv[] = {"qpdf", "--check", file.constData(), nullptr};
        job.initializeFromArgv(argv);
        job.run();
        QVERIFY2(job.getExitCode() == 0 && !job.hasWarnings(), (out.str() + errors.str()).c_str());

        QPDF pdf;
        pdf.processFile(file.constData());
        const auto sheets = QPDFPageDocumentHelper(pdf).getAllPages();
        // Two contents sheets (62 lines, 40 a sheet), then one sheet a page.
        QCOMPARE(int(sheets.size()), 2 + 60);
        QStringList titles;
        for (auto& item : QPDFOutlineDocumentHelper(pdf).getTopLevelOutlines()) {
            titles << QString::fromStdString(item.getTitle());
            for (auto& kid : item.getKids())
                titles << QStringLiteral("  ") + QString::fromStdString(kid.getTitle());
        }
        QCOMPARE(titles, expected);
        // The second contents sheet holds lines 41 to 62: the pages from the
        // second topic's 9th on (its topic line is line 32), each on sheet
        // 2 + its place in the book.
        QPDFObjectHandle second = sheets[1].getObjectHandle();
        QPDFObjectHandle annots = second.getKey("/Annots");
        QVERIFY(annots.isArray());
        QCOMPARE(annots.getArrayNItems(), 22);
        QStringList targets;
        for (int i = 0; i < annots.getArrayNItems(); ++i) {
            const QPDFObjectHandle to = annots.getArrayItem(i).getKey("/Dest").getArrayItem(0);
            for (size_t s = 0; s < sheets.size(); ++s)
                if (sheets[s].getObjectHandle().getObjGen() == to.getObjGen())
                    targets << QString::number(s + 1);
        }
        QStringList lines;
        for (int p = 9; p <= 30; ++p)
            lines << QString::number(2 + 30 + p);
        QCOMPARE(targets, lines);
        const Run text = run(QStringLiteral("pdftotext"), {options.target, QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        QVERIFY(text.out.contains(QStringLiteral("Metin 230")));
    }

    // A paragraph longer than a sheet, in the export and in the printout of
    // the whole page: every line is in the PDF's text once, none of the
    // lines next to a sheet's edge hidden on the sheet beside it.
    void longParagraphOnce_data() {
        QTest::addColumn<bool>("printout");
        QTest::newRow("export") << false;
        QTest::newRow("printout") << true;
    }
    void longParagraphOnce() {
        QFETCH(bool, printout);
        const int count = 2500;
        const QString file = target(printout ? QStringLiteral("paragraf-baski.pdf")
                                             : QStringLiteral("paragraf.pdf"));
        int sheets = 0;
        if (printout) {
            QPdfWriter writer(file);
            print::setTopicPageLayout(&writer);
            QPainter painter(&writer);
            sheets = print::drawWholeTopicPage(
                painter, &writer,
                {QStringLiteral("Uzun"), QStringLiteral("Paragraf"), longParagraph(count)});
        } else {
            const QString book = m_dir.filePath(QStringLiteral("paragraf.mdb"));
            testsupport::makeBook(
                book, exportbook::password,
                {{QStringLiteral("Uzun"), QStringLiteral("Paragraf"), longParagraph(count)}});
            Options options;
            options.format = Format::Pdf;
            options.target = file;
            bookexport::exportBook({book, exportbook::password, {}}, options);
            sheets = QString(run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).out)
                         .count(QLatin1Char('\f'));
        }
        QVERIFY2(sheets >= 3, qPrintable(QString::number(sheets)));
        const Run text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        const QHash<QString, int> seen = markedWords(text.out);
        QStringList wrong;
        for (int i = 1; i <= count; ++i) {
            const QString word = QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
            if (seen.value(word) != 1)
                wrong << QStringLiteral("%1 x%2").arg(word).arg(seen.value(word));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(QLatin1Char(' '))));
    }

    // EPUB: epubcheck finds no error; the navigation lists the tree and
    // the pictures travel as files of their own.
    void epub() {
        const QString file = exported(Format::Epub, QStringLiteral("kitap.epub"));
        // The packaged checker is a Java archive.
        const QString checker =
            QFileInfo(QStandardPaths::findExecutable(QStringLiteral("epubcheck")))
                .canonicalFilePath();
        QVERIFY(!checker.isEmpty());
        const Run check =
            run(QStringLiteral("java"), {QStringLiteral("-jar"), checker, file}, 240000);
        QVERIFY2(check.exitCode == 0, qPrintable(check.out));
        const Run list = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file});
        QCOMPARE(list.exitCode, 0);
        const QStringList entries = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(entries.value(0), QStringLiteral("mimetype"));
        QCOMPARE(
            entries.filter(QRegularExpression(QStringLiteral("^OEBPS/resimler/.*\\.png$"))).size(),
            2);
        QCOMPARE(entries.filter(QRegularExpression(QStringLiteral("^OEBPS/s.*\\.xhtml$"))).size(),
                 5);
        const Run nav = run(QStringLiteral("unzip"),
                            {QStringLiteral("-p"), file, QStringLiteral("OEBPS/nav.xhtml")});
        QCOMPARE(missingInOrder(nav.out, exportbook::treeOrder()), QString());
        QVERIFY(nav.out.contains(QStringLiteral("xml:lang=\"tr\"")));
        QString pages;
        for (const QString& entry :
             entries.filter(QRegularExpression(QStringLiteral("^OEBPS/s.*\\.xhtml$"))))
            pages += run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, entry}).out;
        QCOMPARE(missingInOrder(squeezed(pages), exportbook::pageTexts()), QString());
        QVERIFY(!pages.contains(QStringLiteral("GIZLISOZ")));
    }

    // A cancel, a failure or a folder that cannot be written leaves nothing
    // at the target, nor any temporary file beside it.
    void cancelLeavesNothing_data() {
        QTest::addColumn<int>("format");
        for (Format f : bookexport::formats())
            if (bookexport::formatSupported(f))
                QTest::newRow(qPrintable(bookexport::formatName(f))) << int(f);
    }
    void cancelLeavesNothing() {
        QFETCH(int, format);
        QTemporaryDir folder;
        Options options;
        options.format = Format(format);
        options.target = folder.filePath(QStringLiteral("iptal.") + formatName(options.format));
        bookexport::Progress progress;
        int pages = 0;
        progress.onPage = [&](const QString&, const QString&) {
            if (++pages == 3)
                progress.cancel = true;
        };
        QVERIFY_THROWS_EXCEPTION(bookexport::Cancelled,
                                 bookexport::exportBook(source(), options, &progress));
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        QCOMPARE(progress.total.load(), 5);
    }

    void readOnlyFolder_data() { cancelLeavesNothing_data(); }
    void readOnlyFolder() {
        QFETCH(int, format);
        QTemporaryDir folder;
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0555) == 0);
        Options options;
        options.format = Format(format);
        options.target = folder.filePath(QStringLiteral("hedef.") + formatName(options.format));
        try {
            bookexport::exportBook(source(), options);
            QFAIL("no error");
        } catch (const platform::Error& error) {
            QVERIFY2(error.text().startsWith(options.target + QStringLiteral(" yazılamadı")),
                     qPrintable(error.text()));
        }
        ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // An existing target is kept unless replacing was asked for.
    void existingTarget() {
        const QString file = target(QStringLiteral("var.txt"));
        testsupport::writeFile(file, "eski");
        Options options;
        options.format = Format::Text;
        options.target = file;
        try {
            bookexport::exportBook(source(), options);
            QFAIL("no error");
        } catch (const platform::Error& error) {
            QCOMPARE(error.text(), file + QStringLiteral(" zaten var."));
        }
        QCOMPARE(testsupport::fileBytes(file), QByteArray("eski"));
        options.replace = true;
        QCOMPARE(bookexport::exportBook(source(), options), 5);
        QVERIFY(fileText(file).contains(QStringLiteral("Kitabın son sözü.")));
    }

    void wrongPassword() {
        Options options;
        options.format = Format::Text;
        options.target = target(QStringLiteral("sifre.txt"));
        try {
            bookexport::exportBook({m_book, QStringLiteral("yanlış"), {}}, options);
            QFAIL("no error");
        } catch (const platform::Error& error) {
            QVERIFY2(error.text().startsWith(QStringLiteral("Kitabın şifresi yanlış")),
                     qPrintable(error.text()));
        }
        QVERIFY(!QFileInfo::exists(options.target));
    }

    // The export never writes to the book.
    void bookUntouched() {
        const QByteArray before = testsupport::fileBytes(m_book);
        const QDateTime modified = QFileInfo(m_book).lastModified();
        exported(Format::Html, QStringLiteral("dokunma.html"));
        exported(Format::Pdf, QStringLiteral("dokunma.pdf"));
        QCOMPARE(testsupport::fileBytes(m_book), before);
        QCOMPARE(QFileInfo(m_book).lastModified(), modified);
    }
};

int main(int argc, char** argv) {
    // Root may write any folder; the read-only case needs the permissions to hold.
    if (!testsupport::dropRootPrivileges())
        return 1;
    QGuiApplication app(argc, argv);
    TestBookExport tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_bookexport.moc"
