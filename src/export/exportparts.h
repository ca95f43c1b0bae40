#pragma once

// What the export's formats share: the pages in the tree's order, the
// output file, the writer each format implements, pictures as files, parts
// written to disk beside the target, and a page with its headings.

#include "export/bookexport.h"
#include "platform/error.h"
#include "rtf/rtf.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFormat>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bookexport::detail {

QString shownPath(const QString& path);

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

QString pictureMime(const QTextImageFormat& image);
// The picture as the bytes of a file other programs read, with its type.
std::pair<QByteArray, QString> pictureFile(const QTextDocument* document,
                                           const QTextImageFormat& image);
// The file the picture numbered `number` goes to, in the "resimler" folder
// of the formats that keep pictures as files.
QString pictureFileName(int number, const QString& mime);
// What a picture is called in the written page: its data address, or the
// name of the file it went to.
using PictureSource = std::function<QString(const QTextDocument*, const QTextImageFormat&)>;
QString dataAddress(const QTextDocument* document, const QTextImageFormat& image);
// Each picture of the document once, by its name, with its address.
QHash<QString, QString> pictureAddresses(const QTextDocument* document,
                                         const PictureSource& source = dataAddress);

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

// Marks the blocks that hold a topic's or a page's name, so that no block
// of a page shares their format.
inline constexpr int HeadingMark = QTextFormat::UserProperty + 0x4548;

// Checks that the target's folder takes new files.
void checkWritableFolder(const Options& options);
// Gives the finished file under a temporary name the target's name.
void renameIntoPlace(QTemporaryFile& done, const Options& options);
// A temporary file beside the target, closed, that the finished output is
// written to before it takes the target's name.
void openBeside(QTemporaryFile& file, const Options& options, const QString& suffix);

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

// Each format's writer.
std::unique_ptr<Sink> makeTextSink(const Options& options);
std::unique_ptr<Sink> makeMarkdownSink(const Options& options);
std::unique_ptr<Sink> makeHtmlSink(const Options& options);
std::unique_ptr<Sink> makeHtmlFolderSink(const Options& options);
std::unique_ptr<Sink> makeOdtSink(const Options& options);
std::unique_ptr<Sink> makeRtfSink(const Options& options);
std::unique_ptr<Sink> makePdfSink(const Options& options);
std::unique_ptr<Sink> makeEpubSink(const Options& options);

} // namespace bookexport::detail
