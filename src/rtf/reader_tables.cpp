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
    case Kw::Trowd:
        m_cellx.clear();
        m_trgaph = 108;
        m_trleft = 0;
        m_trAlign = 0;
        return true;
    case Kw::Cellx:
        if (m_cellx.size() < size_t(kMaxColumns))
            m_cellx.push_back(std::clamp(param, -kMaxTwips, kMaxTwips));
        return true;
    case Kw::TrGaph:
        m_trgaph = std::clamp(param, 0, 31680);
        return true;
    case Kw::TrLeft:
        m_trleft = std::clamp(param, -kMaxTwips, kMaxTwips);
        return true;
    case Kw::TrQc:
        m_trAlign = 2;
        return true;
    case Kw::TrQr:
        m_trAlign = 1;
        return true;
    default:
        return false;
    }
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

} // namespace rtf::detail
