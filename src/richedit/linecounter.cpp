/*
 * Turns a text position into the line and column at which the laid-out document shows it. Edits
 * only widen a marked range; the counting waits until a position is asked for, and then covers
 * just the marked paragraphs up to the one in question. The counts live in the document's blocks,
 * so a paragraph's first line number is right only once the marked paragraphs before it have been
 * counted, which is why a question refreshes first and reads afterwards.
 */
#include "richedit/linecounter.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace richedit {

LineCounter::LineCounter(QTextDocument* document) : QObject(document), m_document(document) {
    connect(document, &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { markChanged(from, from + added); });
    markAllChanged();
}

void LineCounter::markAllChanged() {
    markChanged(0, m_document->characterCount());
}

void LineCounter::markChanged(int from, int to) {
    // A cursor can stand at most one below the character count, so a range that reaches the count
    // is cut back to that position.
    const int last = qMax(0, m_document->characterCount() - 1);
    from = qBound(0, from, last);
    to = qBound(0, to, last);
    if (!m_dirty) {
        m_dirtyStart = QTextCursor(m_document);
        m_dirtyEnd = QTextCursor(m_document);
        m_dirtyStart.setPosition(from);
        m_dirtyEnd.setPosition(to);
        m_dirty = true;
        return;
    }
    if (from < m_dirtyStart.position())
        m_dirtyStart.setPosition(from);
    if (to > m_dirtyEnd.position())
        m_dirtyEnd.setPosition(to);
}

// Brings the counts of the changed paragraphs up to blockNumber (inclusive)
// up to date; later ones stay marked.
void LineCounter::refreshUpTo(int blockNumber) {
    if (!m_dirty)
        return;
    QTextBlock block = m_document->findBlock(m_dirtyStart.position());
    const QTextBlock end = m_document->findBlock(m_dirtyEnd.position());
    if (!block.isValid() || block.blockNumber() > blockNumber)
        return;
    const int lastNumber = qMin(blockNumber, end.blockNumber());
    // Lays out everything up to the last paragraph counted here.
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    layout->blockBoundingRect(m_document->findBlockByNumber(lastNumber));
    for (; block.isValid() && block.blockNumber() <= lastNumber; block = block.next()) {
        const QTextLayout* lines = block.layout();
        const int count = block.isVisible() && lines ? lines->lineCount() : 0;
        block.setLineCount(count);
    }
    if (lastNumber >= end.blockNumber()) {
        m_dirty = false;
        m_dirtyStart = QTextCursor();
        m_dirtyEnd = QTextCursor();
        return;
    }
    // The rest of the range starts at the first paragraph not counted yet: a question about
    // paragraph 3 of a marked range 1 to 8 leaves 4 to 8 marked.
    m_dirtyStart.setPosition(block.position());
}

LineCounter::Position LineCounter::positionOf(int position) {
    // A new width or default font lays every paragraph out anew.
    const qreal width = m_document->pageSize().width();
    if (width != m_width || m_font != m_document->defaultFont()) {
        m_width = width;
        m_font = m_document->defaultFont();
        markAllChanged();
    }
    const QTextBlock block = m_document->findBlock(position);
    if (!block.isValid())
        return {};
    refreshUpTo(block.blockNumber());
    m_document->documentLayout()->blockBoundingRect(block);
    Position result;
    const int inBlock = position - block.position();
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
    // With three lines before the paragraph and the position in its second line, this gives 3 + 1
    // = 4, counted from 0.
    result.line = block.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
    result.column = inBlock - (line.isValid() ? line.textStart() : 0);
    return result;
}

} // namespace richedit
