/*
 * Exports a book, or one topic or page of it, to a file or folder in a chosen format. exportBook
 * checks the format and target, opens the book with BookReader, narrows the topic list with
 * chosen, and drives a Sink: begin, then each topic followed by its pages, then finish. Every page
 * is read as RTF into a fresh QTextDocument and goes through preparePage before the sink sees it.
 * Failures found here are thrown as platform::Error; a cancelled run throws Cancelled and never
 * reaches finish. The list in formats() decides which formats are accepted.
 */
#include "export/bookexport.h"

#include "data/booktable.h"
#include "data/sqlite.h"
#include "export/exportparts.h"
#include "platform/error.h"
#include "platform/wipe.h"
#include "rtf/rtf.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFragment>

#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bookexport {

using namespace detail;

namespace {

// The book through a connection of its own that is kept from writing.
class BookReader {
public:
    explicit BookReader(const Source& source) {
        const QFileInfo info(source.fileName);
        if (!info.isFile())
            throw platform::Error(
                QStringLiteral("Kitap dosyası bulunamadı: %1").arg(shownPath(source.fileName)));
        // SQLCipher does not report a wrong key when it is set, only at the first read, so the
        // password is tried beforehand to give a clear message. With a derived key at hand this
        // trial is skipped.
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
        // Waits up to 5000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(m_db.handle(), 5000);
        // The export only reads: the engine refuses any write on this connection.
        m_db.exec("PRAGMA query_only = 1");
    }

    // Every page's names in the tree's order: topics as they first come in
    // the book, each topic's pages in the book's order.
    std::vector<Topic> topics() {
        // Rows (1, A, x), (2, B, y), (3, A, z) give topic A with pages x and z, then topic B with
        // y. Only the names are read here; page contents come one at a time through page().
        std::vector<Topic> topics;
        // Maps a topic name to its index in the vector. An index stays right when push_back moves
        // the elements, where a pointer would not.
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
            // The entry is moved last, since its topic name is still needed for the lookup and the
            // new topic above.
            topics[at].pages.push_back(std::move(entry));
        }
        return topics;
    }

    // Returns the stored bytes of one page, or an empty array when no row has this rowid. The
    // statement is prepared at the first call and reused for each later page.
    QByteArray page(qint64 rowid) {
        if (!m_page)
            m_page = std::make_unique<data::SqliteStatement>(
                m_db, "SELECT Aciklama FROM Sarmalkent WHERE rowid = ?");
        m_page->reset();
        m_page->bind(1, rowid);
        if (!m_page->step())
            return QByteArray();
        QByteArray bytes = m_page->columnStored(0).bytes;
        // Resetting at once ends the read, so no lock is held while the page is being converted.
        // The bytes are taken out before it, because SQLite's column memory does not outlive a
        // reset.
        m_page->reset();
        return bytes;
    }

private:
    data::SqliteDb m_db;
    // Declared after m_db so that it is destroyed first: the statement must go before its
    // connection.
    std::unique_ptr<data::SqliteStatement> m_page;
};

// Takes the list by value and moves the wanted part out of it. The result has the same shape for
// every scope, so a single page comes back as one topic with one page. A topic or page that is not
// found throws instead of giving an empty export.
std::vector<Topic> chosen(std::vector<Topic> all, const Scope& scope) {
    if (scope.kind == Scope::Book)
        return all;
    for (Topic& topic : all) {
        if (topic.name != scope.topic)
            continue;
        if (scope.kind == Scope::Topic)
            return {std::move(topic)};
        // If several pages of the topic share the name, the first in the book's order is taken.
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
    // Skips the nine characters of the destination word, backslash included.
    at += 9;
    // The group's own opening brace is left behind with the part cut off, so this new one pairs
    // with its closing brace. "{\footnote Bkz.}" becomes "{\rtf1\ansi  Bkz.}".
    QByteArray body = QByteArrayLiteral("{\\rtf1\\ansi ") + group.mid(at);
    QTextDocument note;
    rtf::read(body, &note);
    QString text = rtf::plainText(&note).trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The note's own mark (its number) comes first; the export numbers notes itself.
    qsizetype digits = 0;
    // A note read as "3 Bkz. s. 12" becomes "Bkz. s. 12"; only digits at the very start are
    // dropped.
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    if (digits > 0)
        text = text.mid(digits).trimmed();
    return text;
}

// Picks the writer for the format and hands its ownership to the caller. A new format needs a case
// here as well as an entry in formats() and its names below.
std::unique_ptr<Sink> makeSink(const Options& options) {
    switch (options.format) {
    case Format::Text:
        return makeTextSink(options);
    case Format::Markdown:
        return makeMarkdownSink(options);
    case Format::Html:
        return makeHtmlSink(options);
    case Format::HtmlFolder:
        return makeHtmlFolderSink(options);
    case Format::Odt:
        return makeOdtSink(options);
    case Format::Rtf:
        return makeRtfSink(options);
    case Format::Pdf:
        return makePdfSink(options);
    case Format::Epub:
        return makeEpubSink(options);
    }
    throw platform::Error(
        QStringLiteral("%1 biçimine dışa aktarma henüz yok.").arg(formatTitle(options.format)));
}

} // namespace

namespace {
std::function<void()>& pageHook() {
    // A static inside the function is created at first use, so the hook can be set from any other
    // static's initialisation.
    static std::function<void()> hook;
    return hook;
}
} // namespace

// The hook runs in exportBook before each page is read; an empty function turns it off.
void setPageHookForTests(std::function<void()> hook) {
    pageHook() = std::move(hook);
}

// The one list of accepted formats: formatFromName searches it and formatSupported tests against
// it, so a format missing here can be neither named nor exported.
QList<Format> formats() {
    return {Format::Pdf,  Format::Odt,      Format::Html, Format::HtmlFolder,
            Format::Epub, Format::Markdown, Format::Text, Format::Rtf};
}

// The short lower-case name that formatFromName matches. It has to stay lower case, since the
// typed name is lowered before the comparison.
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

// Accepts any letter case and two longer aliases: "MD" and "Markdown" both give Format::Markdown.
// For an unknown name it returns false and leaves *format as it was.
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

// Works in place: the first pass only collects changes, then they are applied, and the notes are
// appended. A page with two notes ends up with superscript 1 and 2 in the text and "Dipnotlar",
// "1. ..." and "2. ..." at its end.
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
            // Tested before the kept groups, so a mark or note that is itself hidden is dropped
            // without taking a number.
            if (!includeHidden && format.boolProperty(rtf::Hidden)) {
                changes.push_back({fragment.position(), fragment.length(), QString(), {}});
                continue;
            }
            if (format.objectType() != rtf::KeptGroupObject)
                continue;
            const QByteArray bytes = format.property(rtf::KeptBytes).toByteArray();
            if (bytes.contains("\\footnote")) {
                const QString text = footnoteText(bytes);
                // An empty note is listed too, so that the notes after it keep their numbers.
                notes << text;
                changes.push_back({fragment.position(), fragment.length(), QString(), {}});
            } else if (!format.property(rtf::KeptMark).toString().isEmpty()) {
                // The mark keeps the look of its surroundings but loses the object type and kept
                // properties, so that the inserted number is ordinary text and not a kept group
                // again.
                QTextCharFormat mark = format;
                mark.setObjectType(QTextFormat::NoObject);
                mark.clearProperty(rtf::KeptBytes);
                mark.clearProperty(rtf::KeptMark);
                mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                changes.push_back(
                    {fragment.position(), fragment.length(), QStringLiteral("#MARK#"), mark});
            } else {
                // Any other kept group has nothing readable to show and is taken out.
                changes.push_back({fragment.position(), fragment.length(), QString(), {}});
            }
        }
    }
    // Marks are numbered in text order; the notes were collected in the same order.
    int marks = 0;
    // The placeholder cannot be confused with page text: the collected changes hold either it or
    // an empty string.
    for (Change& change : changes)
        if (change.text == QLatin1String("#MARK#"))
            change.text = QString::number(++marks);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // With changes at 10 and 50, the one at 50 goes first, so 10 still points at the right place
    // whatever length the replacement has.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (!it->text.isEmpty())
            cursor.insertText(it->text, it->format);
    }
    if (!notes.isEmpty()) {
        // The loop leaves the cursor at the earliest change, so it has to go to the end before the
        // list is written.
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat plain;
        // Fresh block and character formats keep the list from taking over the alignment or font
        // of the page's last paragraph.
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

// Returns the number of pages written, which is 0 for a book without pages; begin and finish still
// run then. progress may be null.
int exportBook(const Source& source, const Options& options, Progress* progress) {
    if (!formatSupported(options.format))
        throw platform::Error(
            QStringLiteral("%1 biçimine dışa aktarma henüz yok.").arg(formatTitle(options.format)));
    if (QFileInfo::exists(options.target) && !options.replace)
        throw platform::Error(QStringLiteral("%1 zaten var.").arg(shownPath(options.target)));
    // Reached with an existing target only when replacing is allowed: even then a folder is not
    // replaced by a single file.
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
                // Cancelling takes effect between pages. The exception destroys the sink without
                // finish().
                if (progress->cancel)
                    throw Cancelled();
                if (progress->onPage)
                    progress->onPage(entry.konu, entry.altkonu);
            }
            if (pageHook())
                pageHook()();
            // A new document for every page, so that no format or text carries over from the one
            // before.
            QTextDocument document;
            document.setDefaultFont(QFont(QStringLiteral("Arial"), 9));
            const QByteArray bytes = reader.page(entry.rowid);
            // A page without content stays an empty document and is still passed on, which keeps
            // the sink's page indexes in step with the list given to begin().
            if (!bytes.isEmpty())
                rtf::read(bytes, &document);
            preparePage(&document, options.includeHidden);
            sink->page(int(t), int(p), entry, &document);
            ++done;
            if (progress)
                progress->done = done;
        }
    }
    // Catches a cancel that came during the last page, after the loop's own test.
    if (progress && progress->cancel)
        throw Cancelled();
    sink->finish();
    return done;
}

} // namespace bookexport
