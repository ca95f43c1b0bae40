// Destinations the reader does not model: the text of \upr's other half,
// shape groups read through for their pictures, and the groups the page does
// not show (document information, style sheet, headers, footnotes, unknown
// \* destinations ...).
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
    case Kw::NonShpPict:
    case Kw::SkipDestination:
    default:
        skipDestination();
        break;
    }
}

// An optional destination (\*) this reader does not know.
void Reader::unknownDestination() {
    st().dest = Dest::Skip;
    skipGroup();
}

// Inside \upr only its \ud group is read.
void Reader::uprWord(Kw kw) {
    if (kw != Kw::Ud)
        return;
    State& s = st();
    s.dest = s.outer;
    s.owner = false;
}

} // namespace rtf::detail
