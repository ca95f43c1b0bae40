#pragma once

#include <QObject>
#include <QPointer>
#include <QStringView>
#include <QTimer>

class QTextCursor;
class QTextDocument;

namespace editor {

// What "Sayfa Bilgisi" tells of a text.
//
// Words: runs of letters and digits (combining marks included). An
// apostrophe or a hyphen between two such characters keeps the run whole
// ("İstanbul'da", "e-posta"), as do a point or a comma between two digits
// ("3,5", "1.000"). Punctuation and symbols on their own are no words.
// Characters: every character but paragraph and line ends and pictures;
// blanks are spaces, tabs and the like. A paragraph counts when it holds
// anything but blanks.
struct TextCount {
    qint64 words = 0;
    qint64 characters = 0;
    qint64 charactersWithoutBlanks = 0;
    qint64 paragraphs = 0;

    TextCount& operator+=(const TextCount& other);
    friend bool operator==(const TextCount& a, const TextCount& b) {
        return a.words == b.words && a.characters == b.characters &&
               a.charactersWithoutBlanks == b.charactersWithoutBlanks &&
               a.paragraphs == b.paragraphs;
    }
    friend bool operator!=(const TextCount& a, const TextCount& b) { return !(a == b); }
};

// Counts one paragraph (line breaks inside it are blanks).
TextCount countParagraph(QStringView text);
// Counts a text whose paragraphs end with "\n", "\r\n" or U+2029 (the
// selection's text).
TextCount countText(QStringView text);
// Counts the whole document, paragraph by paragraph.
TextCount countDocument(const QTextDocument* document);
// Counts the cursor's selection, or the whole document when nothing is
// selected.
TextCount countSelectionOrDocument(const QTextCursor& cursor);

// Counts a document in short steps from the event loop, so that even a very
// long page never holds up typing for more than a few milliseconds. A change
// of the document meanwhile starts no new count by itself: the owner calls
// start() again (or cancel()).
class StepCounter : public QObject {
    Q_OBJECT
public:
    explicit StepCounter(QObject* parent = nullptr);

    // Counts the document from its first paragraph, dropping a count under way.
    void start(const QTextDocument* document);
    void cancel();
    bool running() const { return m_timer.isActive(); }

    // How long one step may take, in milliseconds.
    static constexpr int stepMilliseconds = 4;

Q_SIGNALS:
    void finished(const editor::TextCount& count);

private:
    void step();

    QTimer m_timer;
    // Dropped when the document goes (the editor replaces its document).
    QPointer<const QTextDocument> m_document;
    int m_nextBlock = 0;
    TextCount m_count;
};

} // namespace editor

Q_DECLARE_METATYPE(editor::TextCount)
