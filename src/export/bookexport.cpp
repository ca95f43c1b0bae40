#include "export/bookexport.h"

#include "data/booktable.h"
#include "data/sqlite.h"
#include "platform/error.h"
#include "platform/wipe.h"
#include "print/topicpage.h"
#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextFormat>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// qpdf's own smart pointers are std::shared_ptr (the library's newest API).
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sqlcipher/sqlite3.h>
#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace bookexport {

namespace {

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// One page of the book as the tree lists it.
struct Entry {
    qint64 rowid = 0;
    QString konu;
    QString altkonu;
};

// A topic with its pages, in the tree's order.
struct Topic {
    QString name;
    std::vector<Entry> pages;
};

// The book through a connection of its own that is kept from writing.
class BookReader {
public:
    explicit BookReader(const Source& source) {
        const QFileInfo info(source.fileName);
        if (!info.isFile())
            throw platform::Error(
                QStringLiteral("Kitap dosyası bulunamadı: %1").arg(shownPath(source.fileName)));
        if (!source.password.isEmpty() && source.derivedKey.isEmpty() &&
            !data::passwordOpensBook(source.fileName, source.password))
            throw platform::Error(
                QStringLiteral("Kitabın şifresi yanlış: %1").arg(shownPath(source.fileName)));
        if (m_db.open(source.fileName) != SQLITE_OK)
            throw platform::Error(
                QStringLiteral("Kitap dosyası açılamadı: %1").arg(shownPath(source.fileName)));
        QByteArray utf8 = source.password.toUtf8();
        const auto wipePassword = qScopeGuard([&utf8] { platform::wipe(utf8); });
        if (!source.derivedKey.isEmpty())
            m_db.keyWith(source.derivedKey, utf8);
        else
            m_db.key(utf8);
        sqlite3_busy_timeout(m_db.handle(), 5000);
        // The export only reads: the engine refuses any write on this connection.
        m_db.exec("PRAGMA query_only = 1");
    }

    // Every page's names in the tree's order: topics as they first come in
    // the book, each topic's pages in the book's order.
    std::vector<Topic> topics() {
        std::vector<Topic> topics;
        QHash<QString, size_t> indexOf;
        data::SqliteStatement rows(m_db,
                                   "SELECT rowid, Konu, Altkonu FROM Sarmalkent ORDER BY rowid");
        while (rows.step()) {
            Entry entry{rows.columnInt64(0), rows.columnText(1), rows.columnText(2)};
            auto found = indexOf.constFind(entry.konu);
            size_t at;
            if (found == indexOf.constEnd()) {
                at = topics.size();
                indexOf.insert(entry.konu, at);
                topics.push_back(Topic{entry.konu, {}});
            } else {
                at = *found;
            }
            topics[at].pages.push_back(std::move(entry));
        }
        return topics;
    }

    QByteArray page(qint64 rowid) {
        if (!m_page)
            m_page = std::make_unique<data::SqliteStatement>(
                m_db, "SELECT Aciklama FROM Sarmalkent WHERE rowid = ?");
        m_page->reset();
        m_page->bind(1, rowid);
        if (!m_page->step())
            return QByteArray();
        QByteArray bytes = m_page->columnStored(0).bytes;
        m_page->reset();
        return bytes;
    }

private:
    data::SqliteDb m_db;
    std::unique_ptr<data::SqliteStatement> m_page;
};

std::vector<Topic> chosen(std::vector<Topic> all, const Scope& scope) {
    if (scope.kind == Scope::Book)
        return all;
    for (Topic& topic : all) {
        if (topic.name != scope.topic)
            continue;
        if (scope.kind == Scope::Topic)
            return {std::move(topic)};
        for (Entry& entry : topic.pages)
            if (entry.altkonu == scope.subtopic)
                return {Topic{topic.name, {std::move(entry)}}};
        throw platform::Error(
            QStringLiteral("Kitapta \"%1 / %2\" sayfası yok.").arg(scope.topic, scope.subtopic));
    }
    throw platform::Error(QStringLiteral("Kitapta \"%1\" konusu yok.").arg(scope.topic));
}

// The text a footnote group holds, read as a page of its own.
QString footnoteText(const QByteArray& group) {
    // "{\footnote ...}" or "{\*\footnote ...}": the note's own content
    // follows the destination word.
    qsizetype at = group.indexOf("\\footnote");
    if (at < 0)
        return QString();
    at += 9;
    QByteArray body = QByteArrayLiteral("{\\rtf1\\ansi ") + group.mid(at);
    QTextDocument note;
    rtf::read(body, &note);
    QString text = rtf::plainText(&note).trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The note's own mark (its number) comes first; the export numbers notes itself.
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    if (digits > 0)
        text = text.mid(digits).trimmed();
    return text;
}

QString pictureMime(const QTextImageFormat& image) {
    const QString type = image.property(rtf::PictureType).toString();
    if (type == QLatin1String("pngblip"))
        return QStringLiteral("image/png");
    if (type == QLatin1String("jpegblip"))
        return QStringLiteral("image/jpeg");
    return QString();
}

// The picture as the bytes of a file other programs read, with its type.
std::pair<QByteArray, QString> pictureFile(const QTextDocument* document,
                                           const QTextImageFormat& image) {
    const QString mime = pictureMime(image);
    const QByteArray data = image.property(rtf::PictureData).toByteArray();
    if (!mime.isEmpty() && !data.isEmpty())
        return {data, mime};
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(image.name()));
    QImage picture = qvariant_cast<QImage>(resource);
    if (picture.isNull())
        picture =
            QImage(qMax(1, int(image.width())), qMax(1, int(image.height())), QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return {png, QStringLiteral("image/png")};
}

// Each picture of the document once, by its name, as a data address.
QHash<QString, QString> pictureAddresses(const QTextDocument* document) {
    QHash<QString, QString> addresses;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            if (addresses.contains(image.name()))
                continue;
            const auto [bytes, mime] = pictureFile(document, image);
            addresses.insert(image.name(), QStringLiteral("data:%1;base64,%2")
                                               .arg(mime, QString::fromLatin1(bytes.toBase64())));
        }
    }
    // Tables hold blocks too; QTextDocument::begin() walks them all.
    return addresses;
}

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The page's HTML body (without the document frame), its pictures inline.
QString htmlBody(const QTextDocument* document) {
    QString html = document->toHtml();
    const qsizetype bodyAt = html.indexOf(QLatin1String("<body"));
    const qsizetype open = bodyAt < 0 ? -1 : html.indexOf(QLatin1Char('>'), bodyAt);
    const qsizetype close = html.lastIndexOf(QLatin1String("</body>"));
    QString body = open < 0 || close < open ? html : html.mid(open + 1, close - open - 1);
    // The body's own style (the page's default font) goes to a division.
    QString style;
    if (bodyAt >= 0 && open > bodyAt) {
        const QString tag = html.mid(bodyAt, open - bodyAt);
        const qsizetype s = tag.indexOf(QLatin1String("style=\""));
        if (s >= 0) {
            const qsizetype e = tag.indexOf(QLatin1Char('"'), s + 7);
            style = tag.mid(s + 7, e - s - 7);
        }
    }
    const QHash<QString, QString> pictures = pictureAddresses(document);
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        body.replace(QStringLiteral("src=\"%1\"").arg(it.key().toHtmlEscaped()),
                     QStringLiteral("src=\"%1\" alt=\"\"").arg(it.value()));
    return QStringLiteral("<div class=\"sayfa\" style=\"%1\">%2</div>\n")
        .arg(style, body.trimmed());
}

QString markdownEscaped(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (QStringLiteral("\\`*_[]#<>|").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The output: a file that takes the target's name only when committed.
class Output {
public:
    explicit Output(const Options& options) : m_file(options.target) {
        // A file that replaces another one never keeps the other's readers.
        m_file.setDirectWriteFallback(false);
        if (!m_file.open(QIODevice::WriteOnly))
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(options.target), m_file.errorString()));
    }
    QIODevice* device() { return &m_file; }
    void write(const QByteArray& bytes) {
        if (m_file.write(bytes) != bytes.size())
            fail();
    }
    void write(const QString& text) { write(text.toUtf8()); }
    void commit() {
        if (!m_file.commit())
            fail();
    }
    [[noreturn]] void fail() { fail(m_file.errorString()); }
    [[noreturn]] void fail(const QString& why) {
        m_file.cancelWriting();
        throw platform::Error(
            QStringLiteral("%1 yazılamadı: %2").arg(shownPath(m_file.fileName()), why));
    }

private:
    QSaveFile m_file;
};

// One format's writer: it hears the topics and pages in order.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void begin(const std::vector<Topic>& topics) { (void)topics; }
    virtual void topic(int index, const QString& name) = 0;
    virtual void page(int topicIndex, int pageIndex, const Entry& entry,
                      QTextDocument* document) = 0;
    virtual void finish() = 0;
};

class TextSink : public Sink {
public:
    explicit TextSink(const Options& options) : m_out(options) {}
    void topic(int index, const QString& name) override {
        QString text = index > 0 ? QStringLiteral("\n") : QString();
        text +=
            name + QLatin1Char('\n') + QString(qMax<qsizetype>(3, name.size()), QLatin1Char('='));
        m_out.write(text + QStringLiteral("\n\n"));
    }
    void page(int, int, const Entry& entry, QTextDocument* document) override {
        QString text = entry.altkonu + QLatin1Char('\n') +
                       QString(qMax<qsizetype>(3, entry.altkonu.size()), QLatin1Char('-')) +
                       QStringLiteral("\n\n");
        const QString body = rtf::plainText(document);
        if (!body.isEmpty())
            text += body + QLatin1Char('\n');
        m_out.write(text + QLatin1Char('\n'));
    }
    void finish() override { m_out.commit(); }

private:
    Output m_out;
};

class MarkdownSink : public Sink {
public:
    explicit MarkdownSink(const Options& options) : m_out(options) {}
    void topic(int, const QString& name) override {
        m_out.write(QStringLiteral("# %1\n\n").arg(markdownEscaped(name)));
    }
    void page(int, int, const Entry& entry, QTextDocument* document) override {
        QString text = QStringLiteral("## %1\n\n").arg(markdownEscaped(entry.altkonu));
        QString body = document->toMarkdown(QTextDocument::MarkdownDialectGitHub);
        const QHash<QString, QString> pictures = pictureAddresses(document);
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
            body.replace(QStringLiteral("](%1").arg(it.key()),
                         QStringLiteral("](%1").arg(it.value()));
        body = body.trimmed();
        if (!body.isEmpty())
            text += body + QStringLiteral("\n\n");
        m_out.write(text);
    }
    void finish() override { m_out.commit(); }

private:
    Output m_out;
};

QString topicAnchor(int topic) {
    return QStringLiteral("k%1").arg(topic + 1);
}
QString pageAnchor(int topic, int page) {
    return QStringLiteral("k%1-%2").arg(topic + 1).arg(page + 1);
}

class HtmlSink : public Sink {
public:
    explicit HtmlSink(const Options& options) : m_out(options) {}
    void begin(const std::vector<Topic>& topics) override {
        QString title = topics.size() == 1 ? topics.front().name : QStringLiteral("Kitap");
        if (topics.size() == 1 && topics.front().pages.size() == 1)
            title += QStringLiteral(" / ") + topics.front().pages.front().altkonu;
        QString head =
            QStringLiteral("<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<title>%1</title>\n<style>\nnav li { list-style: none; }\n"
                           ".sayfa { margin-bottom: 2em; }\n</style>\n</head>\n<body>\n")
                .arg(htmlEscaped(title));
        head += QStringLiteral("<nav id=\"icindekiler\">\n<h1>İçindekiler</h1>\n<ul>\n");
        for (size_t t = 0; t < topics.size(); ++t) {
            head += QStringLiteral("<li><a href=\"#%1\">%2</a>\n<ul>\n")
                        .arg(topicAnchor(int(t)), htmlEscaped(topics[t].name));
            for (size_t p = 0; p < topics[t].pages.size(); ++p)
                head +=
                    QStringLiteral("<li><a href=\"#%1\">%2</a></li>\n")
                        .arg(pageAnchor(int(t), int(p)), htmlEscaped(topics[t].pages[p].altkonu));
            head += QStringLiteral("</ul></li>\n");
        }
        head += QStringLiteral("</ul>\n</nav>\n<main>\n");
        m_out.write(head);
    }
    void topic(int index, const QString& name) override {
        m_out.write(
            QStringLiteral("<h1 id=\"%1\">%2</h1>\n").arg(topicAnchor(index), htmlEscaped(name)));
    }
    void page(int topicIndex, int pageIndex, const Entry& entry, QTextDocument* document) override {
        m_out.write(QStringLiteral("<section>\n<h2 id=\"%1\">%2</h2>\n")
                        .arg(pageAnchor(topicIndex, pageIndex), htmlEscaped(entry.altkonu)) +
                    htmlBody(document) + QStringLiteral("</section>\n"));
    }
    void finish() override {
        m_out.write(QStringLiteral("</main>\n</body>\n</html>\n"));
        m_out.commit();
    }

private:
    Output m_out;
};

// Marks the blocks that hold a topic's or a page's name, so that no block
// of a page shares their format.
constexpr int HeadingMark = QTextFormat::UserProperty + 0x4548;

const QString odfText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString odfStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");

// Qt's ODF writer keeps no heading levels: every block is written as a
// paragraph whose automatic style is named after the block's format ("p"
// and the format's index). The paragraphs whose style is in `levels` become
// headings of that outline level, their styles children of the word
// processors' own heading styles; everything else is copied as it is.
QByteArray withHeadings(const QByteArray& content, const QHash<QString, int>& levels) {
    QByteArray out;
    QXmlStreamReader reader(content);
    QXmlStreamWriter writer(&out);
    auto startAgain = [&](const QString& name) {
        writer.writeStartElement(reader.namespaceUri().toString(), name);
        for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
            writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
        writer.writeAttributes(reader.attributes());
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.isStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.namespaceUri() == odfText && reader.name() == QLatin1String("p")) {
                const int level = levels.value(
                    attributes.value(odfText, QStringLiteral("style-name")).toString());
                if (level > 0) {
                    startAgain(QStringLiteral("h"));
                    writer.writeAttribute(odfText, QStringLiteral("outline-level"),
                                          QString::number(level));
                    continue;
                }
            } else if (reader.namespaceUri() == odfStyle &&
                       reader.name() == QLatin1String("style") &&
                       attributes.value(odfStyle, QStringLiteral("family")) ==
                           QLatin1String("paragraph") &&
                       !attributes.hasAttribute(odfStyle, QStringLiteral("parent-style-name"))) {
                const int level =
                    levels.value(attributes.value(odfStyle, QStringLiteral("name")).toString());
                if (level > 0) {
                    startAgain(QStringLiteral("style"));
                    writer.writeAttribute(odfStyle, QStringLiteral("parent-style-name"),
                                          QStringLiteral("Heading_20_%1").arg(level));
                    continue;
                }
            }
        }
        writer.writeCurrentToken(reader);
    }
    if (reader.hasError())
        throw platform::Error(reader.errorString());
    return out;
}

// The package held in memory with its content.xml passed through
// withHeadings(). The other files stay as they are and where they are, so
// "mimetype" stays first and stored.
QByteArray odtWithHeadings(const QByteArray& package, const QHash<QString, int>& levels) {
    zip_error_t error;
    zip_error_init(&error);
    const auto finiError = qScopeGuard([&error] { zip_error_fini(&error); });
    auto failed = [](const QString& why) {
        return platform::Error(QStringLiteral("ODT paketi okunamadı: %1").arg(why));
    };
    zip_source_t* source =
        zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    if (!source)
        throw failed(QString::fromUtf8(zip_error_strerror(&error)));
    zip_t* zip = zip_open_from_source(source, 0, &error);
    if (!zip) {
        zip_source_free(source);
        throw failed(QString::fromUtf8(zip_error_strerror(&error)));
    }
    // The source is read again after the archive is closed.
    zip_source_keep(source);
    const auto freeSource = qScopeGuard([source] { zip_source_free(source); });
    const auto discard = qScopeGuard([&zip] {
        if (zip)
            zip_discard(zip);
    });
    auto zipFailed = [&failed](zip_t* archive) {
        return failed(QString::fromUtf8(zip_strerror(archive)));
    };

    auto entry = [&](const char* name) {
        const zip_int64_t index = zip_name_locate(zip, name, 0);
        zip_stat_t stat;
        if (index < 0 || zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            throw zipFailed(zip);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (!file)
            throw zipFailed(zip);
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (read != zip_int64_t(stat.size))
            throw zipFailed(zip);
        return bytes;
    };
    // The bytes written stay alive until the archive is closed; libzip only
    // reads them.
    std::vector<QByteArray> kept;
    auto put = [&](const char* name, QByteArray bytes) {
        kept.push_back(std::move(bytes));
        zip_source_t* replacement =
            zip_source_buffer(zip, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        if (!replacement)
            throw zipFailed(zip);
        if (zip_file_add(zip, name, replacement, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(replacement);
            throw zipFailed(zip);
        }
    };

    put("content.xml", withHeadings(entry("content.xml"), levels));
    // The heading styles the paragraphs' styles derive from; without them a
    // word processor does not know the parents and shows plain paragraphs.
    QByteArray styles =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<office:document-styles "
                          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                          "office:version=\"1.2\">\n<office:styles>\n");
    for (int level = 1; level <= 2; ++level)
        styles += QStringLiteral("<style:style style:name=\"Heading_20_%1\" "
                                 "style:display-name=\"Heading %1\" style:family=\"paragraph\" "
                                 "style:default-outline-level=\"%1\" style:class=\"text\"/>\n")
                      .arg(level)
                      .toUtf8();
    styles += "</office:styles>\n</office:document-styles>\n";
    put("styles.xml", styles);
    QByteArray manifest = entry("META-INF/manifest.xml");
    if (!manifest.contains("full-path=\"styles.xml\"")) {
        const qsizetype end = manifest.lastIndexOf("</manifest:manifest>");
        if (end < 0)
            throw failed(QStringLiteral("META-INF/manifest.xml"));
        manifest.insert(end, " <manifest:file-entry manifest:media-type=\"text/xml\" "
                             "manifest:full-path=\"styles.xml\"/>\n");
        put("META-INF/manifest.xml", manifest);
    }
    if (zip_close(zip) < 0)
        throw zipFailed(zip);
    zip = nullptr;

    zip_stat_t written;
    if (zip_source_stat(source, &written) < 0 || !(written.valid & ZIP_STAT_SIZE) ||
        zip_source_open(source) < 0)
        throw failed(QString::fromUtf8(zip_error_strerror(zip_source_error(source))));
    QByteArray out(qsizetype(written.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(source, out.data(), written.size);
    zip_source_close(source);
    if (got != zip_int64_t(written.size))
        throw failed(QString::fromUtf8(zip_error_strerror(zip_source_error(source))));
    return out;
}

// Formats written from one document that holds everything: headings and
// each page's content, pictures registered again in it.
class WholeDocumentSink : public Sink {
public:
    explicit WholeDocumentSink(const Options& options)
        : m_options(options), m_cursor(&m_document) {}
    void topic(int, const QString& name) override { heading(1, name); }
    void page(int, int, const Entry& entry, QTextDocument* document) override {
        heading(2, entry.altkonu);
        if (!document->isEmpty()) {
            m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            m_cursor.insertFragment(QTextDocumentFragment(document));
        }
    }
    void finish() override {
        rtf::restorePictures(&m_document);
        Output out(m_options);
        if (m_options.format == Format::Rtf) {
            out.write(rtf::write(&m_document));
        } else {
            // The writer closes the device it writes to, which a QSaveFile
            // must not be: it writes into memory first.
            QByteArray odt;
            QBuffer buffer(&odt);
            QTextDocumentWriter writer(&buffer, "odf");
            if (!writer.write(&m_document))
                out.fail();
            try {
                out.write(odtWithHeadings(odt, headingStyles()));
            } catch (const platform::Error& error) {
                out.fail(error.text());
            }
        }
        out.commit();
    }

private:
    // The ODF writer's paragraph style of each heading format, with its level.
    QHash<QString, int> headingStyles() const {
        QHash<QString, int> levels;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
            if (block.blockFormat().hasProperty(HeadingMark))
                levels.insert(QStringLiteral("p%1").arg(block.blockFormatIndex()),
                              block.blockFormat().headingLevel());
        return levels;
    }

    void heading(int level, const QString& text) {
        QTextBlockFormat block;
        block.setHeadingLevel(level);
        block.setProperty(HeadingMark, true);
        block.setTopMargin(level == 1 ? 16 : 12);
        block.setBottomMargin(6);
        // Each topic, and each page but a topic's first, starts a new sheet.
        if (!m_first && (level == 1 || !m_afterTopic))
            block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat chars;
        chars.setFontFamilies({QStringLiteral("Arial")});
        chars.setFontPointSize(level == 1 ? 18 : 14);
        chars.setFontWeight(QFont::Bold);
        if (m_first) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(chars);
        } else {
            m_cursor.insertBlock(block, chars);
        }
        m_cursor.insertText(text, chars);
        m_first = false;
        m_afterTopic = level == 1;
    }

    Options m_options;
    QTextDocument m_document;
    QTextCursor m_cursor;
    bool m_first = true;
    bool m_afterTopic = false;
};

// PDF: A4 with the printout's margins, each page on sheets of its own with
// the header band (topic and subtopic), sheet numbers in the footer, a
// contents sheet in front and an outline of topics and pages.
class PdfSink : public Sink {
public:
    static constexpr double mmPerInch = 25.4;
    static constexpr double layoutDpi = 96.0;
    static constexpr int contentsLines = 40;

    explicit PdfSink(const Options& options) : m_options(options) {
        const QFileInfo target(options.target);
        if (!QFileInfo(target.absolutePath()).isWritable())
            throw platform::Error(QStringLiteral("%1 yazılamadı: klasöre yazma izni yok.")
                                      .arg(shownPath(options.target)));
        m_raw.setFileTemplate(target.absolutePath() + QStringLiteral("/.disaaktar-XXXXXX.pdf"));
        if (!m_raw.open())
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(options.target), m_raw.errorString()));
        m_raw.close();
        m_writer = std::make_unique<QPdfWriter>(m_raw.fileName());
        m_writer->setResolution(600);
        m_writer->setCreator(QStringLiteral("Sarmalkent"));
        m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                            QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        m_screen = QImage(1, 1, QImage::Format_RGB32);
        m_screen.setDotsPerMeterX(qRound(layoutDpi / 0.0254));
        m_screen.setDotsPerMeterY(qRound(layoutDpi / 0.0254));
    }

    void begin(const std::vector<Topic>& topics) override {
        m_topics = &topics;
        int entries = 0;
        for (const Topic& topic : topics)
            entries += 1 + int(topic.pages.size());
        m_contentsSheets = (entries + contentsLines - 1) / contentsLines;
        m_writer->setTitle(topics.size() == 1 ? topics.front().name : QStringLiteral("Kitap"));
        if (!m_painter.begin(m_writer.get()))
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        m_pageSheet.resize(topics.size());
    }

    void topic(int index, const QString&) override { m_pageSheet[size_t(index)].clear(); }

    void page(int topicIndex, int, const Entry& entry, QTextDocument* document) override {
        const double toPixels = layoutDpi / mmPerInch;
        document->documentLayout()->setPaintDevice(&m_screen);
        document->setDocumentMargin(0);
        const double width = print::layout::contentWidth * toPixels;
        const double limit = print::layout::contentHeight * toPixels;
        document->setTextWidth(width);
        const double whole = document->size().height();
        m_pageSheet[size_t(topicIndex)].push_back(m_sheets);
        double start = 0;
        do {
            newSheet();
            drawBand(entry.konu, entry.altkonu);
            const double cut = whole - start <= limit ? whole : cutAt(document, start, limit);
            const double scale = m_writer->resolution() / layoutDpi;
            m_painter.save();
            m_painter.translate(mm(print::layout::contentLeft), mm(print::layout::contentTop));
            m_painter.scale(scale, scale);
            m_painter.translate(0, -start);
            const QRectF clip(0, start, width, cut - start);
            m_painter.setClipRect(clip);
            QAbstractTextDocumentLayout::PaintContext context;
            // A line touching the top belongs to the sheet before.
            context.clip = clip.adjusted(0, 0.01, 0, -0.01);
            context.palette.setColor(QPalette::Text, Qt::black);
            document->documentLayout()->draw(&m_painter, context);
            m_painter.restore();
            start = cut;
        } while (start < whole - 0.5);
    }

    void finish() override {
        // The contents come last here and move to the front below.
        const std::vector<Topic>& topics = *m_topics;
        int line = 0;
        for (size_t t = 0; t < topics.size(); ++t) {
            for (size_t p = 0; p <= topics[t].pages.size(); ++p) {
                if (line % contentsLines == 0) {
                    newSheet(/*numbered=*/false);
                    if (line == 0) {
                        m_painter.setFont(font(14, true));
                        m_painter.drawText(QRectF(mm(20), mm(10), mm(170), mm(10)),
                                           Qt::AlignLeft | Qt::AlignVCenter,
                                           QStringLiteral("İçindekiler"));
                    }
                }
                const double y = 22 + (line % contentsLines) * 6.3;
                const bool isTopic = p == 0;
                const QString name = isTopic ? topics[t].name : topics[t].pages[p - 1].altkonu;
                const int sheet = isTopic ? (topics[t].pages.empty() ? -1 : m_pageSheet[t][0])
                                          : m_pageSheet[t][p - 1];
                const QFont f = font(isTopic ? 11 : 10, isTopic);
                m_painter.setFont(f);
                const double left = isTopic ? 20 : 27;
                const QString number =
                    sheet < 0 ? QString() : QString::number(sheet + 1 + m_contentsSheets);
                const QFontMetricsF metrics(f, m_writer.get());
                const QString shown = metrics.elidedText(name, Qt::ElideRight, mm(190 - 20 - left));
                m_painter.drawText(QRectF(mm(left), mm(y), mm(190 - left), mm(6)),
                                   Qt::AlignLeft | Qt::AlignVCenter, shown);
                m_painter.drawText(QRectF(mm(170), mm(y), mm(20), mm(6)),
                                   Qt::AlignRight | Qt::AlignVCenter, number);
                ++line;
            }
        }
        if (!m_painter.end())
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        m_writer.reset();
        finishWithQpdf();
    }

private:
    double mm(double millimetres) const { return millimetres * m_writer->resolution() / mmPerInch; }

    static QFont font(double points, bool bold) {
        QFont f(QStringLiteral("Arial"));
        f.setStyleHint(QFont::Helvetica);
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    void newSheet(bool numbered = true) {
        if (m_sheets + m_extraSheets > 0)
            m_writer->newPage();
        if (numbered) {
            ++m_sheets;
            m_painter.setFont(font(9, false));
            m_painter.setPen(Qt::black);
            m_painter.drawText(QRectF(mm(10), mm(284), mm(190), mm(6)), Qt::AlignCenter,
                               QString::number(m_sheets + m_contentsSheets));
        } else {
            ++m_extraSheets;
        }
    }

    void drawBand(const QString& konu, const QString& altkonu) {
        using namespace print::layout;
        m_painter.setPen(Qt::black);
        m_painter.setFont(font(12, true));
        m_painter.drawText(QRectF(mm(bandLeft), mm(konuTop), mm(bandWidth), mm(konuHeight)),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, konu);
        m_painter.setFont(font(10, true));
        m_painter.drawText(
            QRectF(mm(altkonuLeft), mm(altkonuTop), mm(bandWidth - 10.58), mm(altkonuHeight + 1)),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, altkonu);
    }

    // Where the sheet that starts at `start` ends: the top of the first line
    // that would cross its lower edge, so that no line is cut in two.
    static double cutAt(QTextDocument* document, double start, double limit) {
        const double edge = start + limit;
        double cut = edge;
        QAbstractTextDocumentLayout* layout = document->documentLayout();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block);
            if (rect.bottom() <= start || rect.top() >= cut)
                continue;
            const QTextLayout* lines = block.layout();
            for (int i = 0; lines && i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const double top = rect.top() + line.y();
                if (top > start && top < cut && top + line.height() > edge)
                    cut = top;
            }
        }
        return cut;
    }

    void finishWithQpdf() {
        const QFileInfo target(m_options.target);
        QTemporaryFile done(target.absolutePath() + QStringLiteral("/.disaaktar-XXXXXX.pdf"));
        if (!done.open())
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(m_options.target), done.errorString()));
        done.close();
        try {
            QPDF pdf;
            pdf.processFile(QFile::encodeName(m_raw.fileName()).constData());
            QPDFPageDocumentHelper helper(pdf);
            std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
            const size_t n = pages.size();
            const size_t k = size_t(m_contentsSheets);
            // Move the contents sheets from the end to the front.
            for (size_t i = 0; i < k; ++i)
                helper.removePage(pages[n - k + i]);
            for (size_t i = 0; i < k; ++i)
                helper.addPage(pages[n - 1 - i], /*first=*/true);
            pages = helper.getAllPages();
            addOutline(pdf, pages);
            // The writer keeps the name's pointer until it writes.
            const QByteArray doneName = QFile::encodeName(done.fileName());
            QPDFWriter writer(pdf, doneName.constData());
            writer.setObjectStreamMode(qpdf_o_generate);
            writer.write();
        } catch (const std::exception& error) {
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2")
                    .arg(shownPath(m_options.target), QString::fromLocal8Bit(error.what())));
        }
        if (QFileInfo::exists(m_options.target) && !m_options.replace)
            throw platform::Error(QStringLiteral("%1 zaten var.").arg(shownPath(m_options.target)));
        if (std::rename(QFile::encodeName(done.fileName()).constData(),
                        QFile::encodeName(m_options.target).constData()) != 0)
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(m_options.target),
                                           QString::fromLocal8Bit(std::strerror(errno))));
        done.setAutoRemove(false);
    }

    void addOutline(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages) {
        const std::vector<Topic>& topics = *m_topics;
        auto dest = [&](int sheet) {
            QPDFObjectHandle array = QPDFObjectHandle::newArray();
            array.appendItem(pages[size_t(sheet + m_contentsSheets)].getObjectHandle());
            array.appendItem(QPDFObjectHandle::newName("/Fit"));
            return array;
        };
        auto title = [](const QString& text) {
            return QPDFObjectHandle::newUnicodeString(text.toStdString());
        };
        QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        QPDFObjectHandle previousTopic;
        int topicCount = 0;
        for (size_t t = 0; t < topics.size(); ++t) {
            if (topics[t].pages.empty())
                continue;
            QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", title(topics[t].name));
            item.replaceKey("/Parent", outlines);
            item.replaceKey("/Dest", dest(m_pageSheet[t][0]));
            QPDFObjectHandle previous;
            for (size_t p = 0; p < topics[t].pages.size(); ++p) {
                QPDFObjectHandle child = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                child.replaceKey("/Title", title(topics[t].pages[p].altkonu));
                child.replaceKey("/Parent", item);
                child.replaceKey("/Dest", dest(m_pageSheet[t][p]));
                if (previous.isInitialized()) {
                    previous.replaceKey("/Next", child);
                    child.replaceKey("/Prev", previous);
                } else {
                    item.replaceKey("/First", child);
                }
                previous = child;
            }
            item.replaceKey("/Last", previous);
            item.replaceKey("/Count",
                            QPDFObjectHandle::newInteger(-qint64(topics[t].pages.size())));
            if (previousTopic.isInitialized()) {
                previousTopic.replaceKey("/Next", item);
                item.replaceKey("/Prev", previousTopic);
            } else {
                outlines.replaceKey("/First", item);
            }
            previousTopic = item;
            ++topicCount;
        }
        if (!previousTopic.isInitialized())
            return;
        outlines.replaceKey("/Last", previousTopic);
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(topicCount));
        QPDFObjectHandle root = pdf.getRoot();
        root.replaceKey("/Outlines", outlines);
        root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
    }

    Options m_options;
    QTemporaryFile m_raw;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    QImage m_screen;
    const std::vector<Topic>* m_topics = nullptr;
    // For each topic, the sheet (from 0, without the contents) each page starts on.
    std::vector<std::vector<int>> m_pageSheet;
    int m_contentsSheets = 0;
    int m_sheets = 0;
    int m_extraSheets = 0;
};

// A page's content as XHTML of the kind an e-reader takes: paragraphs with
// their alignment and character formats, tables as tables, pictures by the
// address `pictureSource` gives.
class XhtmlWriter {
public:
    XhtmlWriter(const QTextDocument* document,
                std::function<QString(const QTextImageFormat&)> pictureSource)
        : m_document(document), m_pictureSource(std::move(pictureSource)) {}

    QString write() {
        frame(m_document->rootFrame()->begin(), m_document->rootFrame()->end());
        return m_out;
    }

private:
    void frame(QTextFrame::iterator it, QTextFrame::iterator end) {
        for (; it != end; ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child))
                    writeTable(table);
                else
                    frame(child->begin(), child->end());
            } else if (it.currentBlock().isValid()) {
                block(it.currentBlock());
            }
        }
    }

    void writeTable(QTextTable* table) {
        m_out += QStringLiteral("<table>\n");
        for (int r = 0; r < table->rows(); ++r) {
            m_out += QStringLiteral("<tr>");
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                m_out += QStringLiteral("<td");
                if (cell.columnSpan() > 1)
                    m_out += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                if (cell.rowSpan() > 1)
                    m_out += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                m_out += QLatin1Char('>');
                frame(cell.begin(), cell.end());
                m_out += QStringLiteral("</td>");
            }
            m_out += QStringLiteral("</tr>\n");
        }
        m_out += QStringLiteral("</table>\n");
    }

    void block(const QTextBlock& block) {
        QString style;
        const Qt::Alignment align = block.blockFormat().alignment();
        if (align & Qt::AlignHCenter)
            style = QStringLiteral("text-align: center");
        else if (align & Qt::AlignRight)
            style = QStringLiteral("text-align: right");
        else if (align & Qt::AlignJustify)
            style = QStringLiteral("text-align: justify");
        m_out +=
            style.isEmpty() ? QStringLiteral("<p>") : QStringLiteral("<p style=\"%1\">").arg(style);
        const QString label = rtf::listLabel(block);
        if (!label.isEmpty())
            m_out += label.toHtmlEscaped() + QLatin1Char(' ');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                m_out += QStringLiteral("<img src=\"%1\" alt=\"\"").arg(m_pictureSource(image));
                if (image.width() > 0 && image.height() > 0)
                    m_out += QStringLiteral(" style=\"width: %1px; height: %2px\"")
                                 .arg(qRound(image.width()))
                                 .arg(qRound(image.height()));
                m_out += QStringLiteral("/>");
                continue;
            }
            QString text = fragment.text().toHtmlEscaped();
            text.replace(QChar::LineSeparator, QStringLiteral("<br/>"));
            text.replace(QChar::Nbsp, QStringLiteral("&#160;"));
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            QString open;
            QString close;
            auto wrap = [&](const QString& tag) {
                open += QLatin1Char('<') + tag + QLatin1Char('>');
                close.prepend(QStringLiteral("</") + tag + QLatin1Char('>'));
            };
            if (format.fontWeight() >= QFont::Bold)
                wrap(QStringLiteral("b"));
            if (format.fontItalic())
                wrap(QStringLiteral("i"));
            if (format.fontUnderline())
                wrap(QStringLiteral("u"));
            if (format.fontStrikeOut())
                wrap(QStringLiteral("s"));
            if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                wrap(QStringLiteral("sup"));
            else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
                wrap(QStringLiteral("sub"));
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                open += QStringLiteral("<span style=\"color: %1\">")
                            .arg(format.foreground().color().name());
                close.prepend(QStringLiteral("</span>"));
            }
            m_out += open + text + close;
        }
        m_out += QStringLiteral("</p>\n");
    }

    const QTextDocument* m_document;
    std::function<QString(const QTextImageFormat&)> m_pictureSource;
    QString m_out;
};

// EPUB 3: one XHTML file per page (a topic's first page carries the topic's
// heading), pictures as files of their own, a navigation document with the
// tree, Turkish as the language. The container is written with libzip.
class EpubSink : public Sink {
public:
    explicit EpubSink(const Options& options) : m_options(options) {
        const QFileInfo target(options.target);
        if (!QFileInfo(target.absolutePath()).isWritable())
            throw platform::Error(QStringLiteral("%1 yazılamadı: klasöre yazma izni yok.")
                                      .arg(shownPath(options.target)));
        m_temp.setFileTemplate(target.absolutePath() + QStringLiteral("/.disaaktar-XXXXXX.epub"));
        if (!m_temp.open())
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(options.target), m_temp.errorString()));
        m_temp.close();
        int error = 0;
        m_zip = zip_open(QFile::encodeName(m_temp.fileName()).constData(), ZIP_TRUNCATE, &error);
        if (!m_zip)
            throw platform::Error(QStringLiteral("%1 yazılamadı.").arg(shownPath(options.target)));
        add("mimetype", "application/epub+zip", /*store=*/true);
        add("META-INF/container.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<container version=\"1.0\" "
            "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
            "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
            "media-type=\"application/oebps-package+xml\"/></rootfiles>\n</container>\n");
    }
    ~EpubSink() override {
        if (m_zip)
            zip_discard(m_zip);
    }

    void begin(const std::vector<Topic>& topics) override {
        m_topics = &topics;
        m_title = topics.size() == 1 ? topics.front().name : QStringLiteral("Kitap");
    }

    void topic(int, const QString&) override {}

    void page(int topicIndex, int pageIndex, const Entry& entry, QTextDocument* document) override {
        const QString file = pageFile(topicIndex, pageIndex);
        QHash<QString, QString> pictures;
        XhtmlWriter writer(document, [&](const QTextImageFormat& image) {
            auto found = pictures.constFind(image.name());
            if (found != pictures.constEnd())
                return *found;
            const auto [bytes, mime] = pictureFile(document, image);
            const QString name =
                QStringLiteral("resimler/r%1.%2")
                    .arg(++m_pictureCount)
                    .arg(mime == QLatin1String("image/jpeg") ? QStringLiteral("jpg")
                                                             : QStringLiteral("png"));
            add(QStringLiteral("OEBPS/") + name, bytes);
            m_manifest += QStringLiteral("<item id=\"r%1\" href=\"%2\" media-type=\"%3\"/>\n")
                              .arg(m_pictureCount)
                              .arg(name, mime);
            pictures.insert(image.name(), name);
            return name;
        });
        const QString body = writer.write();
        QString xhtml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"tr\" "
                           "lang=\"tr\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                           "<title>%1</title>\n</head>\n<body>\n")
                .arg(entry.altkonu.toHtmlEscaped());
        if (pageIndex == 0)
            xhtml += QStringLiteral("<h1 id=\"konu\">%1</h1>\n").arg(entry.konu.toHtmlEscaped());
        xhtml += QStringLiteral("<h2 id=\"sayfa\">%1</h2>\n").arg(entry.altkonu.toHtmlEscaped());
        xhtml += body + QStringLiteral("</body>\n</html>\n");
        add(QStringLiteral("OEBPS/") + file, xhtml.toUtf8());
        const QString id = QStringLiteral("s%1-%2").arg(topicIndex + 1).arg(pageIndex + 1);
        m_manifest +=
            QStringLiteral("<item id=\"%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>\n")
                .arg(id, file);
        m_spine += QStringLiteral("<itemref idref=\"%1\"/>\n").arg(id);
    }

    void finish() override {
        const std::vector<Topic>& topics = *m_topics;
        QString nav = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                                     "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                                     "xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                                     "xml:lang=\"tr\" lang=\"tr\">\n<head>\n<meta "
                                     "charset=\"utf-8\"/>\n<title>İçindekiler</title>\n"
                                     "</head>\n<body>\n<nav epub:type=\"toc\" "
                                     "id=\"icindekiler\">\n<h1>İçindekiler</h1>\n<ol>\n");
        for (size_t t = 0; t < topics.size(); ++t) {
            if (topics[t].pages.empty())
                continue;
            nav += QStringLiteral("<li><a href=\"%1#konu\">%2</a>\n<ol>\n")
                       .arg(pageFile(int(t), 0), topics[t].name.toHtmlEscaped());
            for (size_t p = 0; p < topics[t].pages.size(); ++p)
                nav +=
                    QStringLiteral("<li><a href=\"%1#sayfa\">%2</a></li>\n")
                        .arg(pageFile(int(t), int(p)), topics[t].pages[p].altkonu.toHtmlEscaped());
            nav += QStringLiteral("</ol></li>\n");
        }
        nav += QStringLiteral("</ol>\n</nav>\n</body>\n</html>\n");
        add(QStringLiteral("OEBPS/nav.xhtml"), nav.toUtf8());
        const QString modified =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        const QString opf =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                "unique-identifier=\"kimlik\" xml:lang=\"tr\">\n"
                "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                "<dc:identifier id=\"kimlik\">urn:uuid:%1</dc:identifier>\n"
                "<dc:title>%2</dc:title>\n<dc:language>tr</dc:language>\n"
                "<meta property=\"dcterms:modified\">%3</meta>\n</metadata>\n<manifest>\n"
                "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                "properties=\"nav\"/>\n%4</manifest>\n<spine>\n%5</spine>\n</package>\n")
                .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), m_title.toHtmlEscaped(),
                     modified, m_manifest, m_spine);
        add(QStringLiteral("OEBPS/content.opf"), opf.toUtf8());
        zip_t* zip = m_zip;
        m_zip = nullptr;
        if (zip_close(zip) != 0) {
            const QString why = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2").arg(shownPath(m_options.target), why));
        }
        if (QFileInfo::exists(m_options.target) && !m_options.replace)
            throw platform::Error(QStringLiteral("%1 zaten var.").arg(shownPath(m_options.target)));
        if (std::rename(QFile::encodeName(m_temp.fileName()).constData(),
                        QFile::encodeName(m_options.target).constData()) != 0)
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(m_options.target),
                                           QString::fromLocal8Bit(std::strerror(errno))));
        m_temp.setAutoRemove(false);
    }

private:
    static QString pageFile(int topic, int page) {
        return QStringLiteral("s%1-%2.xhtml").arg(topic + 1).arg(page + 1);
    }

    void add(const QString& name, const QByteArray& bytes, bool store = false) {
        // libzip frees the copy once the archive is written.
        void* copy = std::malloc(size_t(qMax<qsizetype>(1, bytes.size())));
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* source = zip_source_buffer(m_zip, copy, zip_uint64_t(bytes.size()), 1);
        if (!source) {
            std::free(copy);
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        }
        const zip_int64_t index =
            zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2")
                    .arg(shownPath(m_options.target), QString::fromUtf8(zip_strerror(m_zip))));
        }
        if (store)
            zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    void add(const char* name, const char* text, bool store = false) {
        add(QString::fromUtf8(name), QByteArray(text), store);
    }

    Options m_options;
    QTemporaryFile m_temp;
    zip_t* m_zip = nullptr;
    const std::vector<Topic>* m_topics = nullptr;
    QString m_title;
    QString m_manifest;
    QString m_spine;
    int m_pictureCount = 0;
};

std::unique_ptr<Sink> makeSink(const Options& options) {
    switch (options.format) {
    case Format::Text:
        return std::make_unique<TextSink>(options);
    case Format::Markdown:
        return std::make_unique<MarkdownSink>(options);
    case Format::Html:
        return std::make_unique<HtmlSink>(options);
    case Format::Odt:
    case Format::Rtf:
        return std::make_unique<WholeDocumentSink>(options);
    case Format::Pdf:
        return std::make_unique<PdfSink>(options);
    case Format::Epub:
        return std::make_unique<EpubSink>(options);
    }
    throw platform::Error(
        QStringLiteral("%1 biçimine dışa aktarma henüz yok.").arg(formatTitle(options.format)));
}

} // namespace

namespace {
std::function<void()>& pageHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void setPageHookForTests(std::function<void()> hook) {
    pageHook() = std::move(hook);
}

QList<Format> formats() {
    return {Format::Pdf,      Format::Odt,  Format::Html, Format::Epub,
            Format::Markdown, Format::Text, Format::Rtf};
}

QString formatName(Format format) {
    switch (format) {
    case Format::Pdf:
        return QStringLiteral("pdf");
    case Format::Odt:
        return QStringLiteral("odt");
    case Format::Html:
        return QStringLiteral("html");
    case Format::Epub:
        return QStringLiteral("epub");
    case Format::Markdown:
        return QStringLiteral("md");
    case Format::Text:
        return QStringLiteral("txt");
    case Format::Rtf:
        return QStringLiteral("rtf");
    }
    return QString();
}

QString formatTitle(Format format) {
    switch (format) {
    case Format::Pdf:
        return QStringLiteral("PDF");
    case Format::Odt:
        return QStringLiteral("ODT (OpenDocument metin)");
    case Format::Html:
        return QStringLiteral("HTML (tek dosya)");
    case Format::Epub:
        return QStringLiteral("EPUB 3");
    case Format::Markdown:
        return QStringLiteral("Markdown");
    case Format::Text:
        return QStringLiteral("Düz metin (UTF-8)");
    case Format::Rtf:
        return QStringLiteral("RTF (tek dosya)");
    }
    return QString();
}

bool formatFromName(const QString& name, Format* format) {
    const QString lower = name.toLower();
    for (Format f : formats()) {
        if (formatName(f) == lower ||
            (f == Format::Markdown && lower == QLatin1String("markdown")) ||
            (f == Format::Text && lower == QLatin1String("text"))) {
            *format = f;
            return true;
        }
    }
    return false;
}

bool formatSupported(Format format) {
    return formats().contains(format);
}

void preparePage(QTextDocument* document, bool includeHidden) {
    // Ranges to take out and footnote marks to replace, found first and
    // changed from the end so that positions stay valid.
    struct Change {
        int position;
        int length;
        QString text; // put in place of the range (a note's number)
        QTextCharFormat format;
    };
    std::vector<Change> changes;
    QStringList notes;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!includeHidden && format.boolProperty(rtf::Hidden)) {
                changes.push_back({fragment.position(), fragment.length(), QString(), {}});
                continue;
            }
            if (format.objectType() != rtf::KeptGroupObject)
                continue;
            const QByteArray bytes = format.property(rtf::KeptBytes).toByteArray();
            if (bytes.contains("\\footnote")) {
                const QString text = footnoteText(bytes);
                notes << text;
                changes.push_back({fragment.position(), fragment.length(), QString(), {}});
            } else if (!format.property(rtf::KeptMark).toString().isEmpty()) {
                QTextCharFormat mark = format;
                mark.setObjectType(QTextFormat::NoObject);
                mark.clearProperty(rtf::KeptBytes);
                mark.clearProperty(rtf::KeptMark);
                mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                changes.push_back(
                    {fragment.position(), fragment.length(), QStringLiteral("#MARK#"), mark});
            } else {
                changes.push_back({fragment.position(), fragment.length(), QString(), {}});
            }
        }
    }
    // Marks are numbered in text order; the notes were collected in the same order.
    int marks = 0;
    for (Change& change : changes)
        if (change.text == QLatin1String("#MARK#"))
            change.text = QString::number(++marks);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (!it->text.isEmpty())
            cursor.insertText(it->text, it->format);
    }
    if (!notes.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat plain;
        cursor.insertBlock(QTextBlockFormat(), plain);
        cursor.insertText(QStringLiteral("Dipnotlar"), [] {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            return bold;
        }());
        for (int i = 0; i < notes.size(); ++i) {
            cursor.insertBlock(QTextBlockFormat(), plain);
            cursor.insertText(QStringLiteral("%1. %2").arg(i + 1).arg(notes.at(i)), plain);
        }
    }
    cursor.endEditBlock();
}

int exportBook(const Source& source, const Options& options, Progress* progress) {
    if (!formatSupported(options.format))
        throw platform::Error(
            QStringLiteral("%1 biçimine dışa aktarma henüz yok.").arg(formatTitle(options.format)));
    if (QFileInfo::exists(options.target) && !options.replace)
        throw platform::Error(QStringLiteral("%1 zaten var.").arg(shownPath(options.target)));
    if (QFileInfo(options.target).isDir())
        throw platform::Error(QStringLiteral("%1 bir klasör.").arg(shownPath(options.target)));
    BookReader reader(source);
    const std::vector<Topic> topics = chosen(reader.topics(), options.scope);
    int total = 0;
    for (const Topic& topic : topics)
        total += int(topic.pages.size());
    if (progress)
        progress->total = total;
    std::unique_ptr<Sink> sink = makeSink(options);
    sink->begin(topics);
    int done = 0;
    for (size_t t = 0; t < topics.size(); ++t) {
        sink->topic(int(t), topics[t].name);
        for (size_t p = 0; p < topics[t].pages.size(); ++p) {
            const Entry& entry = topics[t].pages[p];
            if (progress) {
                if (progress->cancel)
                    throw Cancelled();
                if (progress->onPage)
                    progress->onPage(entry.konu, entry.altkonu);
            }
            if (pageHook())
                pageHook()();
            QTextDocument document;
            document.setDefaultFont(QFont(QStringLiteral("Arial"), 9));
            const QByteArray bytes = reader.page(entry.rowid);
            if (!bytes.isEmpty())
                rtf::read(bytes, &document);
            preparePage(&document, options.includeHidden);
            sink->page(int(t), int(p), entry, &document);
            ++done;
            if (progress)
                progress->done = done;
        }
    }
    if (progress && progress->cancel)
        throw Cancelled();
    sink->finish();
    return done;
}

} // namespace bookexport
