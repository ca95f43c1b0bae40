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
        endParagraph();
        return true;
    case Kw::NestCell:
        m_nestedCellEnd = true;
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
    // A paragraph of a table nested in a cell keeps its depth and whether it
    // ends a nested cell, for the writer.
    const int depth = st().nestProps ? std::max(p.itap, 2) : p.itap;
    if (m_table && depth >= 2) {
        f.setProperty(TableDepth, depth);
        if (m_nestedCellEnd)
            f.setProperty(NestedCellEnd, true);
    }
    m_nestedCellEnd = false;
    m_cursor.setBlockFormat(f);
    const QTextBlock block = m_cursor.block();
    if (block.length() <= 1) {
        // The first paragraph of a cell shares its character format with the
        // cell: an empty one keeps the cell's merge flags.
        QTextCharFormat cf = charFormat(st().chr);
        const QVariant merge = m_cursor.blockCharFormat().property(CellMerge);
        if (merge.isValid())
            cf.setProperty(CellMerge, merge);
        m_cursor.setBlockCharFormat(cf);
    }
    if (p.list != ListSource::None)
        addToList(block, p);
}

void Reader::endParagraph() {
    m_lead = -1;
    if (st().dest != Dest::Normal)
        return;
    ++m_emitted;
    enterContent();
    flushRun();
    finalizeBlock();
    m_needBlock = true;
}

// Adds properties to the paragraph that ended last.
void Reader::markLastBlock(const QTextBlockFormat& props) {
    m_cursor.mergeBlockFormat(props);
}

// Pictures and objects -------------------------------------------------------

// Puts a picture where the next content goes and gives its position.
int Reader::insertImage(const QTextImageFormat& format) {
    ++m_emitted;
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

// Puts a kept group (or a footnote mark) where the next content goes.
void Reader::insertKept(const QByteArray& bytes, const QString& mark, bool shown) {
    ++m_emitted;
    flushRun();
    enterContent();
    QTextCharFormat f = charFormat(st().chr);
    f.setObjectType(KeptGroupObject);
    f.setProperty(KeptBytes, bytes);
    if (!mark.isEmpty())
        f.setProperty(KeptMark, mark);
    if (shown)
        f.setProperty(KeptShown, true);
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
    m_keptShown = m_keptShown || shown || !mark.isEmpty();
}

// Tables ---------------------------------------------------------------------

void Reader::applyColumns() {
    if (!m_table)
        return;
    QTextTableFormat tf = m_table->format();
    QList<QTextLength> widths;
    int previous = m_rowDef.trleft;
    for (int edge : m_rowDef.cellx) {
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

// Merged cells are shown as plain cells; their flags stay in the cell formats
// of the current row for the writer.
void Reader::applyMerges() {
    const int n = std::min(int(m_rowDef.merge.size()), m_table->columns());
    for (int c = 0; c < n; ++c) {
        if (!m_rowDef.merge[size_t(c)])
            continue;
        QTextTableCell cell = m_table->cellAt(m_row, c);
        QTextCharFormat f = cell.format();
        f.setProperty(CellMerge, int(m_rowDef.merge[size_t(c)]));
        cell.setFormat(f);
    }
}

void Reader::startTable() {
    const int columns = std::clamp(int(m_rowDef.cellx.size()), 1, kMaxColumns);
    m_cellsMade += columns;
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(m_rowDef.trgaph / kTwipsPerPixel);
    if (m_rowDef.align == 2)
        tf.setAlignment(Qt::AlignHCenter);
    else if (m_rowDef.align == 1)
        tf.setAlignment(Qt::AlignRight);
    // The table goes where the next paragraph would start.
    m_needBlock = false;
    m_table = m_cursor.insertTable(1, columns, tf);
    m_row = 0;
    m_col = 0;
    m_cellEnded = false;
    m_rowEnded = false;
    applyColumns();
    applyMerges();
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
    if (int(m_rowDef.cellx.size()) > m_table->columns()) {
        const int extra = std::min(int(m_rowDef.cellx.size()), kMaxColumns) - m_table->columns();
        if (extra > 0 && m_cellsMade + qint64(extra) * m_table->rows() <= 1024 + consumed / 8) {
            m_cellsMade += qint64(extra) * m_table->rows();
            m_table->appendColumns(extra);
        }
    }
    applyColumns();
    applyMerges();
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
