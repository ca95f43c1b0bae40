// Destinations the reader does not model. In the page's text such a group
// (a footnote, a header, the document's information, an unknown \*
// destination ...) is kept as it came: an object at its place in the text
// that holds the group's bytes, which the writer writes back unchanged.
// Groups that stand in for something the reader reads in another form (the
// first half of \upr, \nonshppict, \nonesttables, a shape's description)
// are skipped; shape groups are read through for their pictures.
#include "rtf/reader.h"

namespace rtf::detail {

void Reader::otherDestination(Kw kw) {
    switch (kw) {
    case Kw::ShpPict:
    case Kw::ShpRslt:
        break; // read on as it is
    case Kw::Upr:
        beginDestination(Dest::Upr);
        break;
    case Kw::Ud:
        break; // outside \upr: read on
    case Kw::KeptDestination:
        keepGroup(kw);
        break;
    case Kw::NonShpPict:
    case Kw::SkipDestination:
    default:
        skipDestination();
        break;
    }
}

// An optional destination (\*) this reader does not know.
void Reader::unknownDestination() {
    keepGroup(Kw::Unknown);
}

// Inside \upr only its \ud group is read.
void Reader::uprWord(Kw kw) {
    if (kw != Kw::Ud)
        return;
    State& s = st();
    s.dest = s.outer;
    s.owner = false;
}

// Keeps the current group whole when it is part of the page's text and has
// given the page nothing yet (the destination word comes first, after
// formatting words at most); otherwise skips it as before.
void Reader::keepGroup(Kw kw) {
    (void)kw;
    const State& s = st();
    const bool keep = s.dest == Dest::Normal && m_excessDepth == 0 && m_stack.size() > 2 &&
                      s.children == 0 && s.emitted == m_emitted;
    if (!keep) {
        skipDestination();
        return;
    }
    // Notes and annotations show a marker; the rest shows nothing.
    const bool shown = m_word == "footnote" || m_word == "annotation";
    const qsizetype start = s.start;
    beginDestination(Dest::Skip);
    const int open = skipGroup();
    QByteArray bytes(m_begin + start, qsizetype(m_p - (m_begin + start)));
    // A group cut short by the end of the file is closed, so that the page
    // writes balanced RTF.
    bytes.append(open, '}');
    insertKept(bytes, QString(), shown);
}

// The marks of footnotes (\chftn, the footnote's number) and annotations
// (\chatn) are kept as they came; a footnote mark shows its number.
void Reader::keepMark(Kw kw) {
    if (st().dest != Dest::Normal)
        return;
    if (kw == Kw::Chftn)
        insertKept(QByteArrayLiteral("\\chftn"), QString::number(++m_footnoteMarks), false);
    else
        insertKept(QByteArrayLiteral("\\chatn"), QString(), false);
}

} // namespace rtf::detail
