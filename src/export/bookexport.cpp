#include "export/bookexport.h"

#include "data/booktable.h"
#include "data/sqlite.h"
#include "export/pdfupdate.h"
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
#include <QMap>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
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

#include <sqlcipher/sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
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

// The file the picture numbered `number` goes to, in the "resimler" folder
// of the formats that keep pictures as files.
QString pictureFileName(int number, const QString& mime) {
    return QStringLiteral("resimler/r%1.%2")
        .arg(number)
        .arg(mime == QLatin1String("image/jpeg") ? QStringLiteral("jpg") : QStringLiteral("png"));
}

// What a picture is called in the written page: its data address, or the
// name of the file it went to.
using PictureSource = std::function<QString(const QTextDocument*, const QTextImageFormat&)>;

QString dataAddress(const QTextDocument* document, const QTextImageFormat& image) {
    const auto [bytes, mime] = pictureFile(document, image);
    return QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(bytes.toBase64()));
}

// Each picture of the document once, by its name, with its address.
QHash<QString, QString> pictureAddresses(const QTextDocument* document,
                                         const PictureSource& source = dataAddress) {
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
            addresses.insert(image.name(), source(document, image));
        }
    }
    // Tables hold blocks too; QTextDocument::begin() walks them all.
    return addresses;
}

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The page's HTML body (without the document frame), its pictures inline
// or where `source` puts them.
QString htmlBody(const QTextDocument* document, const PictureSource& source = dataAddress) {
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
    const QHash<QString, QString> pictures = pictureAddresses(document, source);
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

// The heading styles the paragraphs' styles derive from; without them a
// word processor does not know the parents and shows plain paragraphs.
QByteArray odtHeadingStyles() {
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
    return styles;
}

// A package held in memory (what Qt's ODF writer makes of one page), read
// entry by entry.
class MemoryZip {
public:
    explicit MemoryZip(const QByteArray& package) {
        zip_error_t error;
        zip_error_init(&error);
        const auto finiError = qScopeGuard([&error] { zip_error_fini(&error); });
        zip_source_t* source =
            zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
        if (source) {
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!m_zip)
                zip_source_free(source);
        }
        if (!m_zip)
            throw failed(QString::fromUtf8(zip_error_strerror(&error)));
    }
    ~MemoryZip() { zip_discard(m_zip); }
    MemoryZip(const MemoryZip&) = delete;
    MemoryZip& operator=(const MemoryZip&) = delete;

    QStringList names() const {
        QStringList names;
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < count; ++i)
            names << QString::fromUtf8(zip_get_name(m_zip, zip_uint64_t(i), 0));
        return names;
    }

    QByteArray entry(const QString& name) const {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
        zip_stat_t stat;
        if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            throw failed(name);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            throw failed(QString::fromUtf8(zip_strerror(m_zip)));
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (read != zip_int64_t(stat.size))
            throw failed(name);
        return bytes;
    }

private:
    static platform::Error failed(const QString& why) {
        return platform::Error(QStringLiteral("ODT paketi okunamadı: %1").arg(why));
    }
    zip_t* m_zip = nullptr;
};

// Checks that the target's folder takes new files.
void checkWritableFolder(const Options& options) {
    if (!QFileInfo(QFileInfo(options.target).absolutePath()).isWritable())
        throw platform::Error(QStringLiteral("%1 yazılamadı: klasöre yazma izni yok.")
                                  .arg(shownPath(options.target)));
}

// Gives the finished file under a temporary name the target's name.
void renameIntoPlace(QTemporaryFile& done, const Options& options) {
    if (QFileInfo::exists(options.target) && !options.replace)
        throw platform::Error(QStringLiteral("%1 zaten var.").arg(shownPath(options.target)));
    if (std::rename(QFile::encodeName(done.fileName()).constData(),
                    QFile::encodeName(options.target).constData()) != 0)
        throw platform::Error(
            QStringLiteral("%1 yazılamadı: %2")
                .arg(shownPath(options.target), QString::fromLocal8Bit(std::strerror(errno))));
    done.setAutoRemove(false);
}

// A temporary file beside the target, closed, that the finished output is
// written to before it takes the target's name.
void openBeside(QTemporaryFile& file, const Options& options, const QString& suffix) {
    file.setFileTemplate(QFileInfo(options.target).absolutePath() +
                         QStringLiteral("/.disaaktar-XXXXXX.") + suffix);
    if (!file.open())
        throw platform::Error(
            QStringLiteral("%1 yazılamadı: %2").arg(shownPath(options.target), file.errorString()));
    file.close();
}

// Parts of an output written page by page to files of their own in a
// temporary folder beside the target, and put together at the end; the
// folder goes with the export, whether it ends or fails.
class PartFiles {
public:
    explicit PartFiles(const Options& options)
        : m_options(options),
          m_dir(QFileInfo(options.target).absolutePath() + QStringLiteral("/.disaaktar-XXXXXX")) {
        checkWritableFolder(options);
        if (!m_dir.isValid())
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(options.target), m_dir.errorString()));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Opens (creating) a part for writing.
    std::unique_ptr<QFile> create(const QString& name) const {
        auto file = std::make_unique<QFile>(path(name));
        if (!file->open(QIODevice::WriteOnly))
            fail(*file);
        return file;
    }
    void write(QFile& file, const QByteArray& bytes) const {
        if (file.write(bytes) != bytes.size())
            fail(file);
    }
    // Appends a closed part to `to` a piece at a time.
    void append(QIODevice& to, const QString& name) const {
        QFile from(path(name));
        if (!from.open(QIODevice::ReadOnly))
            fail(from);
        QByteArray chunk;
        while (!(chunk = from.read(1 << 20)).isEmpty())
            if (to.write(chunk) != chunk.size())
                throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                          .arg(shownPath(m_options.target), to.errorString()));
        if (from.error() != QFileDevice::NoError)
            fail(from);
    }
    void close(QFile& file) const {
        if (!file.flush())
            fail(file);
        file.close();
    }
    [[noreturn]] void fail(const QFile& file) const {
        throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                  .arg(shownPath(m_options.target), file.errorString()));
    }

private:
    Options m_options;
    QTemporaryDir m_dir;
};

// One page as the word-processor formats take it: the topic's name (on a
// topic's first page) and the page's name as headings, then its content.
class HeadedPage {
public:
    HeadedPage(const Entry& entry, bool withTopic, bool newSheet, QTextDocument* content)
        : m_cursor(&m_document) {
        if (withTopic)
            heading(1, entry.konu, newSheet);
        heading(2, entry.altkonu, newSheet && !withTopic);
        if (!content->isEmpty()) {
            m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            const int at = m_cursor.position();
            m_cursor.insertFragment(QTextDocumentFragment(content));
            // The fragment's first paragraph goes into the block made for it,
            // which keeps its own format: the paragraph's (its alignment,
            // indents, spacing) is given to it again.
            QTextCursor first(&m_document);
            first.setPosition(at);
            first.setBlockFormat(content->begin().blockFormat());
        }
        rtf::restorePictures(&m_document);
    }
    const QTextDocument* document() const { return &m_document; }

    // The ODF writer's paragraph style of each heading format, with its level.
    QHash<QString, int> headingStyles() const {
        QHash<QString, int> levels;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
            if (block.blockFormat().hasProperty(HeadingMark))
                levels.insert(QStringLiteral("p%1").arg(block.blockFormatIndex()),
                              block.blockFormat().headingLevel());
        return levels;
    }

private:
    void heading(int level, const QString& text, bool newSheet) {
        QTextBlockFormat block;
        block.setHeadingLevel(level);
        block.setProperty(HeadingMark, true);
        block.setTopMargin(level == 1 ? 16 : 12);
        block.setBottomMargin(6);
        if (newSheet)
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
    }

    QTextDocument m_document;
    QTextCursor m_cursor;
    bool m_first = true;
};

const QString odfOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString odfDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString odfFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");

// ODT written a page at a time: each page goes through Qt's ODF writer on
// its own, its automatic styles and its body text are taken out of the
// written content.xml with every style, frame and picture name given the
// page's prefix (so that pages put together never share a name), and
// appended to parts on disk. At the end the parts become one content.xml
// and the package is zipped from the files, so memory does not grow with
// the book.
class OdtSink : public Sink {
public:
    explicit OdtSink(const Options& options) : m_options(options), m_parts(options) {
        m_styles = m_parts.create(QStringLiteral("styles.part"));
        m_body = m_parts.create(QStringLiteral("body.part"));
        m_faces = m_parts.create(QStringLiteral("faces.part"));
    }

    void topic(int, const QString&) override {}

    void page(int, int pageIndex, const Entry& entry, QTextDocument* document) override {
        // Each topic, and each page but a topic's first, starts a new sheet.
        const HeadedPage headed(entry, pageIndex == 0, m_pages > 0, document);
        QByteArray odt;
        QBuffer buffer(&odt);
        QTextDocumentWriter writer(&buffer, "odf");
        if (!writer.write(headed.document()))
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        const QString prefix = QStringLiteral("s%1_").arg(++m_pages);
        try {
            const MemoryZip zip(odt);
            split(withHeadings(zip.entry(QStringLiteral("content.xml")), headed.headingStyles()),
                  prefix, fontFamilies(headed.document()));
            for (const QString& name : zip.names()) {
                if (!name.startsWith(QLatin1String("Pictures/")) || name.endsWith(QLatin1Char('/')))
                    continue;
                const QString file = prefix + name.mid(9);
                std::unique_ptr<QFile> out = m_parts.create(file);
                m_parts.write(*out, zip.entry(name));
                m_parts.close(*out);
                m_pictures << file;
            }
        } catch (const platform::Error& error) {
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2").arg(shownPath(m_options.target), error.text()));
        }
    }

    void finish() override {
        m_parts.close(*m_styles);
        m_parts.close(*m_body);
        m_parts.close(*m_faces);
        writeContent();

        QTemporaryFile done;
        openBeside(done, m_options, QStringLiteral("odt"));
        int error = 0;
        zip_t* zip = zip_open(QFile::encodeName(done.fileName()).constData(), ZIP_TRUNCATE, &error);
        if (!zip)
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        const auto discard = qScopeGuard([&zip] {
            if (zip)
                zip_discard(zip);
        });
        QString manifest = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
            "manifest:version=\"1.2\">\n"
            " <manifest:file-entry manifest:media-type=\"application/vnd.oasis.opendocument.text\" "
            "manifest:full-path=\"/\" manifest:version=\"1.2\"/>\n"
            " <manifest:file-entry manifest:media-type=\"text/xml\" "
            "manifest:full-path=\"content.xml\"/>\n"
            " <manifest:file-entry manifest:media-type=\"text/xml\" "
            "manifest:full-path=\"styles.xml\"/>\n");
        for (const QString& picture : std::as_const(m_pictures)) {
            const QString type =
                picture.endsWith(QLatin1String(".jpg")) || picture.endsWith(QLatin1String(".jpeg"))
                    ? QStringLiteral("image/jpeg")
                    : QStringLiteral("image/png");
            manifest += QStringLiteral(" <manifest:file-entry manifest:media-type=\"%1\" "
                                       "manifest:full-path=\"Pictures/%2\"/>\n")
                            .arg(type, picture.toHtmlEscaped());
        }
        manifest += QStringLiteral("</manifest:manifest>\n");
        // The type comes first and is stored, as the format requires.
        addBytes(zip, "mimetype", "application/vnd.oasis.opendocument.text", true);
        addBytes(zip, "META-INF/manifest.xml", manifest.toUtf8());
        addBytes(zip, "styles.xml", odtHeadingStyles());
        addFile(zip, "content.xml", m_parts.path(QStringLiteral("content.xml")));
        for (const QString& picture : std::as_const(m_pictures))
            addFile(zip, (QStringLiteral("Pictures/") + picture).toUtf8(), m_parts.path(picture));
        if (zip_close(zip) != 0)
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2")
                    .arg(shownPath(m_options.target), QString::fromUtf8(zip_strerror(zip))));
        zip = nullptr;
        renameIntoPlace(done, m_options);
    }

private:
    enum class Part { None, Styles, Faces, Body };

    // The font family of each of the writer's character styles ("c" and the
    // format's number), where the format names one. The writer itself
    // records the family the system resolved the font to (often just
    // "Sans"), which would lose the page's fonts.
    static QHash<QString, QString> fontFamilies(const QTextDocument* document) {
        QHash<QString, QString> families;
        const QList<QTextFormat> formats = document->allFormats();
        for (qsizetype i = 0; i < formats.size(); ++i) {
            if (!formats[i].isCharFormat())
                continue;
            const QString family = formats[i].toCharFormat().fontFamilies().toStringList().value(0);
            if (!family.isEmpty())
                families.insert(QStringLiteral("c%1").arg(i), family);
        }
        return families;
    }

    // The page's automatic styles, font faces and body text, renamed, to
    // the parts; the namespaces its root declares are gathered for the
    // whole document's root. Character styles get the family their format
    // names (`families`).
    void split(const QByteArray& content, const QString& prefix,
               const QHash<QString, QString>& families) {
        QXmlStreamReader reader(content);
        QByteArray bytes[3];
        std::unique_ptr<QXmlStreamWriter> writers[3];
        Part part = Part::None;
        int depth = 0;
        QString family; // of the character style being copied
        auto writerOf = [&](Part p) { return writers[int(p) - 1].get(); };
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                ++depth;
                if (depth == 1) {
                    // The parts are written inside an element that declares the
                    // root's namespaces, so that they keep the root's prefixes;
                    // its tags are cut off below.
                    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
                        if (!m_namespaces.contains(ns.prefix().toString()))
                            m_namespaces.insert(ns.prefix().toString(),
                                                ns.namespaceUri().toString());
                    if (m_rootAttributes.isEmpty())
                        m_rootAttributes = reader.attributes();
                    for (int i = 0; i < 3; ++i) {
                        writers[i] = std::make_unique<QXmlStreamWriter>(&bytes[i]);
                        writers[i]->writeStartElement(QStringLiteral("w"));
                        for (const QXmlStreamNamespaceDeclaration& ns :
                             reader.namespaceDeclarations())
                            writers[i]->writeNamespace(ns.namespaceUri().toString(),
                                                       ns.prefix().toString());
                    }
                    continue;
                }
                if (depth == 2) {
                    part = Part::None;
                    if (reader.namespaceUri() == odfOffice) {
                        if (reader.name() == QLatin1String("automatic-styles"))
                            part = Part::Styles;
                        else if (reader.name() == QLatin1String("font-face-decls"))
                            part = Part::Faces;
                    }
                    continue;
                }
                if (depth == 3 && reader.namespaceUri() == odfOffice &&
                    reader.name() == QLatin1String("text")) {
                    part = Part::Body;
                    continue;
                }
                if (part == Part::None)
                    continue;
                const QXmlStreamAttributes attributes = reader.attributes();
                if (part == Part::Faces && depth == 3) {
                    // A font is declared once for the whole document.
                    const QString name =
                        attributes.value(odfStyle, QStringLiteral("name")).toString();
                    if (m_faceNames.contains(name)) {
                        reader.skipCurrentElement();
                        --depth;
                        continue;
                    }
                    m_faceNames.insert(name);
                }
                const bool definition = part == Part::Styles && depth == 3;
                if (definition)
                    family = families.value(
                        attributes.value(odfStyle, QStringLiteral("name")).toString());
                const bool textProperties = part == Part::Styles && depth == 4 &&
                                            reader.namespaceUri() == odfStyle &&
                                            reader.name() == QLatin1String("text-properties");
                QXmlStreamWriter* w = writerOf(part);
                w->writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
                for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
                    w->writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
                for (const QXmlStreamAttribute& a : attributes) {
                    QString value = renamed(a, definition, prefix);
                    if (textProperties && !family.isEmpty() && a.namespaceUri() == odfFo &&
                        a.name() == QLatin1String("font-family"))
                        value = family.contains(QLatin1Char(' '))
                                    ? QLatin1Char('\'') + family + QLatin1Char('\'')
                                    : family;
                    if (a.namespaceUri().isEmpty())
                        w->writeAttribute(a.qualifiedName().toString(), value);
                    else
                        w->writeAttribute(a.namespaceUri().toString(), a.name().toString(), value);
                }
            } else if (reader.isEndElement()) {
                const int was = depth--;
                if (part == Part::None || was <= 2 || (part == Part::Body && was == 3)) {
                    if (was == 2 || (part == Part::Body && was == 3))
                        part = Part::None;
                    continue;
                }
                writerOf(part)->writeEndElement();
            } else if (reader.isCharacters() && part != Part::None && depth >= 3) {
                writerOf(part)->writeCurrentToken(reader);
            }
        }
        if (reader.hasError())
            throw platform::Error(reader.errorString());
        QFile* files[3] = {m_styles.get(), m_faces.get(), m_body.get()};
        for (int i = 0; i < 3; ++i) {
            if (!writers[i])
                continue;
            writers[i]->writeEndElement();
            m_parts.write(*files[i], inner(bytes[i]));
        }
    }

    // A style's, frame's or picture's name with the page's prefix; other
    // values as they are. The headings' parent styles are the document's own.
    static QString renamed(const QXmlStreamAttribute& attribute, bool definition,
                           const QString& prefix) {
        const QStringView local = attribute.name();
        const QString value = attribute.value().toString();
        if (local.endsWith(QLatin1String("style-name")))
            return value.startsWith(QLatin1String("Heading_20_")) ? value : prefix + value;
        if (local == QLatin1String("name") &&
            ((definition && attribute.namespaceUri() == odfStyle) ||
             attribute.namespaceUri() == odfDraw))
            return prefix + value;
        if (local == QLatin1String("href") && value.startsWith(QLatin1String("Pictures/")))
            return QStringLiteral("Pictures/") + prefix + value.mid(9);
        return value;
    }

    // What the wrapping element holds.
    static QByteArray inner(const QByteArray& wrapped) {
        if (wrapped.endsWith("/>"))
            return QByteArray();
        const qsizetype open = wrapped.indexOf('>') + 1;
        const qsizetype close = wrapped.lastIndexOf("</w>");
        return close > open ? wrapped.mid(open, close - open) : QByteArray();
    }

    void writeContent() {
        std::unique_ptr<QFile> content = m_parts.create(QStringLiteral("content.xml"));
        QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content";
        // The prefix the parts written here use.
        m_namespaces.insert(QStringLiteral("office"), odfOffice);
        for (auto it = m_namespaces.cbegin(); it != m_namespaces.cend(); ++it)
            head += QStringLiteral(" xmlns:%1=\"%2\"")
                        .arg(it.key(), it.value().toHtmlEscaped())
                        .toUtf8();
        for (const QXmlStreamAttribute& a : std::as_const(m_rootAttributes))
            head += QStringLiteral(" %1=\"%2\"")
                        .arg(a.qualifiedName().toString(), a.value().toString().toHtmlEscaped())
                        .toUtf8();
        head += ">\n<office:font-face-decls>";
        m_parts.write(*content, head);
        m_parts.append(*content, QStringLiteral("faces.part"));
        m_parts.write(*content, "</office:font-face-decls>\n<office:automatic-styles>");
        m_parts.append(*content, QStringLiteral("styles.part"));
        m_parts.write(*content, "</office:automatic-styles>\n<office:body>\n<office:text>");
        m_parts.append(*content, QStringLiteral("body.part"));
        m_parts.write(*content, "</office:text>\n</office:body>\n</office:document-content>\n");
        m_parts.close(*content);
    }

    void addBytes(zip_t* zip, const QByteArray& name, const QByteArray& bytes, bool store = false) {
        // libzip reads the bytes when the archive is closed.
        m_kept.push_back(bytes);
        zip_source_t* source =
            zip_source_buffer(zip, m_kept.back().constData(), zip_uint64_t(bytes.size()), 0);
        add(zip, name, source, store);
    }
    void addFile(zip_t* zip, const QByteArray& name, const QString& path) {
        add(zip, name, zip_source_file(zip, QFile::encodeName(path).constData(), 0, -1), false);
    }
    void add(zip_t* zip, const QByteArray& name, zip_source_t* source, bool store) {
        zip_int64_t index = -1;
        if (source) {
            index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0)
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2")
                    .arg(shownPath(m_options.target), QString::fromUtf8(zip_strerror(zip))));
        if (store)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }

    Options m_options;
    PartFiles m_parts;
    std::unique_ptr<QFile> m_styles;
    std::unique_ptr<QFile> m_body;
    std::unique_ptr<QFile> m_faces;
    QMap<QString, QString> m_namespaces; // prefix -> address
    QXmlStreamAttributes m_rootAttributes;
    QSet<QString> m_faceNames;
    QStringList m_pictures;
    std::list<QByteArray> m_kept;
    int m_pages = 0;
};

// RTF written a page at a time: each page (with its headings) goes through
// the RTF writer on its own; its body, with its font and colour numbers
// turned into the whole document's, is appended to a part on disk while
// the font and colour tables are gathered. At the end the header with the
// tables and the body are joined into the target.
class RtfSink : public Sink {
public:
    explicit RtfSink(const Options& options) : m_options(options), m_parts(options) {
        m_body = m_parts.create(QStringLiteral("body.part"));
    }

    void topic(int, const QString&) override {}

    void page(int, int pageIndex, const Entry& entry, QTextDocument* document) override {
        const HeadedPage headed(entry, pageIndex == 0, false, document);
        const QByteArray rtf = rtf::write(headed.document());
        const qsizetype fontsAt = rtf.indexOf("{\\fonttbl");
        const QByteArray start = "\\viewkind4\\uc1";
        const qsizetype bodyAt = rtf.indexOf(start);
        const qsizetype end = rtf.lastIndexOf('}');
        if (fontsAt < 0 || bodyAt < fontsAt || end < bodyAt)
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        if (m_prologue.isEmpty())
            m_prologue = rtf.left(fontsAt);
        const QByteArray tables = rtf.mid(fontsAt, bodyAt - fontsAt);
        const QList<int> fonts = fontNumbers(tables);
        const QList<int> colors = colorNumbers(tables);
        // Each page in a group of its own, so that what it sets ends with
        // it; each but the first on a new sheet.
        QByteArray body = m_pages++ > 0 ? "\\page\r\n{" : "{";
        body +=
            renumbered(rtf.mid(bodyAt + start.size(), end - bodyAt - start.size()), fonts, colors);
        body += "\\par}\r\n";
        m_parts.write(*m_body, body);
    }

    void finish() override {
        m_parts.close(*m_body);
        Output out(m_options);
        QByteArray head = m_prologue.isEmpty()
                              ? QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1254\\deff0\\deflang1055")
                              : m_prologue;
        head += "{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            head += "{\\f" + QByteArray::number(i) + m_fonts.at(i) + '}';
        head += "}\r\n";
        if (!m_colors.isEmpty())
            head += "{\\colortbl ;" + m_colors.join(';') + ";}\r\n";
        head += "\\viewkind4\\uc1\r\n";
        out.write(head);
        try {
            m_parts.append(*out.device(), QStringLiteral("body.part"));
        } catch (const platform::Error&) {
            out.fail();
        }
        out.write(QByteArrayLiteral("}\r\n"));
        out.commit();
    }

private:
    // The whole document's number of each of the page's fonts, by their
    // place in its font table.
    QList<int> fontNumbers(const QByteArray& tables) {
        QList<int> numbers;
        static const QRegularExpression entry(QStringLiteral("\\{\\\\f(\\d+)(.*?;)\\}"));
        const qsizetype end = tables.indexOf("{\\colortbl");
        const QString fonts = QString::fromLatin1(end < 0 ? tables : tables.left(end));
        for (auto it = entry.globalMatch(fonts); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QByteArray rest = m.captured(2).toLatin1();
            qsizetype at = m_fonts.indexOf(rest);
            if (at < 0) {
                at = m_fonts.size();
                m_fonts << rest;
            }
            const int page = m.captured(1).toInt();
            if (numbers.size() <= page)
                numbers.resize(page + 1, 0);
            numbers[page] = int(at);
        }
        return numbers;
    }

    // The same for the colours; 0 (the automatic colour) stays 0.
    QList<int> colorNumbers(const QByteArray& tables) {
        QList<int> numbers{0};
        const qsizetype at = tables.indexOf("{\\colortbl");
        if (at < 0)
            return numbers;
        const qsizetype end = tables.indexOf('}', at);
        QList<QByteArray> entries = tables.mid(at + 10, end - at - 10).split(';');
        // The first entry (before the first ';') is the automatic colour and
        // the last one is what follows the last ';'.
        for (qsizetype i = 1; i + 1 < entries.size(); ++i) {
            const QByteArray color = entries.at(i).trimmed();
            qsizetype found = m_colors.indexOf(color);
            if (found < 0) {
                found = m_colors.size();
                m_colors << color;
            }
            numbers << int(found) + 1;
        }
        return numbers;
    }

    // The body with every font and colour number replaced by the document's.
    static QByteArray renumbered(const QByteArray& body, const QList<int>& fonts,
                                 const QList<int>& colors) {
        QByteArray out;
        out.reserve(body.size() + 64);
        const qsizetype n = body.size();
        auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        for (qsizetype i = 0; i < n;) {
            const char c = body.at(i);
            if (c != '\\') {
                out += c;
                ++i;
                continue;
            }
            if (i + 1 >= n || !isLetter(body.at(i + 1))) {
                // A control symbol such as \\ or \'e7: the two characters as they are.
                out += body.mid(i, 2);
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isLetter(body.at(j)))
                ++j;
            qsizetype k = j;
            if (k < n && (body.at(k) == '-' || isDigit(body.at(k)))) {
                ++k;
                while (k < n && isDigit(body.at(k)))
                    ++k;
            }
            const QByteArrayView word(body.constData() + i + 1, j - i - 1);
            const QList<int>* table = nullptr;
            if (word == "f" || word == "pnf")
                table = &fonts;
            else if (word == "cf" || word == "highlight" || word == "cb")
                table = &colors;
            if (table && k > j) {
                const int number = body.mid(j, k - j).toInt();
                out += '\\';
                out += word.toByteArray();
                out += QByteArray::number(number >= 0 && number < table->size() ? table->at(number)
                                                                                : 0);
            } else {
                out += body.mid(i, k - i);
            }
            i = k;
        }
        return out;
    }

    Options m_options;
    PartFiles m_parts;
    std::unique_ptr<QFile> m_body;
    QByteArray m_prologue;
    QList<QByteArray> m_fonts;  // each font's entry after its number
    QList<QByteArray> m_colors; // "\redR\greenG\blueB"
    int m_pages = 0;
};
// HTML as a folder: "index.html" with the contents, one page per subtopic
// and the pictures as files under "resimler". Every link is relative to the
// folder, so it works wherever the folder is moved. The folder is written
// under a temporary name beside the target and takes the target's name when
// complete.
class HtmlFolderSink : public Sink {
public:
    static constexpr const char* indexFile = "index.html";

    explicit HtmlFolderSink(const Options& options) : m_options(options) {
        checkWritableFolder(options);
        checkReplaceable(options);
        m_dir = std::make_unique<QTemporaryDir>(QFileInfo(options.target).absolutePath() +
                                                QStringLiteral("/.disaaktar-XXXXXX"));
        if (!m_dir->isValid() || !QDir(m_dir->path()).mkdir(QStringLiteral("resimler")))
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(options.target), m_dir->errorString()));
    }

    void begin(const std::vector<Topic>& topics) override {
        m_topics = &topics;
        m_title = topics.size() == 1 ? topics.front().name : QStringLiteral("Kitap");
    }

    void topic(int, const QString&) override {}

    void page(int topicIndex, int pageIndex, const Entry& entry, QTextDocument* document) override {
        const QString body =
            htmlBody(document, [this](const QTextDocument* doc, const QTextImageFormat& image) {
                const auto [bytes, mime] = pictureFile(doc, image);
                const QString name = pictureFileName(++m_pictures, mime);
                write(name, bytes);
                return name;
            });
        const QString links = navigation(topicIndex, pageIndex);
        const QString html = head(entry.altkonu + QStringLiteral(" - ") + entry.konu) + links +
                             QStringLiteral("<main>\n<h1>%1</h1>\n<h2>%2</h2>\n")
                                 .arg(htmlEscaped(entry.konu), htmlEscaped(entry.altkonu)) +
                             body + QStringLiteral("</main>\n") + links +
                             QStringLiteral("</body>\n</html>\n");
        write(pageFile(topicIndex, pageIndex), html.toUtf8());
    }

    void finish() override {
        const std::vector<Topic>& topics = *m_topics;
        QString html =
            head(m_title) +
            QStringLiteral("<h1>%1</h1>\n<nav id=\"icindekiler\">\n<h2>İçindekiler</h2>\n"
                           "<ul>\n")
                .arg(htmlEscaped(m_title));
        for (size_t t = 0; t < topics.size(); ++t) {
            html += QStringLiteral("<li><a href=\"%1\">%2</a>\n<ul>\n")
                        .arg(pageFile(int(t), 0), htmlEscaped(topics[t].name));
            for (size_t p = 0; p < topics[t].pages.size(); ++p)
                html += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                            .arg(pageFile(int(t), int(p)), htmlEscaped(topics[t].pages[p].altkonu));
            html += QStringLiteral("</ul></li>\n");
        }
        html += QStringLiteral("</ul>\n</nav>\n</body>\n</html>\n");
        write(QString::fromLatin1(indexFile), html.toUtf8());
        moveIntoPlace();
    }

private:
    static QString pageFile(int topic, int page) {
        return QStringLiteral("k%1-%2.html").arg(topic + 1).arg(page + 1);
    }

    QString head(const QString& title) const {
        return QStringLiteral(
                   "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n"
                   "<title>%1</title>\n<style>\nnav li { list-style: none; }\n"
                   "nav.gezinti { margin: 1em 0; }\n</style>\n</head>\n<body>\n")
            .arg(htmlEscaped(title));
    }

    // Links to the contents and to the pages before and after this one.
    QString navigation(int topicIndex, int pageIndex) const {
        const std::vector<Topic>& topics = *m_topics;
        QString links = QStringLiteral("<nav class=\"gezinti\"><a href=\"%1\">İçindekiler</a>")
                            .arg(QLatin1String(indexFile));
        int t = topicIndex;
        int p = pageIndex - 1;
        while (p < 0 && --t >= 0)
            p = int(topics[size_t(t)].pages.size()) - 1;
        if (t >= 0 && p >= 0)
            links +=
                QStringLiteral(" | <a href=\"%1\" rel=\"prev\">Önceki</a>").arg(pageFile(t, p));
        t = topicIndex;
        p = pageIndex + 1;
        while (t < int(topics.size()) && p >= int(topics[size_t(t)].pages.size())) {
            ++t;
            p = 0;
        }
        if (t < int(topics.size()))
            links +=
                QStringLiteral(" | <a href=\"%1\" rel=\"next\">Sonraki</a>").arg(pageFile(t, p));
        return links + QStringLiteral("</nav>\n");
    }

    void write(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(m_options.target), file.errorString()));
    }

    // An existing folder is replaced only when asked and when it is empty
    // or an earlier export (it has the contents page): a folder of other
    // files is never deleted.
    static void checkReplaceable(const Options& options) {
        const QFileInfo target(options.target);
        if (!target.exists())
            return;
        if (!options.replace)
            throw platform::Error(QStringLiteral("%1 zaten var.").arg(shownPath(options.target)));
        const QDir folder(options.target);
        if (!target.isDir() ||
            (!folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) &&
             !folder.exists(QLatin1String(indexFile))))
            throw platform::Error(QStringLiteral("%1 başka dosyalar tutuyor; yerine yazılmadı.")
                                      .arg(shownPath(options.target)));
    }

    void moveIntoPlace() {
        checkReplaceable(m_options);
        const QString target = QFileInfo(m_options.target).absoluteFilePath();
        QString old;
        if (QFileInfo::exists(target)) {
            // The earlier folder steps aside first, and goes once the new one is in place.
            old = m_dir->path() + QStringLiteral("-eski");
            if (std::rename(QFile::encodeName(target).constData(),
                            QFile::encodeName(old).constData()) != 0)
                failRename();
        }
        if (std::rename(QFile::encodeName(m_dir->path()).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            if (!old.isEmpty())
                std::rename(QFile::encodeName(old).constData(),
                            QFile::encodeName(target).constData());
            failRename();
        }
        m_dir->setAutoRemove(false);
        if (!old.isEmpty())
            QDir(old).removeRecursively();
    }

    [[noreturn]] void failRename() const {
        throw platform::Error(
            QStringLiteral("%1 yazılamadı: %2")
                .arg(shownPath(m_options.target), QString::fromLocal8Bit(std::strerror(errno))));
    }

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    const std::vector<Topic>* m_topics = nullptr;
    QString m_title;
    int m_pictures = 0;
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
        checkWritableFolder(options);
        openBeside(m_raw, options, QStringLiteral("pdf"));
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
            double cut = whole - start <= limit ? whole : print::sheetEnd(*document, start, limit);
            // A line taller than a whole sheet is cut at the edge rather than never ending.
            if (cut <= start)
                cut = start + limit;
            const double scale = m_writer->resolution() / layoutDpi;
            m_painter.save();
            m_painter.translate(mm(print::layout::contentLeft), mm(print::layout::contentTop));
            m_painter.scale(scale, scale);
            print::drawSheetSlice(m_painter, *document, start, cut);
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
                if (sheet >= 0)
                    m_contentsLinks.push_back({line / contentsLines, left, y, sheet});
                ++line;
            }
        }
        if (!m_painter.end())
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        m_writer.reset();
        appendUpdate();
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

    // Qt's file gets an update appended, as PDF allows: the sheets' order
    // (the contents moved to the front), the outline and the contents'
    // links are new objects and new versions of the few objects they
    // change, written as text. Only the catalog, the page tree and the
    // contents sheets are read back, so memory stays flat however long the
    // book is.
    void appendUpdate() {
        try {
            pdf::Update file(m_raw.fileName());
            pdf::Ref tree;
            std::vector<pdf::Ref> pages = file.pages(&tree);
            const size_t n = pages.size();
            const size_t k = size_t(m_contentsSheets);
            if (k > n || n - k != size_t(m_sheets))
                throw std::runtime_error("unexpected page count");
            // Move the contents sheets from the end to the front.
            std::rotate(pages.begin(), pages.begin() + std::ptrdiff_t(n - k), pages.end());
            QByteArray kids = "[";
            for (size_t i = 0; i < n; ++i)
                kids += (i % 16 == 0 ? "\n" : " ") + pages[i].text();
            kids += "\n]";
            // The contents sheets as they are, read before anything is written.
            std::vector<QByteArray> contents;
            std::vector<QByteArray> contentsLinks;
            for (size_t c = 0; c < k; ++c) {
                contents.push_back(file.object(pages[c]));
                contentsLinks.push_back(pdf::arrayItems(file, contents.back(), "/Annots"));
            }
            QByteArray catalog = file.object(file.root());
            const QByteArray node = file.object(tree);
            file.write(tree, pdf::withKey(node, "/Kids", kids));
            const std::optional<pdf::Ref> outline = writeOutline(file, pages);
            if (outline) {
                catalog = pdf::withKey(catalog, "/Outlines", outline->text());
                catalog = pdf::withKey(catalog, "/PageMode", "/UseOutlines");
            }
            file.write(file.root(), catalog);
            writeContentsLinks(file, pages, contents, contentsLinks);
            file.finish();
        } catch (const std::exception& error) {
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2")
                    .arg(shownPath(m_options.target), QString::fromLocal8Bit(error.what())));
        }
        renameIntoPlace(m_raw, m_options);
    }

    // The outline: the topics with their pages under them, each opening its
    // first sheet whole. Numbers are handed out in the order the items are
    // written, so an item knows its neighbours' numbers before they exist.
    std::optional<pdf::Ref> writeOutline(pdf::Update& file, const std::vector<pdf::Ref>& pages) {
        const std::vector<Topic>& topics = *m_topics;
        std::vector<size_t> shown;
        for (size_t t = 0; t < topics.size(); ++t)
            if (!topics[t].pages.empty())
                shown.push_back(t);
        if (shown.empty())
            return std::nullopt;
        auto dest = [&](int sheet) {
            return "[" + pages[size_t(sheet + m_contentsSheets)].text() + " /Fit]";
        };
        auto ref = [](int number) { return pdf::Ref{number, 0}.text(); };
        const pdf::Ref root = file.reserve();
        // Each topic's item is followed by its pages' items.
        std::vector<int> item;
        int next = root.number + 1;
        for (size_t t : shown) {
            item.push_back(next);
            next += 1 + int(topics[t].pages.size());
        }
        file.write(root, "<< /Type /Outlines /First " + ref(item.front()) + " /Last " +
                             ref(item.back()) + " /Count " + QByteArray::number(shown.size()) +
                             " >>");
        for (size_t i = 0; i < shown.size(); ++i) {
            const Topic& topic = topics[shown[i]];
            const int pageCount = int(topic.pages.size());
            QByteArray entry =
                "<< /Title " + pdf::textString(topic.name) + " /Parent " + root.text() + " /Dest " +
                dest(m_pageSheet[shown[i]][0]) + " /First " + ref(item[i] + 1) + " /Last " +
                ref(item[i] + pageCount) + " /Count " + QByteArray::number(-pageCount);
            if (i > 0)
                entry += " /Prev " + ref(item[i - 1]);
            if (i + 1 < shown.size())
                entry += " /Next " + ref(item[i + 1]);
            file.write(file.reserve(), entry + " >>");
            for (int p = 0; p < pageCount; ++p) {
                QByteArray child = "<< /Title " + pdf::textString(topic.pages[size_t(p)].altkonu) +
                                   " /Parent " + ref(item[i]) + " /Dest " +
                                   dest(m_pageSheet[shown[i]][size_t(p)]);
                if (p > 0)
                    child += " /Prev " + ref(item[i] + p);
                if (p + 1 < pageCount)
                    child += " /Next " + ref(item[i] + p + 2);
                file.write(file.reserve(), child + " >>");
            }
        }
        return root;
    }

    // Each line of the contents becomes a link to the sheet it names: an
    // annotation over the line (from its name to its number) that opens the
    // sheet whole. Each contents sheet is written again with the links
    // added to its list.
    void writeContentsLinks(pdf::Update& file, const std::vector<pdf::Ref>& pages,
                            const std::vector<QByteArray>& contents,
                            std::vector<QByteArray>& links) {
        constexpr double pointsPerMm = 72.0 / mmPerInch;
        std::vector<double> tops;
        for (const QByteArray& sheet : contents) {
            static const QRegularExpression box(
                QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"
                               "\\s+([-\\d.]+)\\s*\\]"));
            const QRegularExpressionMatch m = box.match(QString::fromLatin1(sheet));
            tops.push_back(m.hasMatch() ? m.captured(4).toDouble() : 297 * pointsPerMm);
        }
        for (const ContentsLink& link : m_contentsLinks) {
            const double top = tops[size_t(link.contentsSheet)];
            const pdf::Ref annotation = file.reserve();
            file.write(annotation,
                       "<< /Type /Annot /Subtype /Link /Rect [" +
                           pdf::number(link.left * pointsPerMm) + ' ' +
                           pdf::number(top - (link.top + 6) * pointsPerMm) + ' ' +
                           pdf::number(190 * pointsPerMm) + ' ' +
                           pdf::number(top - link.top * pointsPerMm) + "] /Border [0 0 0] /Dest [" +
                           pages[size_t(link.sheet + m_contentsSheets)].text() + " /Fit] >>");
            QByteArray& list = links[size_t(link.contentsSheet)];
            list += (list.isEmpty() ? "" : " ") + annotation.text();
        }
        for (size_t c = 0; c < contents.size(); ++c)
            file.write(pages[c], pdf::withKey(contents[c], "/Annots", "[" + links[c] + "]"));
    }

    // A line of the contents: its contents sheet, where it starts (in
    // millimetres from the sheet's top left) and the sheet it names.
    struct ContentsLink {
        int contentsSheet;
        double left;
        double top;
        int sheet;
    };

    Options m_options;
    std::vector<ContentsLink> m_contentsLinks;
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
    explicit EpubSink(const Options& options) : m_options(options), m_parts(options) {
        openBeside(m_temp, options, QStringLiteral("epub"));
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
            const QString name = pictureFileName(++m_pictureCount, mime);
            addPart(QStringLiteral("OEBPS/") + name, bytes);
            m_parts.write(*m_manifest,
                          QStringLiteral("<item id=\"r%1\" href=\"%2\" media-type=\"%3\"/>\n")
                              .arg(m_pictureCount)
                              .arg(name, mime)
                              .toUtf8());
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
        addPart(QStringLiteral("OEBPS/") + file, xhtml.toUtf8());
        const QString id = QStringLiteral("s%1-%2").arg(topicIndex + 1).arg(pageIndex + 1);
        m_parts.write(
            *m_manifest,
            QStringLiteral("<item id=\"%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>\n")
                .arg(id, file)
                .toUtf8());
        m_parts.write(*m_spine, QStringLiteral("<itemref idref=\"%1\"/>\n").arg(id).toUtf8());
    }

    // The navigation and the package document grow with the book, so they
    // are written to files of their own too, a line at a time.
    void finish() override {
        const std::vector<Topic>& topics = *m_topics;
        std::unique_ptr<QFile> nav = m_parts.create(QStringLiteral("nav"));
        m_parts.write(*nav, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                            "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                            "xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                            "xml:lang=\"tr\" lang=\"tr\">\n<head>\n<meta "
                            "charset=\"utf-8\"/>\n<title>İçindekiler</title>\n"
                            "</head>\n<body>\n<nav epub:type=\"toc\" "
                            "id=\"icindekiler\">\n<h1>İçindekiler</h1>\n<ol>\n");
        for (size_t t = 0; t < topics.size(); ++t) {
            if (topics[t].pages.empty())
                continue;
            m_parts.write(*nav, QStringLiteral("<li><a href=\"%1#konu\">%2</a>\n<ol>\n")
                                    .arg(pageFile(int(t), 0), topics[t].name.toHtmlEscaped())
                                    .toUtf8());
            for (size_t p = 0; p < topics[t].pages.size(); ++p)
                m_parts.write(*nav, QStringLiteral("<li><a href=\"%1#sayfa\">%2</a></li>\n")
                                        .arg(pageFile(int(t), int(p)),
                                             topics[t].pages[p].altkonu.toHtmlEscaped())
                                        .toUtf8());
            m_parts.write(*nav, "</ol></li>\n");
        }
        m_parts.write(*nav, "</ol>\n</nav>\n</body>\n</html>\n");
        m_parts.close(*nav);
        addFile(QStringLiteral("OEBPS/nav.xhtml"), QStringLiteral("nav"));

        m_parts.close(*m_manifest);
        m_parts.close(*m_spine);
        const QString modified =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        std::unique_ptr<QFile> opf = m_parts.create(QStringLiteral("opf"));
        m_parts.write(
            *opf, QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                      "unique-identifier=\"kimlik\" xml:lang=\"tr\">\n"
                      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                      "<dc:identifier id=\"kimlik\">urn:uuid:%1</dc:identifier>\n"
                      "<dc:title>%2</dc:title>\n<dc:language>tr</dc:language>\n"
                      "<meta property=\"dcterms:modified\">%3</meta>\n</metadata>\n<manifest>\n"
                      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                      "properties=\"nav\"/>\n")
                      .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                           m_title.toHtmlEscaped(), modified)
                      .toUtf8());
        m_parts.append(*opf, QStringLiteral("manifest"));
        m_parts.write(*opf, "</manifest>\n<spine>\n");
        m_parts.append(*opf, QStringLiteral("spine"));
        m_parts.write(*opf, "</spine>\n</package>\n");
        m_parts.close(*opf);
        addFile(QStringLiteral("OEBPS/content.opf"), QStringLiteral("opf"));
        zip_t* zip = m_zip;
        m_zip = nullptr;
        if (zip_close(zip) != 0) {
            const QString why = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2").arg(shownPath(m_options.target), why));
        }
        renameIntoPlace(m_temp, m_options);
    }

private:
    static QString pageFile(int topic, int page) {
        return QStringLiteral("s%1-%2.xhtml").arg(topic + 1).arg(page + 1);
    }

    // A page or picture goes to a file of its own in the temporary folder,
    // and libzip reads it from there when the archive is closed: handed to
    // libzip as bytes, every page would stay in memory until then. What
    // libzip still keeps is its record of each entry, some 400 bytes.
    void addPart(const QString& name, const QByteArray& bytes) {
        const QString part = QString::number(++m_partCount);
        std::unique_ptr<QFile> file = m_parts.create(part);
        m_parts.write(*file, bytes);
        m_parts.close(*file);
        addFile(name, part);
    }
    // A part already written, into the archive under `name`.
    void addFile(const QString& name, const QString& part) {
        zip_source_t* source =
            zip_source_file(m_zip, QFile::encodeName(m_parts.path(part)).constData(), 0, -1);
        if (!source)
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2")
                    .arg(shownPath(m_options.target), QString::fromUtf8(zip_strerror(m_zip))));
        addSource(name, source, false);
    }

    // The small fixed files and the lists built at the end.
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
        addSource(name, source, store);
    }
    void addSource(const QString& name, zip_source_t* source, bool store) {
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
    PartFiles m_parts;
    QTemporaryFile m_temp;
    zip_t* m_zip = nullptr;
    int m_partCount = 0;
    const std::vector<Topic>* m_topics = nullptr;
    QString m_title;
    // The package's lists of files, written as the pages go.
    std::unique_ptr<QFile> m_manifest = m_parts.create(QStringLiteral("manifest"));
    std::unique_ptr<QFile> m_spine = m_parts.create(QStringLiteral("spine"));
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
    case Format::HtmlFolder:
        return std::make_unique<HtmlFolderSink>(options);
    case Format::Odt:
        return std::make_unique<OdtSink>(options);
    case Format::Rtf:
        return std::make_unique<RtfSink>(options);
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
    return {Format::Pdf,  Format::Odt,      Format::Html, Format::HtmlFolder,
            Format::Epub, Format::Markdown, Format::Text, Format::Rtf};
}

QString formatName(Format format) {
    switch (format) {
    case Format::Pdf:
        return QStringLiteral("pdf");
    case Format::Odt:
        return QStringLiteral("odt");
    case Format::Html:
        return QStringLiteral("html");
    case Format::HtmlFolder:
        return QStringLiteral("html-klasor");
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
    case Format::HtmlFolder:
        return QStringLiteral("HTML (klasör: içindekiler ve sayfa başına bir dosya)");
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

bool writesFolder(Format format) {
    return format == Format::HtmlFolder;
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
    if (QFileInfo(options.target).isDir() && !writesFolder(options.format))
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
