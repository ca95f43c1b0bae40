// HTML: one file with the contents and every page, or a folder of pages.

#include "export/exportparts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace bookexport::detail {

namespace {

// Turns the book's pages into HTML in one of two shapes, each driven through begin, then topic and
// page, then finish. Both shapes pass a page's document through htmlBody, which cuts the body out
// of Qt's HTML and swaps each picture's name for an address. The single-file sink streams
// everything to one output and embeds pictures as data addresses. The folder sink writes each page
// and picture as its own file in a temporary folder. In both, the target gets its name only in
// finish, so an export that stops earlier leaves an existing target alone.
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
    // Falls back to the whole HTML when no body is found. For "<body>ab</body>", open is 5 and
    // close is 8, so two characters are taken from position 6.
    QString body = open < 0 || close < open ? html : html.mid(open + 1, close - open - 1);
    // The body's own style (the page's default font) goes to a division.
    QString style;
    // The tag is cut without its closing ">". Without a body tag or a style attribute, the style
    // stays empty and the division is still written.
    if (bodyAt >= 0 && open > bodyAt) {
        const QString tag = html.mid(bodyAt, open - bodyAt);
        const qsizetype s = tag.indexOf(QLatin1String("style=\""));
        if (s >= 0) {
            const qsizetype e = tag.indexOf(QLatin1Char('"'), s + 7);
            // The 7 is the length of style=" including its quote, so the value starts right after
            // it and ends before the next quote.
            style = tag.mid(s + 7, e - s - 7);
        }
    }
    // The source runs once per picture name in this page, however often the picture is shown
    // there, so a source that writes files writes one per name.
    const QHash<QString, QString> pictures = pictureAddresses(document, source);
    // The name is escaped because toHtml writes it escaped into the attribute. Matching up to the
    // closing quote keeps a picture named "a1" from also changing one named "a10".
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        body.replace(QStringLiteral("src=\"%1\"").arg(it.key().toHtmlEscaped()),
                     QStringLiteral("src=\"%1\" alt=\"\"").arg(it.value()));
    // Both values go in with a single arg call: with chained calls, a "%2" inside the first value
    // would be taken for a marker.
    return QStringLiteral("<div class=\"sayfa\" style=\"%1\">%2</div>\n")
        .arg(style, body.trimmed());
}

// Anchors count from 1, so topic 0 is "k1" and its third page is "k1-3". The contents and the
// headings both build them here, so the indexes passed to topic and page must be positions in the
// list given to begin.
QString topicAnchor(int topic) {
    return QStringLiteral("k%1").arg(topic + 1);
}
QString pageAnchor(int topic, int page) {
    return QStringLiteral("k%1-%2").arg(topic + 1).arg(page + 1);
}

class HtmlSink : public Sink {
public:
    explicit HtmlSink(const Options& options) : m_out(options) {}
    // The contents go out before any page is written, so their links point forward to ids that
    // topic and page write later from the same indexes.
    void begin(const std::vector<Topic>& topics) override {
        QString title = topics.size() == 1 ? topics.front().name : QStringLiteral("Kitap");
        // A single-page export is titled with both names, such as "Topic / Page"; a single topic
        // with more pages gets just its name, and several topics get "Kitap".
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
    // Uses htmlBody's default source, so pictures are embedded as data addresses and the output
    // stays one file.
    void page(int topicIndex, int pageIndex, const Entry& entry, QTextDocument* document) override {
        m_out.write(QStringLiteral("<section>\n<h2 id=\"%1\">%2</h2>\n")
                        .arg(pageAnchor(topicIndex, pageIndex), htmlEscaped(entry.altkonu)) +
                    htmlBody(document) + QStringLiteral("</section>\n"));
    }
    // Closes the tags begin left open. Until the commit, the text is not under the target's name.
    void finish() override {
        m_out.write(QStringLiteral("</main>\n</body>\n</html>\n"));
        m_out.commit();
    }

private:
    Output m_out;
};

// HTML as a folder: "index.html" with the contents, one page per subtopic
// and the pictures as files under "resimler". Every link is relative to the
// folder, so it works wherever the folder is moved. The folder is written
// under a temporary name beside the target and takes the target's name when
// complete.
class HtmlFolderSink : public Sink {
public:
    static constexpr const char* indexFile = "index.html";

    // The target is checked before anything is created, so a refusal comes before the pages are
    // written rather than after. The temporary folder sits beside the target because a rename
    // cannot cross file systems.
    explicit HtmlFolderSink(const Options& options) : m_options(options) {
        checkWritableFolder(options);
        checkReplaceable(options);
        m_dir = std::make_unique<QTemporaryDir>(QFileInfo(options.target).absolutePath() +
                                                QStringLiteral("/.disaaktar-XXXXXX"));
        // The picture folder must exist before the first page, since opening a file for writing
        // does not create its folder.
        if (!m_dir->isValid() || !QDir(m_dir->path()).mkdir(QStringLiteral("resimler")))
            throw platform::Error(QStringLiteral("%1 yazılamadı: %2")
                                      .arg(shownPath(options.target), m_dir->errorString()));
    }

    void begin(const std::vector<Topic>& topics) override {
        // Keeps just a pointer: the caller's list must stay alive and unchanged until finish, and
        // page and finish need begin to have run.
        m_topics = &topics;
        m_title = topics.size() == 1 ? topics.front().name : QStringLiteral("Kitap");
    }

    // A topic has no file of its own; its name heads each of its pages, and its link in the
    // contents leads to its first page.
    void topic(int, const QString&) override {}

    void page(int topicIndex, int pageIndex, const Entry& entry, QTextDocument* document) override {
        const QString body =
            htmlBody(document, [this](const QTextDocument* doc, const QTextImageFormat& image) {
                const auto [bytes, mime] = pictureFile(doc, image);
                // The name, such as "resimler/r1.png", is both the path below the temporary folder
                // and the relative link in the page. The counter runs on across pages, so a
                // picture shown on two pages is written twice under different names.
                const QString name = pictureFileName(++m_pictures, mime);
                write(name, bytes);
                return name;
            });
        // Built once and placed both above and below the content.
        const QString links = navigation(topicIndex, pageIndex);
        const QString html = head(entry.altkonu + QStringLiteral(" - ") + entry.konu) + links +
                             QStringLiteral("<main>\n<h1>%1</h1>\n<h2>%2</h2>\n")
                                 .arg(htmlEscaped(entry.konu), htmlEscaped(entry.altkonu)) +
                             body + QStringLiteral("</main>\n") + links +
                             QStringLiteral("</body>\n</html>\n");
        write(pageFile(topicIndex, pageIndex), html.toUtf8());
    }

    // Writes the contents page last and then moves the folder, so the target never appears without
    // its contents.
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
    // Used for the file names and for every link to them, so the two agree: topic 1, page 0 is
    // "k2-1.html".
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
        // Steps back over topics without pages, whose last index is -1. With topics of 2, 0 and 3
        // pages, the first page of the third gets p = -1, then -1 again, then 1, so it links to
        // "k1-2.html". On the book's first page t ends at -1 and no link is written.
        while (p < 0 && --t >= 0)
            p = int(topics[size_t(t)].pages.size()) - 1;
        if (t >= 0 && p >= 0)
            links +=
                QStringLiteral(" | <a href=\"%1\" rel=\"prev\">Önceki</a>").arg(pageFile(t, p));
        t = topicIndex;
        p = pageIndex + 1;
        // The same walk forward: from "k1-2.html" in that book, p = 2 is past the end, the empty
        // topic is skipped and "k3-1.html" follows. After the last page t equals the number of
        // topics and the link is left out.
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
        // Flushing here brings out errors that would otherwise pass unnoticed when the file
        // closes. The message names the target, not the temporary file.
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
        // Hidden files count as content, so a folder holding just a hidden file is refused as
        // well. A plain file at the target is refused even when replacing was asked for.
        if (!target.isDir() ||
            (!folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) &&
             !folder.exists(QLatin1String(indexFile))))
            throw platform::Error(QStringLiteral("%1 başka dosyalar tutuyor; yerine yazılmadı.")
                                      .arg(shownPath(options.target)));
    }

    void moveIntoPlace() {
        // Checked again because the target may have appeared or changed while the pages were being
        // written.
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
            // Puts the earlier folder back under its name when the new one could not take it.
            if (!old.isEmpty())
                std::rename(QFile::encodeName(old).constData(),
                            QFile::encodeName(target).constData());
            failRename();
        }
        // The folder now lives under the target's name, so the temporary object has nothing left
        // to remove. On failure this line is not reached, and the unfinished folder is removed
        // with the sink.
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
    // Not owned; set by begin.
    const std::vector<Topic>* m_topics = nullptr;
    QString m_title;
    int m_pictures = 0;
};

} // namespace

// Creating the sink already opens the output, so an unwritable target throws here, before any page
// is handled.
std::unique_ptr<Sink> makeHtmlSink(const Options& options) {
    return std::make_unique<HtmlSink>(options);
}

std::unique_ptr<Sink> makeHtmlFolderSink(const Options& options) {
    return std::make_unique<HtmlFolderSink>(options);
}

} // namespace bookexport::detail
