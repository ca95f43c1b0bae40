// The export checked by the tools of the side that receives it: poppler and
// qpdf for PDF, LibreOffice for ODT and RTF, an HTML check of links and
// pictures, and the book's own text for Markdown and plain text.

#include "export/bookexport.h"
#include "exportbook.h"
#include "platform/error.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// qpdf's own smart pointers are std::shared_ptr (the library's newest API).
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>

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
