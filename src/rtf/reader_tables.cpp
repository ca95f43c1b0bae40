// Tables: the row definition (\trowd ... \cellx) and the ends of cells and rows.
// The QTextTable itself is built in reader_document.cpp.
#include "rtf/reader.h"

namespace rtf::detail {

bool Reader::tableWord(Kw kw, int param) {
    switch (kw) {
    case Kw::Cell:
        endCell();
        return true;
    case Kw::Row:
        endRow();
        return true;
    case Kw::NestRow:
        endNestedRow();
        return true;
    default:
        // A row definition inside \*\nesttableprops is the nested table's:
        // it leaves the page's table alone.
        return rowDefWord(st().nestProps ? m_nestedRow : m_rowDef, kw, param);
    }
}

bool Reader::rowDefWord(RowDef& row, Kw kw, int param) {
    switch (kw) {
    case Kw::Trowd:
        row = RowDef();
        return true;
    case Kw::Cellx:
        if (row.cellx.size() < size_t(kMaxColumns)) {
            row.cellx.push_back(std::clamp(param, -kMaxTwips, kMaxTwips));
            row.merge.push_back(row.pendingMerge);
        }
        row.pendingMerge = 0;
        return true;
    case Kw::ClMgf:
        row.pendingMerge |= CellMergeFirst;
        return true;
    case Kw::ClMrg:
        row.pendingMerge |= CellMergeNext;
        return true;
    case Kw::ClVmgf:
        row.pendingMerge |= CellMergeVerticalFirst;
        return true;
    case Kw::ClVmrg:
        row.pendingMerge |= CellMergeVerticalNext;
        return true;
    case Kw::TrGaph:
        row.trgaph = std::clamp(param, 0, 31680);
        return true;
    case Kw::TrLeft:
        row.trleft = std::clamp(param, -kMaxTwips, kMaxTwips);
        return true;
    case Kw::TrQc:
        row.align = 2;
        return true;
    case Kw::TrQr:
        row.align = 1;
        return true;
    default:
        return false;
    }
}

// \*\nesttableprops: the definition of a nested table's row, and with some
// writers the row's text too, which is read.
void Reader::nestedRowDestination() {
    st().nestProps = true;
}

void Reader::endCell() {
    if (st().dest != Dest::Normal)
        return;
    if (!st().para.intbl) {
        flushRun();
        st().para.intbl = 1;
    }
    enterContent();
    flushRun();
    if (!m_table) {
        // Tables are off (too many cells): the cell ends a paragraph.
        finalizeBlock();
        m_needBlock = true;
        return;
    }
    finalizeBlock();
    m_cellEnded = true;
}

void Reader::endRow() {
    if (st().dest != Dest::Normal || !m_table)
        return;
    if (!m_run.isEmpty()) {
        enterContent();
        flushRun();
        finalizeBlock();
    }
    m_rowEnded = true;
    m_cellEnded = false;
}

// The end of a row of a nested table. The nested table is shown as paragraphs
// of the outer cell; the paragraph that ended its last cell keeps the row's
// definition so the writer can write the row back.
void Reader::endNestedRow() {
    if (st().dest != Dest::Normal)
        return;
    if (!m_needBlock || !m_run.isEmpty()) {
        m_nestedCellEnd = true;
        endParagraph();
    }
    const QTextBlockFormat ended = m_cursor.blockFormat();
    if (ended.intProperty(TableDepth) < 2)
        return;
    QByteArray def = "\\trowd";
    const RowDef& row = m_nestedRow;
    def += "\\trgaph" + QByteArray::number(row.trgaph);
    def += "\\trleft" + QByteArray::number(row.trleft);
    if (row.align == 2)
        def += "\\trqc";
    else if (row.align == 1)
        def += "\\trqr";
    for (size_t i = 0; i < row.cellx.size(); ++i) {
        const uint8_t merge = row.merge[i];
        if (merge & CellMergeFirst)
            def += "\\clmgf";
        if (merge & CellMergeNext)
            def += "\\clmrg";
        if (merge & CellMergeVerticalFirst)
            def += "\\clvmgf";
        if (merge & CellMergeVerticalNext)
            def += "\\clvmrg";
        def += "\\cellx" + QByteArray::number(row.cellx[i]);
    }
    QTextBlockFormat props;
    props.setProperty(NestedRow, def);
    markLastBlock(props);
}

} // namespace rtf::detail
