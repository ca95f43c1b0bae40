#pragma once

#include "data/bookkey.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QTextDocument;

// Writing a book, one of its topics or one page out in a format other
// programs read. The book is read through a connection of the export's own
// that never writes, page by page, so that a big book does not have to fit
// in memory. The target takes its name only when it is complete: until then
// the output lives under a temporary name beside it, and a failure or a
// cancel leaves the target as it was.
namespace bookexport {

enum class Format { Pdf, Odt, Html, Epub, Markdown, Text, Rtf, HtmlFolder };

// The formats in the order the dialog lists them.
QList<Format> formats();
// The short name the command line takes ("pdf", "odt", "html",
// "html-klasor", "epub", "md", "txt", "rtf") and the target's file extension
// (none for a folder).
QString formatName(Format format);
// The name the dialog shows.
QString formatTitle(Format format);
// The format for a short name (case ignored); false when there is none.
bool formatFromName(const QString& name, Format* format);
// Whether the target is a folder (HTML as a folder) rather than a file.
bool writesFolder(Format format);
// Whether the format is written by this program (the others are refused
// with a message saying so).
bool formatSupported(Format format);

// What is exported.
struct Scope {
    enum Kind { Book, Topic, Page };
    Kind kind = Book;
    QString topic;    // for Topic and Page
    QString subtopic; // for Page
};

struct Options {
    Format format = Format::Pdf;
    Scope scope;
    QString target;             // the file (or folder) to write
    bool includeHidden = false; // hidden text is left out unless asked for
    bool replace = false;       // an existing target is replaced only when set
};

// How far an export has come; read from any thread while it runs.
struct Progress {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> cancel{false};
    // Called on the exporting thread before each page with its names.
    std::function<void(const QString& topic, const QString& subtopic)> onPage;
};

// Raised (as platform::Error's sibling) when the user cancelled.
struct Cancelled {};

// Where the book is and how to open it: the password, and the key another
// connection to the same file derived already, when there is one.
struct Source {
    QString fileName;
    QString password;
    data::BookKey derivedKey;
};

// Writes the export. Throws platform::Error with a Turkish text naming the
// path on any failure, or Cancelled; either way the target is untouched.
// Returns the number of pages written.
int exportBook(const Source& source, const Options& options, Progress* progress = nullptr);

// Test hook: called on the exporting thread before each page (a test slows
// the export down with it to cancel one that runs).
void setPageHookForTests(std::function<void()> hook);

// Makes a page's document ready for a format that has no room for what the
// editor keeps: hidden text goes (unless kept), footnotes become numbered
// notes at the page's end, other kept groups go. Exposed for the print
// preview and tests.
void preparePage(QTextDocument* document, bool includeHidden);

} // namespace bookexport
