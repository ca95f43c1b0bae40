#pragma once

#include <QFont>
#include <QObject>
#include <QTextCursor>

class QTextDocument;

namespace richedit {

// The line and column of a position as the document is laid out: a wrapped
// paragraph counts as several lines.
//
// The lines before a paragraph are counted without walking the document:
// each paragraph's number of lines is kept in the document's own block index
// (QTextBlock::setLineCount), whose running sums give the first line of any
// paragraph in logarithmic time. The counts are refreshed only for the
// paragraphs that changed since the last question (one range, held by two
// cursors that move with the text), and for all of them when the layout
// width or the default font changes.
class LineCounter : public QObject {
    Q_OBJECT
public:
    explicit LineCounter(QTextDocument* document);

    struct Position {
        int line = 0;   // counted from 0
        int column = 0; // counted from 0, from the start of the line
    };
    Position positionOf(int position);

private:
    void markChanged(int from, int to);
    void markAllChanged();
    void refreshUpTo(int blockNumber);

    QTextDocument* m_document;
    // The range whose paragraphs may hold stale counts; null when none.
    QTextCursor m_dirtyStart;
    QTextCursor m_dirtyEnd;
    bool m_dirty = false;
    qreal m_width = -1;
    QFont m_font;
};

} // namespace richedit
