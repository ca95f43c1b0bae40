// Fields: the instruction is read for hyperlinks, whose results become
// anchors; the results of other fields are read as plain text.
#include "rtf/reader.h"

namespace rtf::detail {

// \field reserves a slot in m_fields and notes its index in the group's state. The instruction and
// result words then use that index to reach the same slot, so they do nothing useful without a
// \field before them.
void Reader::fieldDestination(Kw kw) {
    State& s = st();
    const Dest d = s.dest;
    switch (kw) {
    case Kw::Field:
        if (d == Dest::Normal || d == Dest::FieldInst) {
            s.field = int(m_fields.size());
            m_fields.emplace_back();
        }
        break;
    case Kw::FldInst:
        // A \fldinst met while an instruction is already being read takes neither branch, and
        // reading goes on as before.
        if (s.field >= 0 && d == Dest::Normal)
            beginDestination(Dest::FieldInst);
        else if (d != Dest::FieldInst)
            skipDestination();
        break;
    case Kw::FldRslt:
        if (d == Dest::Normal && s.field >= 0) {
            // The link is known only once finishFieldInstruction has run, so the instruction has
            // to come before the result. A negative value means no link and leaves the character
            // format alone.
            const int link = m_fields[size_t(s.field)].link;
            if (link >= 0)
                s.chr.link = link;
        }
        break;
    default:
        break;
    }
}

// Splits the instruction into quoted and bare tokens. HYPERLINK "a.htm" \l "top" gives address
// a.htm and bookmark top, joined as a.htm#top; a bookmark alone gives #top.
void Reader::finishFieldInstruction(int index) {
    Field& field = m_fields[size_t(index)];
    const QString inst = field.instruction.trimmed();
    field.instruction.clear();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return;
    // HYPERLINK "address" [\l "bookmark"] [other switches]
    QString address, bookmark;
    qsizetype i = 9;
    bool nextIsBookmark = false;
    while (i < inst.size()) {
        while (i < inst.size() && inst[i].isSpace())
            ++i;
        if (i >= inst.size())
            break;
        QString token;
        if (inst[i] == QLatin1Char('"')) {
            ++i;
            while (i < inst.size() && inst[i] != QLatin1Char('"')) {
                // Inside quotes a backslash is dropped and the next character taken as it is, so
                // an escaped quote does not end the token.
                if (inst[i] == QLatin1Char('\\') && i + 1 < inst.size())
                    ++i;
                token.append(inst[i]);
                ++i;
            }
            // With no closing quote this moves i past the end, which the outer loop's test still
            // catches.
            ++i;
        } else {
            while (i < inst.size() && !inst[i].isSpace())
                token.append(inst[i++]);
            if (token.startsWith(QLatin1Char('\\'))) {
                nextIsBookmark = token == QLatin1String("\\l");
                continue;
            }
        }
        if (nextIsBookmark)
            bookmark = token;
        else if (address.isEmpty())
            address = token;
        nextIsBookmark = false;
    }
    QString href = address;
    if (!bookmark.isEmpty())
        href += QLatin1Char('#') + bookmark;
    if (href.isEmpty())
        return;
    field.link = int(m_links.size());
    m_links.push_back(href);
}

} // namespace rtf::detail
