// ODT (OpenDocument text), written a page at a time.

#include "export/exportparts.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextFormat>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <list>
#include <memory>

namespace bookexport::detail {

namespace {

// Builds an ODT package page by page. Each page's QTextDocument goes through Qt's ODF writer into
// memory, MemoryZip reads the result back, withHeadings marks the headings, and OdtSink::split
// sorts the XML into styles, font faces and body text and appends them to part files. What the
// pages share (root namespaces and attributes, font names already declared, picture names) is
// gathered in OdtSink's members along the way. finish() then closes the parts, joins them into one
// content.xml and zips it with the pictures, so it has to come after the last page.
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
    // Opens the reader's current element again under the given name, with its own namespace
    // declarations and attributes. The start tag stays open afterwards, so the caller can still
    // add one more attribute before the next token is written.
    auto startAgain = [&](const QString& name) {
        writer.writeStartElement(reader.namespaceUri().toString(), name);
        for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
            writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
        writer.writeAttributes(reader.attributes());
    };
    while (!reader.atEnd()) {
        reader.readNext();
        // Leaves the loop before a bad token is copied; the error itself is thrown after the loop,
        // so a half-copied document is not returned.
        if (reader.hasError())
            break;
        if (reader.isStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.namespaceUri() == odfText && reader.name() == QLatin1String("p")) {
                // A style missing from `levels` gives 0, which means an ordinary paragraph. With
                // p5 mapped to 1, a text:p of style p5 is written as text:h with outline-level 1.
                const int level = levels.value(
                    attributes.value(odfText, QStringLiteral("style-name")).toString());
                if (level > 0) {
                    startAgain(QStringLiteral("h"));
                    writer.writeAttribute(odfText, QStringLiteral("outline-level"),
                                          QString::number(level));
                    // The start tag has already been written under its new name; going on to
                    // writeCurrentToken would open the element a second time.
                    continue;
                }
            } else if (reader.namespaceUri() == odfStyle &&
                       reader.name() == QLatin1String("style") &&
                       attributes.value(odfStyle, QStringLiteral("family")) ==
                           QLatin1String("paragraph") &&
                       !attributes.hasAttribute(odfStyle, QStringLiteral("parent-style-name"))) {
                // Only paragraph styles without a parent get this far, since a second
                // parent-style-name on the same element would not be well-formed XML. The names
                // compared here are still the ones Qt wrote, because split adds the page prefix
                // later.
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
        // End tags also pass through here. The writer closes whichever element it opened last, by
        // the name it was opened with, so a paragraph turned into text:h gets a matching end tag
        // with no further bookkeeping.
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
    // The style names have to match the parents withHeadings writes, Heading_20_1 and
    // Heading_20_2. A heading level above 2 would need this loop extended, or its parent would be
    // undefined. The single arg() call fills every %1 in the string with the level.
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
    // Opens the package without copying it: the 0 passed to zip_source_buffer_create leaves the
    // bytes with the caller, so `package` must stay alive and unchanged as long as this object. A
    // package that cannot be opened throws, and then the destructor does not run.
    explicit MemoryZip(const QByteArray& package) {
        zip_error_t error;
        zip_error_init(&error);
        const auto finiError = qScopeGuard([&error] { zip_error_fini(&error); });
        zip_source_t* source =
            zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
        if (source) {
            // On success the archive takes over the source and releases it when discarded; on
            // failure it still belongs to this code, which is why it is freed just below.
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!m_zip)
                zip_source_free(source);
        }
        if (!m_zip)
            throw failed(QString::fromUtf8(zip_error_strerror(&error)));
    }
    // Discarding closes the archive without writing anything back, which suits one that was only
    // opened for reading.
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

    // Unpacks one entry whole into memory. A missing entry, an unknown size or a short read
    // throws, so the caller gets the complete bytes or nothing.
    QByteArray entry(const QString& name) const {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
        zip_stat_t stat;
        if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            throw failed(name);
        // The buffer takes the unpacked size and is left unfilled, because zip_fread must then
        // fill exactly that many bytes; the comparison after the read makes sure none stay
        // uninitialised.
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

    // Nothing to do between topics: page() recognises a topic's first page by its pageIndex of 0.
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
        // The counter goes up only after HeadedPage has used it, so the very first page still sees
        // 0 pages before it. The prefixes run s1_, s2_ and so on across topics, never starting
        // over.
        const QString prefix = QStringLiteral("s%1_").arg(++m_pages);
        try {
            const MemoryZip zip(odt);
            // The order matters: headingStyles and fontFamilies are both keyed by the names Qt
            // wrote, such as p5 or c7, so headings are marked and families looked up before split
            // puts the prefix on those names.
            split(withHeadings(zip.entry(QStringLiteral("content.xml")), headed.headingStyles()),
                  prefix, fontFamilies(headed.document()));
            for (const QString& name : zip.names()) {
                // The zip may list the folder itself as an entry ending in a slash; it holds no
                // picture and is passed over.
                if (!name.startsWith(QLatin1String("Pictures/")) || name.endsWith(QLatin1Char('/')))
                    continue;
                // The 9 is the length of "Pictures/". On the third page Pictures/a.png becomes
                // s3_a.png, and renamed() must build the same name for the link in the body, or
                // the picture would not be found.
                const QString file = prefix + name.mid(9);
                std::unique_ptr<QFile> out = m_parts.create(file);
                m_parts.write(*out, zip.entry(name));
                m_parts.close(*out);
                m_pictures << file;
            }
        } catch (const platform::Error& error) {
            // Thrown again with the target's path in front, since the errors from MemoryZip and
            // the XML readers do not say which export failed.
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2").arg(shownPath(m_options.target), error.text()));
        }
    }

    void finish() override {
        // The parts are closed before writeContent puts them together by name, so that nothing
        // written to them is still waiting in a buffer.
        m_parts.close(*m_styles);
        m_parts.close(*m_body);
        m_parts.close(*m_faces);
        writeContent();

        QTemporaryFile done;
        openBeside(done, m_options, QStringLiteral("odt"));
        int error = 0;
        // The temporary file already exists at this point; ZIP_TRUNCATE makes libzip treat it as
        // an empty archive whatever it holds.
        zip_t* zip = zip_open(QFile::encodeName(done.fileName()).constData(), ZIP_TRUNCATE, &error);
        if (!zip)
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        // Covers every throw between here and the successful close. It holds `zip` by reference,
        // so setting the pointer to null later switches it off.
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
            // The type and the name go into one arg() call, so a percent sign in a picture's name
            // is not taken for a placeholder. The name is escaped because it sits inside an XML
            // attribute.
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
        // Here libzip reads the sources it was given, so m_kept and the part files must still
        // exist. If closing fails, the archive stays allocated: its error text can still be read,
        // and the guard then discards it.
        if (zip_close(zip) != 0)
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2")
                    .arg(shownPath(m_options.target), QString::fromUtf8(zip_strerror(zip))));
        // A successful zip_close has freed the archive, and the guard must not discard it again.
        zip = nullptr;
        // Comes last, so an export that fails on the way throws before the finished file takes the
        // target's place.
        renameIntoPlace(done, m_options);
    }

private:
    // The values after None, less one, index the arrays in split: Styles 0, Faces 1, Body 2. The
    // list of files at split's end keeps the same order, so a change here has to be made there
    // too.
    enum class Part { None, Styles, Faces, Body };

    // The font family of each of the writer's character styles ("c" and the
    // format's number), where the format names one. The writer itself
    // records the family the system resolved the font to (often just
    // "Sans"), which would lose the page's fonts.
    static QHash<QString, QString> fontFamilies(const QTextDocument* document) {
        QHash<QString, QString> families;
        const QList<QTextFormat> formats = document->allFormats();
        // The index runs over all formats, not only character formats, because it is the number in
        // the writer's style name. If format 7 is a character format whose first family is Arial,
        // the entry is c7 to Arial.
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
        // Counts open elements, the root being 1. Sections such as automatic-styles are at 2, a
        // style or font face at 3, and so is office:text, since it lies inside office:body;
        // paragraphs directly in the text are at 4.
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
                    // attributes() leaves out namespace declarations, which is why those are
                    // gathered separately. The first page whose root has attributes supplies them
                    // for the whole document.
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
                    // Each section starts out as not copied, and only the two named below switch
                    // copying on. office:body stays at None until its office:text child is
                    // reached.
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
                    // Only what lies inside office:text is copied; the element's own tags are left
                    // out because writeContent writes them once around all the pages.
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
                        // This reads past the element's end tag as well, so the loop never sees
                        // that end and the depth has to be lowered by hand.
                        reader.skipCurrentElement();
                        --depth;
                        continue;
                    }
                    m_faceNames.insert(name);
                }
                // A direct child of automatic-styles defines a style, and only there does
                // renamed() prefix style:name. `family` is looked up anew for each definition and
                // is empty when there is none, so one style's font cannot carry over to the next.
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
                    // Replaces a font-family the writer has put there but does not add one where
                    // it is absent. A family with a space is quoted, so Times New Roman becomes
                    // 'Times New Roman' while Arial stays bare.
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
                // End tags are written only for elements whose start tag was. The root, the
                // sections and office:text had none, so their ends merely stop the copying: in the
                // body, a paragraph's end at depth 4 is written, the end of office:text at 3 is
                // not.
                if (part == Part::None || was <= 2 || (part == Part::Body && was == 3)) {
                    if (was == 2 || (part == Part::Body && was == 3))
                        part = Part::None;
                    continue;
                }
                writerOf(part)->writeEndElement();
            } else if (reader.isCharacters() && part != Part::None && depth >= 3) {
                // Text directly under a section, at depth 2, is dropped, which takes in the white
                // space between styles. Text at depth 3 or deeper is copied with its section.
                writerOf(part)->writeCurrentToken(reader);
            }
        }
        // The page has been built in memory up to here, so broken XML throws before any of it is
        // appended to the part files.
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
        // Matches by ending, so parent-style-name and similar references are renamed along with
        // style-name, whatever their namespace. On page 3, p5 becomes s3_p5, while Heading_20_1
        // keeps its name because styles.xml defines it once without a prefix.
        if (local.endsWith(QLatin1String("style-name")))
            return value.startsWith(QLatin1String("Heading_20_")) ? value : prefix + value;
        // A font face's style:name is not a definition in this sense and stays unchanged: faces
        // are shared by the pages, and the attributes that refer to them are not renamed either.
        if (local == QLatin1String("name") &&
            ((definition && attribute.namespaceUri() == odfStyle) ||
             attribute.namespaceUri() == odfDraw))
            return prefix + value;
        // Links that point anywhere but into the Pictures folder keep their address.
        if (local == QLatin1String("href") && value.startsWith(QLatin1String("Pictures/")))
            return QStringLiteral("Pictures/") + prefix + value.mid(9);
        return value;
    }

    // What the wrapping element holds.
    static QByteArray inner(const QByteArray& wrapped) {
        // With nothing written inside it, the wrapper is closed as a single empty tag, and the
        // page adds nothing to that part.
        if (wrapped.endsWith("/>"))
            return QByteArray();
        // The first '>' ends the wrapper's start tag, since the writer escapes that character
        // inside attribute values. The last </w> is the wrapper's own end, so <w ...><x/></w>
        // gives <x/>.
        const qsizetype open = wrapped.indexOf('>') + 1;
        const qsizetype close = wrapped.lastIndexOf("</w>");
        return close > open ? wrapped.mid(open, close - open) : QByteArray();
    }

    void writeContent() {
        std::unique_ptr<QFile> content = m_parts.create(QStringLiteral("content.xml"));
        QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content";
        // The prefix the parts written here use.
        m_namespaces.insert(QStringLiteral("office"), odfOffice);
        // The map holds each prefix once, so no declaration is repeated on the root. The parts
        // lost their own declarations together with the wrapper and depend on these.
        for (auto it = m_namespaces.cbegin(); it != m_namespaces.cend(); ++it)
            head += QStringLiteral(" xmlns:%1=\"%2\"")
                        .arg(it.key(), it.value().toHtmlEscaped())
                        .toUtf8();
        for (const QXmlStreamAttribute& a : std::as_const(m_rootAttributes))
            head += QStringLiteral(" %1=\"%2\"")
                        .arg(a.qualifiedName().toString(), a.value().toString().toHtmlEscaped())
                        .toUtf8();
        head += ">\n<office:font-face-decls>";
        // Font faces, automatic styles and body follow in the order the format lays down. The
        // parts are appended from disk between the fixed tags, so content.xml is never held in
        // memory whole.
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
        // The source points into the kept copy, not at the argument, which may be a temporary such
        // as manifest.toUtf8(). m_kept is a member, so the bytes outlive the zip_close in
        // finish().
        zip_source_t* source =
            zip_source_buffer(zip, m_kept.back().constData(), zip_uint64_t(bytes.size()), 0);
        add(zip, name, source, store);
    }
    void addFile(zip_t* zip, const QByteArray& name, const QString& path) {
        // The 0 and -1 mean from the start to the end of the file. It is read at zip_close, so the
        // part must stay on disk until then.
        add(zip, name, zip_source_file(zip, QFile::encodeName(path).constData(), 0, -1), false);
    }
    // Takes charge of `source`: once added it belongs to the archive, and if adding fails it is
    // freed here. A null source, from a failed zip_source call, leaves the index at -1 and ends in
    // the same error.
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

} // namespace

// The class is local to this file's unnamed namespace, so this function is how the rest of the
// program gets one. The three part files are created during this call, before the first page
// arrives.
std::unique_ptr<Sink> makeOdtSink(const Options& options) {
    return std::make_unique<OdtSink>(options);
}

} // namespace bookexport::detail
