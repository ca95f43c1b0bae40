// EPUB 3: one XHTML file per page, the navigation and the pictures in one package.

#include "export/exportparts.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUuid>

#include <zip.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace bookexport::detail {

namespace {

// A page's content as XHTML of the kind an e-reader takes: paragraphs with
// their alignment and character formats, tables as tables, pictures by the
// address `pictureSource` gives.
class XhtmlWriter {
public:
    // Keeps only the pointer, so the document must outlive the writer. `pictureSource` is called
    // during write(), once for each picture fragment in document order, and may do work of its own
    // there, as EpubSink::page does when it stores the picture's bytes.
    XhtmlWriter(const QTextDocument* document,
                std::function<QString(const QTextImageFormat&)> pictureSource)
        : m_document(document), m_pictureSource(std::move(pictureSource)) {}

    // Walks the document from its root frame and returns the markup that goes inside the body
    // element. The text is added to m_out, which is not cleared first, so a writer serves for one
    // call.
    QString write() {
        frame(m_document->rootFrame()->begin(), m_document->rootFrame()->end());
        return m_out;
    }

private:
    // Each position of a frame iterator holds either a child frame or a block. Tables go to
    // writeTable(), which comes back here for the content of each cell, so a table inside a cell
    // is handled the same way. Other child frames leave no element of their own: their content
    // runs on in place.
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
            // The row element is written even when all its positions belong to cells that began
            // higher up, so that the rowspan counts still match the number of rows.
            m_out += QStringLiteral("<tr>");
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // cellAt() gives the same merged cell for each grid position it covers, and only
                // the top left one may write it. With a cell over columns 0 and 1 of row 0, c = 0
                // writes a colspan of 2; at c = 1 cell.column() is still 0 and the position is
                // skipped.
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

    // Turns one block into one paragraph element: the alignment as a style, the list label if
    // there is one, then the fragments in order. A block without text still gives an empty
    // paragraph.
    void block(const QTextBlock& block) {
        QString style;
        const Qt::Alignment align = block.blockFormat().alignment();
        // The alignment is a set of flags, so each is tested with a mask. Left gets no style, as
        // it is where a reader puts the text of this left-to-right language anyway.
        if (align & Qt::AlignHCenter)
            style = QStringLiteral("text-align: center");
        else if (align & Qt::AlignRight)
            style = QStringLiteral("text-align: right");
        else if (align & Qt::AlignJustify)
            style = QStringLiteral("text-align: justify");
        m_out +=
            style.isEmpty() ? QStringLiteral("<p>") : QStringLiteral("<p style=\"%1\">").arg(style);
        // A list item stays a paragraph with its label as plain text in front, instead of becoming
        // a list element, so no list has to be opened or closed between blocks.
        const QString label = rtf::listLabel(block);
        if (!label.isEmpty())
            m_out += label.toHtmlEscaped() + QLatin1Char(' ');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // A picture is a fragment whose text is just a placeholder character. It is written
            // from its format alone, and the loop moves on before the text handling below.
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                m_out += QStringLiteral("<img src=\"%1\" alt=\"\"").arg(m_pictureSource(image));
                // The size is given only when both sides are known; otherwise the reader uses the
                // picture's own size. Fractions are rounded: 120.6 by 80.2 becomes 121px by 80px.
                if (image.width() > 0 && image.height() > 0)
                    m_out += QStringLiteral(" style=\"width: %1px; height: %2px\"")
                                 .arg(qRound(image.width()))
                                 .arg(qRound(image.height()));
                m_out += QStringLiteral("/>");
                continue;
            }
            // Escaping has to come first. Done after the replacements, it would turn the line
            // break elements and the ampersand of the character reference into visible text.
            QString text = fragment.text().toHtmlEscaped();
            text.replace(QChar::LineSeparator, QStringLiteral("<br/>"));
            // The number is used because XHTML read as XML does not know the named entity for this
            // space.
            text.replace(QChar::Nbsp, QStringLiteral("&#160;"));
            text.remove(QChar::ObjectReplacementCharacter);
            // Nothing is left when the fragment held only placeholder characters; skipping it
            // avoids empty format elements.
            if (text.isEmpty())
                continue;
            QString open;
            QString close;
            // Appending to `open` and prepending to `close` keeps the elements properly nested,
            // which XML requires. Bold italic text opens b then i, and closes i then b.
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
            // Only a colour set on the text itself is written. Text without one keeps the reader's
            // own colour, which matters in a night mode. name() gives the form #rrggbb, so
            // transparency is dropped.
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
    // By the time the body runs, the member initialisers have created the manifest and spine
    // parts. The body then opens the archive under the temporary name beside the target and adds
    // the two entries that do not depend on the book.
    explicit EpubSink(const Options& options) : m_options(options), m_parts(options) {
        openBeside(m_temp, options, QStringLiteral("epub"));
        int error = 0;
        // openBeside() has made the file already; ZIP_TRUNCATE tells libzip to ignore what is in
        // it and start an empty archive instead of trying to read one.
        m_zip = zip_open(QFile::encodeName(m_temp.fileName()).constData(), ZIP_TRUNCATE, &error);
        if (!m_zip)
            throw platform::Error(QStringLiteral("%1 yazılamadı.").arg(shownPath(options.target)));
        // Must stay the first entry and uncompressed: an EPUB is recognised by finding this type
        // near the start of the file in plain bytes.
        add("mimetype", "application/epub+zip", /*store=*/true);
        add("META-INF/container.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<container version=\"1.0\" "
            "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
            "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
            "media-type=\"application/oebps-package+xml\"/></rootfiles>\n</container>\n");
    }
    // m_zip is still set here when finish() did not get as far as closing the archive. Discarding
    // drops it without writing. This runs before the members are destroyed, so the part files the
    // archive refers to still exist.
    ~EpubSink() override {
        if (m_zip)
            zip_discard(m_zip);
    }

    // Keeps a pointer to the caller's list, which must stay alive and unchanged until finish()
    // builds the navigation from it. With exactly one topic the publication is named after it,
    // otherwise it gets a general title.
    void begin(const std::vector<Topic>& topics) override {
        m_topics = &topics;
        m_title = topics.size() == 1 ? topics.front().name : QStringLiteral("Kitap");
    }

    // Nothing to write at this point: page() puts the topic's heading into the file of the page
    // with index 0.
    void topic(int, const QString&) override {}

    // Writes the page's pictures and then the page itself as parts, and records both in the
    // manifest. The spine gets one line per call, so the order of the calls is the reading order
    // of the publication.
    void page(int topicIndex, int pageIndex, const Entry& entry, QTextDocument* document) override {
        const QString file = pageFile(topicIndex, pageIndex);
        // Keyed by the picture's name and kept for this page only: a picture used twice on a page
        // is stored once, one used on two pages is stored for each of them.
        QHash<QString, QString> pictures;
        XhtmlWriter writer(document, [&](const QTextImageFormat& image) {
            auto found = pictures.constFind(image.name());
            if (found != pictures.constEnd())
                return *found;
            const auto [bytes, mime] = pictureFile(document, image);
            // The counter runs through the whole publication, so pictures of different pages never
            // share a number. The same number makes the manifest id, whose "r" keeps it apart from
            // the "s" ids of the pages.
            const QString name = pictureFileName(++m_pictureCount, mime);
            addPart(QStringLiteral("OEBPS/") + name, bytes);
            m_parts.write(*m_manifest,
                          QStringLiteral("<item id=\"r%1\" href=\"%2\" media-type=\"%3\"/>\n")
                              .arg(m_pictureCount)
                              .arg(name, mime)
                              .toUtf8());
            pictures.insert(image.name(), name);
            // The bare name is enough as an address, since pages and pictures lie in the same
            // OEBPS folder.
            return name;
        });
        // Running the writer calls the lambda above, so the page's pictures are stored and listed
        // before the page is.
        const QString body = writer.write();
        QString xhtml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"tr\" "
                           "lang=\"tr\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                           "<title>%1</title>\n</head>\n<body>\n")
                .arg(entry.altkonu.toHtmlEscaped());
        // The ids "konu" and "sayfa" are the anchors finish() links to: a topic's entry leads to
        // "konu", which exists only in its first page's file, a page's entry to "sayfa".
        if (pageIndex == 0)
            xhtml += QStringLiteral("<h1 id=\"konu\">%1</h1>\n").arg(entry.konu.toHtmlEscaped());
        xhtml += QStringLiteral("<h2 id=\"sayfa\">%1</h2>\n").arg(entry.altkonu.toHtmlEscaped());
        xhtml += body + QStringLiteral("</body>\n</html>\n");
        addPart(QStringLiteral("OEBPS/") + file, xhtml.toUtf8());
        // Indexes count from 0 and names from 1: topic 0, page 2 gives the id "s1-3" and the file
        // "s1-3.xhtml". The spine line must repeat the manifest's id exactly.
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
        // A topic without pages has no file its entry could point to, and its inner list would be
        // empty, so it is left out.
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

        // Both lists are complete now. They are closed before append() copies them into the
        // package document, as a QFile may still hold the last lines in its buffer.
        m_parts.close(*m_manifest);
        m_parts.close(*m_spine);
        // The time must be taken in UTC because the pattern ends in a fixed Z, which claims just
        // that.
        const QString modified =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        std::unique_ptr<QFile> opf = m_parts.create(QStringLiteral("opf"));
        // Each export gets a new random identifier, so two exports of one book count as different
        // publications. The three values go in with a single arg() call, which keeps a title
        // containing "%3" from being filled in itself.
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
        // zip_close() frees the archive only when it succeeds. Clearing m_zip first leaves the
        // local pointer as the sole owner, so the destructor cannot discard the archive a second
        // time.
        zip_t* zip = m_zip;
        m_zip = nullptr;
        // This is where libzip reads the parts and writes the archive, so the part files must
        // still be there and a full disk shows up here. The error text belongs to the archive and
        // is copied before the discard.
        if (zip_close(zip) != 0) {
            const QString why = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2").arg(shownPath(m_options.target), why));
        }
        // Reached only with a complete archive; before this step nothing has been put under the
        // target's name.
        renameIntoPlace(m_temp, m_options);
    }

private:
    // Used both for storing a page and for linking to it, so the two always agree.
    static QString pageFile(int topic, int page) {
        return QStringLiteral("s%1-%2.xhtml").arg(topic + 1).arg(page + 1);
    }

    // A page or picture goes to a file of its own in the temporary folder,
    // and libzip reads it from there when the archive is closed: handed to
    // libzip as bytes, every page would stay in memory until then. What
    // libzip still keeps is its record of each entry, some 400 bytes.
    void addPart(const QString& name, const QByteArray& bytes) {
        // Parts made here are named "1", "2" and so on, which cannot clash with "nav", "opf",
        // "manifest" and "spine" in the same folder.
        const QString part = QString::number(++m_partCount);
        std::unique_ptr<QFile> file = m_parts.create(part);
        m_parts.write(*file, bytes);
        m_parts.close(*file);
        addFile(name, part);
    }
    // A part already written, into the archive under `name`.
    void addFile(const QString& name, const QString& part) {
        // Start 0 and length -1 mean the whole file. It is read when the archive is closed, so the
        // part must be closed by now and must not change or go away before then.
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
        // At least one byte is requested above, because malloc(0) may return null and an empty
        // entry would then look like a lack of memory.
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* source = zip_source_buffer(m_zip, copy, zip_uint64_t(bytes.size()), 1);
        if (!source) {
            // libzip takes over the copy only when the source is created, so on failure it is
            // still ours to free.
            std::free(copy);
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        }
        addSource(name, source, store);
    }
    // Takes over `source`: once it is added the archive owns it, and when adding fails it is freed
    // here. Callers must not touch it afterwards.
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
    // Declared before m_manifest and m_spine because their initialisers create files in it;
    // members are set up in the order of declaration.
    PartFiles m_parts;
    QTemporaryFile m_temp;
    // Null once finish() has taken the archive over to close it.
    zip_t* m_zip = nullptr;
    int m_partCount = 0;
    const std::vector<Topic>* m_topics = nullptr;
    QString m_title;
    // The package's lists of files, written as the pages go.
    std::unique_ptr<QFile> m_manifest = m_parts.create(QStringLiteral("manifest"));
    std::unique_ptr<QFile> m_spine = m_parts.create(QStringLiteral("spine"));
    int m_pictureCount = 0;
};

} // namespace

std::unique_ptr<Sink> makeEpubSink(const Options& options) {
    return std::make_unique<EpubSink>(options);
}

} // namespace bookexport::detail
