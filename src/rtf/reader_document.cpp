// Building the document: every piece of text, paragraph, table and picture
// the reader makes goes into the QTextDocument through these functions.
#include "rtf/reader.h"

#include <QTextDocument>

namespace rtf::detail {

// Words that end a paragraph.
bool Reader::breakWord(Kw kw) {
    switch (kw) {
    case Kw::Par:
    case Kw::Sect:
    case Kw::Column:
    case Kw::NestCell:
    case Kw::NestRow:
        endParagraph();
        return true;
    case Kw::Page:
        endParagraph();
        m_nextPageBreak = true;
        return true;
    default:
        return false;
    }
}

// Text and paragraphs --------------------------------------------------------

void Reader::flushRun() {
    if (m_run.isEmpty())
        return;
    enterContent();
    m_cursor.insertText(m_run, charFormat(m_runProps));
    m_run.clear();
}

// Puts the cursor where the next content goes: into the table or out of it,
// and into a new paragraph when the last one has ended.
void Reader::enterContent() {
    const bool inTable = st().para.intbl && !m_tablesOff;
    if (m_table) {
        if (!inTable) {
            leaveTable();
        } else if (m_rowEnded) {
            nextRow();
        } else if (m_cellEnded) {
            nextCell();
        }
    } else if (inTable) {
        startTable();
    }
    if (m_needBlock) {
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_needBlock = false;
    }
}

void Reader::finalizeBlock() {
    const ParaProps& p = st().para;
    QTextBlockFormat f = blockFormat(p);
    if (m_nextPageBreak || p.pagebb)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    m_nextPageBreak = false;
    m_cursor.setBlockFormat(f);
    const QTextBlock block = m_cursor.block();
    if (block.length() <= 1)
        m_cursor.setBlockCharFormat(charFormat(st().chr));
    if (p.list != ListSource::None)
        addToList(block, p);
}

void Reader::endParagraph() {
    m_lead = -1;
    if (st().dest != Dest::Normal)
        return;
    enterContent();
    flushRun();
    finalizeBlock();
    m_needBlock = true;
}

// Pictures and objects -------------------------------------------------------

// Puts a picture where the next content goes and gives its position.
int Reader::insertImage(const QTextImageFormat& format) {
    flushRun();
    enterContent();
    const int position = m_cursor.position();
    m_cursor.insertImage(format);
    return position;
}

// Adds an object's properties to the picture already at the position.
void Reader::mergeObjectFormat(int position, const QTextImageFormat& props) {
    QTextCursor c(m_doc);
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    c.mergeCharFormat(props);
}

// Tables ---------------------------------------------------------------------

void Reader::applyColumns() {
    if (!m_table)
        return;
    QTextTableFormat tf = m_table->format();
    QList<QTextLength> widths;
    int previous = m_trleft;
    for (int edge : m_cellx) {
        const int w = std::max(edge - previous, 15);
        widths.append(QTextLength(QTextLength::FixedLength, w / kTwipsPerPixel));
        previous = std::max(edge, previous);
    }
    const QList<QTextLength> current = tf.columnWidthConstraints();
    if (widths.size() < current.size())
        widths += current.mid(widths.size());
    while (widths.size() < m_table->columns())
        widths.append(QTextLength());
    widths.resize(m_table->columns());
    if (widths != current) {
        tf.setColumnWidthConstraints(widths);
        m_table->setFormat(tf);
    }
}

void Reader::startTable() {
    const int columns = std::clamp(int(m_cellx.size()), 1, kMaxColumns);
    m_cellsMade += columns;
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(m_trgaph / kTwipsPerPixel);
    if (m_trAlign == 2)
        tf.setAlignment(Qt::AlignHCenter);
    else if (m_trAlign == 1)
        tf.setAlignment(Qt::AlignRight);
    // The table goes where the next paragraph would start.
    m_needBlock = false;
    m_table = m_cursor.insertTable(1, columns, tf);
    m_row = 0;
    m_col = 0;
    m_cellEnded = false;
    m_rowEnded = false;
    applyColumns();
    m_cursor = m_table->cellAt(0, 0).firstCursorPosition();
}

void Reader::leaveTable() {
    const int after = m_table->lastPosition() + 1;
    m_table = nullptr;
    m_cursor.setPosition(std::min(after, m_doc->characterCount() - 1));
    m_needBlock = false;
    m_cellEnded = false;
    m_rowEnded = false;
}

void Reader::nextRow() {
    const qint64 consumed = m_p - m_begin;
    if (m_cellsMade + m_table->columns() > 1024 + consumed / 8) {
        m_tablesOff = true;
        leaveTable();
        return;
    }
    m_cellsMade += m_table->columns();
    m_table->appendRows(1);
    m_row = m_table->rows() - 1;
    m_col = 0;
    m_rowEnded = false;
    m_cellEnded = false;
    if (int(m_cellx.size()) > m_table->columns()) {
        const int extra = std::min(int(m_cellx.size()), kMaxColumns) - m_table->columns();
        if (extra > 0 && m_cellsMade + qint64(extra) * m_table->rows() <= 1024 + consumed / 8) {
            m_cellsMade += qint64(extra) * m_table->rows();
            m_table->appendColumns(extra);
        }
    }
    applyColumns();
    m_cursor = m_table->cellAt(m_row, 0).firstCursorPosition();
}

void Reader::nextCell() {
    m_cellEnded = false;
    if (m_col + 1 >= m_table->columns()) {
        const qint64 consumed = m_p - m_begin;
        if (m_table->columns() >= kMaxColumns ||
            m_cellsMade + m_table->rows() > 1024 + consumed / 8) {
            // No room for another column: the content joins the last cell.
            m_needBlock = true;
            return;
        }
        m_cellsMade += m_table->rows();
        m_table->appendColumns(1);
        applyColumns();
    }
    ++m_col;
    m_cursor = m_table->cellAt(m_row, m_col).firstCursorPosition();
    m_needBlock = false;
}

// The end of the document ----------------------------------------------------

void Reader::finish() {
    flushRun();
    if (m_table)
        leaveTable();
    if (m_needBlock) {
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_needBlock = false;
    }
    finalizeBlock();
}

} // namespace rtf::detail
