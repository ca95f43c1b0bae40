// Document settings, the font and colour tables, and the character and
// paragraph properties with the Qt formats they make.
#include "rtf/reader.h"

namespace rtf::detail {

// Document settings ----------------------------------------------------------

// Words that set the document's code page, default font and the like; they
// work in any destination that takes text.
bool Reader::documentWord(Kw kw, int param) {
    // The result tells the caller whether the word was used up here. Words that change the code
    // page or default font raise m_cpGeneration, by which charFormat knows that its stored formats
    // are out of date.
    switch (kw) {
    case Kw::Rtf:
        return true;
    case Kw::Ansi:
        m_docCodePage = 1252;
        ++m_cpGeneration;
        return true;
    case Kw::Mac:
        m_docCodePage = 10000;
        ++m_cpGeneration;
        return true;
    case Kw::Pc:
        m_docCodePage = 437;
        ++m_cpGeneration;
        return true;
    case Kw::Pca:
        m_docCodePage = 850;
        ++m_cpGeneration;
        return true;
    case Kw::AnsiCpg:
        m_docCodePage = param;
        ++m_cpGeneration;
        return true;
    case Kw::Deff:
        m_deff = param;
        ++m_cpGeneration;
        return true;
    case Kw::Uc:
        // This one goes into the current state, not the document's settings; the limit also makes
        // it fit the uint8_t.
        st().uc = uint8_t(std::clamp(param, 0, 16));
        return true;
    default:
        return false;
    }
}

// Font and colour tables -----------------------------------------------------

void Reader::tableDestination(Kw kw) {
    switch (kw) {
    case Kw::FontTable:
        beginDestination(Dest::FontTable);
        break;
    case Kw::FName:
        if (st().dest == Dest::FontTable) {
            beginDestination(Dest::FontAltName);
            // Indexing adds an entry when the current font number has none, so a name group that
            // comes before any \f word still has a place to go.
            m_fonts[m_tableFont].altName.clear();
        } else {
            skipDestination();
        }
        break;
    case Kw::ColorTable:
        beginDestination(Dest::ColorTable);
        // A new colour table replaces the one before. The new generation makes charFormat drop the
        // formats stored with the old colours.
        m_colors.clear();
        ++m_colorGeneration;
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
        break;
    default:
        break;
    }
}

// A word inside \fonttbl; false for words the font table leaves to the
// general ones.
bool Reader::fontTableWord(Kw kw, int param) {
    switch (kw) {
    case Kw::F:
        // The number stays current for the charset, code page and name that follow. A number used
        // twice starts again from an empty Font, losing what the first entry said.
        m_tableFont = param;
        m_fonts[param] = Font();
        ++m_cpGeneration;
        return true;
    case Kw::FCharset:
        m_fonts[m_tableFont].charset = param;
        m_fonts[m_tableFont].charsetGiven = true;
        ++m_cpGeneration;
        return true;
    case Kw::Cpg:
        m_fonts[m_tableFont].codePage = param;
        ++m_cpGeneration;
        return true;
    default:
        return false;
    }
}

void Reader::colorTableWord(Kw kw, int param) {
    // One component is enough to make a colour given, and the others stay 0: \red255 alone is pure
    // red. Values outside 0 to 255 are pulled to the nearer end, so 300 counts as 255.
    switch (kw) {
    case Kw::Red:
        m_red = std::clamp(param, 0, 255);
        m_colorGiven = true;
        break;
    case Kw::Green:
        m_green = std::clamp(param, 0, 255);
        m_colorGiven = true;
        break;
    case Kw::Blue:
        m_blue = std::clamp(param, 0, 255);
        m_colorGiven = true;
        break;
    default:
        break;
    }
}

// Each semicolon in the colour table ends one colour.
void Reader::colorTableBytes(const char* s, const char* e) {
    for (; s < e; ++s) {
        // The components came as words before this byte, so the text matters only for its
        // semicolons. For ";\red255;" the first adds an automatic colour at index 0 and the second
        // adds red at index 1. The flag is what tells a stated black, all zeros, from automatic.
        if (*s != ';')
            continue;
        if (m_colorGiven)
            m_colors.emplace_back(m_red, m_green, m_blue);
        else
            m_colors.emplace_back(); // automatic
        ++m_colorGeneration;
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
    }
}

void Reader::endFontTable() {
    // An alternative name is cleared without a new generation, so the count rises once more here.
    // Formats stored while the table was being read are then made again with the finished names.
    ++m_cpGeneration;
}

void Reader::endColorTable() {
    // A last colour without its semicolon still counts. With no component given nothing is added,
    // so a properly ended table gets no extra automatic colour.
    if (m_colorGiven) {
        m_colors.emplace_back(m_red, m_green, m_blue);
        ++m_colorGeneration;
        m_colorGiven = false;
    }
}

// Character and paragraph properties -----------------------------------------

bool Reader::charWord(Kw kw, bool hasParam, int param) {
    CharProps& c = st().chr;
    // A switch word is on unless its number is 0: \b and \b1 turn bold on, \b0 turns it off.
    const bool on = !hasParam || param != 0;
    switch (kw) {
    case Kw::Plain: {
        // The link is carried over the reset, because the text of a hyperlink may hold \plain and
        // must stay linked.
        const int link = c.link;
        c = CharProps();
        c.link = link;
        return true;
    }
    case Kw::F:
        c.font = param;
        return true;
    case Kw::Fs:
        // Sizes are in half points: a bare \fs means 24, which is 12 points, and the smallest size
        // kept is 1 point.
        c.halfPoints = hasParam ? std::clamp(param, 2, kMaxHalfPoints) : 24;
        return true;
    case Kw::B:
        c.bold = on;
        return true;
    case Kw::I:
        c.italic = on;
        return true;
    case Kw::Ul:
        // The field holds Qt's underline style number, with 0 for none. The underline words share
        // it, so the last one wins and the off form of one also ends another's line.
        c.underline = on ? QTextCharFormat::SingleUnderline : 0;
        return true;
    case Kw::UlNone:
        c.underline = 0;
        return true;
    case Kw::UlDotted:
        c.underline = on ? QTextCharFormat::DotLine : 0;
        return true;
    case Kw::UlDash:
        c.underline = on ? QTextCharFormat::DashUnderline : 0;
        return true;
    case Kw::UlDashDot:
        c.underline = on ? QTextCharFormat::DashDotLine : 0;
        return true;
    case Kw::UlDashDotDot:
        c.underline = on ? QTextCharFormat::DashDotDotLine : 0;
        return true;
    case Kw::UlWave:
        c.underline = on ? QTextCharFormat::WaveUnderline : 0;
        return true;
    case Kw::Strike:
    case Kw::StrikeD:
        c.strike = on;
        return true;
    case Kw::Sub:
        // 1 is subscript and 2 superscript. One field holds both, so turning either off also ends
        // the other.
        c.vpos = on ? 1 : 0;
        return true;
    case Kw::Super:
        c.vpos = on ? 2 : 0;
        return true;
    case Kw::NoSuperSub:
        c.vpos = 0;
        return true;
    case Kw::Up:
        c.vpos = (!hasParam || param > 0) ? 2 : 0;
        return true;
    case Kw::Dn:
        c.vpos = (!hasParam || param > 0) ? 1 : 0;
        return true;
    case Kw::Cf:
        c.fg = std::max(param, 0);
        return true;
    case Kw::Cb:
    case Kw::Highlight:
    case Kw::ChCbPat:
        c.bg = std::max(param, 0);
        return true;
    case Kw::V:
        c.hidden = on;
        return true;
    default:
        return false;
    }
}

bool Reader::paraWord(Kw kw, bool hasParam, int param) {
    ParaProps& p = st().para;
    // Measures use this limited value; words whose number is a switch, level or list number use
    // param itself. The limit is the same both ways, so blockFormat can negate a line height
    // without overflow.
    const int twips = std::clamp(param, -kMaxTwips, kMaxTwips);
    switch (kw) {
    case Kw::Pard:
        // Waiting text is flushed before the reset, while the properties it was read under are
        // still in force.
        flushRun();
        p = ParaProps();
        st().tabKind = 0;
        return true;
    case Kw::Ql:
        // The numbers are blockFormat's: 0 left, 1 right, 2 centred, 3 justified.
        p.align = 0;
        return true;
    case Kw::Qr:
        p.align = 1;
        return true;
    case Kw::Qc:
        p.align = 2;
        return true;
    case Kw::Qj:
    case Kw::Qd:
        p.align = 3;
        return true;
    case Kw::Li:
    case Kw::Lin:
        p.li = twips;
        return true;
    case Kw::Ri:
    case Kw::Rin:
        p.ri = twips;
        return true;
    case Kw::Fi:
        p.fi = twips;
        return true;
    case Kw::Sb:
        p.sb = std::max(twips, 0);
        return true;
    case Kw::Sa:
        p.sa = std::max(twips, 0);
        return true;
    case Kw::Sl:
        p.sl = twips;
        return true;
    case Kw::SlMult:
        p.slmult = hasParam ? param != 0 : 1;
        return true;
    case Kw::Tqr:
        // The kind waits for the next \tx, which uses it for one stop and sets it back to 0, a
        // left tab.
        st().tabKind = 1;
        return true;
    case Kw::Tqc:
        st().tabKind = 2;
        return true;
    case Kw::TqDec:
        st().tabKind = 3;
        return true;
    case Kw::Tx: {
        QList<QTextOption::Tab> tabs;
        // The list is copied and the longer copy stored as a new entry; a stored list is not
        // changed. Other saved properties may hold the old index, and blockFormat compares
        // properties to reuse its last format, so a list changed in place would give them wrong
        // stops.
        if (p.tabs >= 0)
            tabs = m_tabLists[size_t(p.tabs)];
        // Once the list is full a further stop is dropped, but its kind is still used up below.
        if (tabs.size() < kMaxTabs) {
            QTextOption::Tab tab;
            // Qt's stops are in pixels: 720 twips become 48.
            tab.position = std::max(twips, 0) / kTwipsPerPixel;
            switch (st().tabKind) {
            case 1:
                tab.type = QTextOption::RightTab;
                break;
            case 2:
                tab.type = QTextOption::CenterTab;
                break;
            case 3:
                tab.type = QTextOption::DelimiterTab;
                tab.delimiter = QLatin1Char('.');
                break;
            default:
                tab.type = QTextOption::LeftTab;
                break;
            }
            tabs.append(tab);
            p.tabs = int(m_tabLists.size());
            m_tabLists.push_back(tabs);
        }
        st().tabKind = 0;
        return true;
    }
    case Kw::InTbl:
        // Text is flushed only when the paragraph moves into a table, so what came before is
        // handled as outside it. A repeated \intbl changes nothing.
        if (!p.intbl)
            flushRun();
        p.intbl = 1;
        return true;
    case Kw::Itap:
        // The depth also decides table membership: \itap2 puts the paragraph in a table, \itap0
        // takes it out. Both sides are made bool so that going from depth 1 to 2 causes no flush.
        if (bool(param > 0) != bool(p.intbl))
            flushRun();
        p.intbl = param > 0;
        p.itap = std::clamp(param, 0, 1000);
        return true;
    case Kw::PageBb:
        p.pagebb = hasParam ? param != 0 : 1;
        return true;
    case Kw::RtlPar:
        p.rtl = 1;
        return true;
    case Kw::LtrPar:
        p.rtl = 0;
        return true;
    case Kw::Ls:
        p.ls = param;
        // List number 0 or less takes the paragraph out of its list.
        p.list = param > 0 ? ListSource::Ls : ListSource::None;
        return true;
    case Kw::Ilvl:
        p.ilvl = std::clamp(param, 0, kMaxListLevels - 1);
        return true;
    default:
        return false;
    }
}

// The formats they make -------------------------------------------------------

QTextCharFormat Reader::charFormat(const CharProps& c) {
    // Three tries, cheapest first: the format made last, then those stored by properties, then a
    // new one. Whichever of the later two succeeds becomes the last format for the next call.
    if (m_formatValid && c == m_formatProps)
        return m_format;
    // Formats made before are kept for as long as the font and colour
    // tables stay as they were: text switches between a few formats.
    if (m_formatsCp != m_cpGeneration || m_formatsColors != m_colorGeneration) {
        m_formats.clear();
        m_formatsCp = m_cpGeneration;
        m_formatsColors = m_colorGeneration;
    }
    if (const auto known = m_formats.find(c); known != m_formats.end()) {
        m_format = known->second;
        m_formatProps = c;
        m_formatValid = true;
        return m_format;
    }
    QTextCharFormat f;
    // A negative font number means none was chosen, so the document's default font is used.
    const int fontNumber = c.font >= 0 ? c.font : m_deff;
    const auto it = m_fonts.find(fontNumber);
    if (it != m_fonts.end()) {
        // The family is worked out at the font's first use and kept with the font. The alternative
        // name wins when there is one, and the name ends at its first semicolon: "Arial;" becomes
        // "Arial". A name left empty sets no family.
        if (it->families.isEmpty()) {
            QString name = it->altName.isEmpty() ? it->name : it->altName;
            const qsizetype semicolon = name.indexOf(QLatin1Char(';'));
            if (semicolon >= 0)
                name.truncate(semicolon);
            name = name.trimmed().left(64);
            if (!name.isEmpty())
                it->families = QStringList{name};
        }
        if (!it->families.isEmpty())
            f.setFontFamilies(it->families);
    }
    // Dividing by 2.0 keeps half sizes: 21 gives 10.5 points.
    f.setFontPointSize(c.halfPoints / 2.0);
    if (c.bold)
        f.setFontWeight(QFont::Bold);
    if (c.italic)
        f.setFontItalic(true);
    if (c.underline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(c.underline));
    if (c.strike)
        f.setFontStrikeOut(true);
    if (c.hidden) {
        // Hidden text shows with a grey dotted underline; the underline's
        // colour tells the writer it is not the text's own.
        f.setProperty(Hidden, true);
        if (!c.underline) {
            f.setUnderlineStyle(QTextCharFormat::DotLine);
            f.setUnderlineColor(QColor(Qt::gray));
        }
    }
    if (c.vpos == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (c.vpos == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    // Foreground 0 is looked up like other indices, since the table's first entry may hold a real
    // colour. An automatic entry is an invalid QColor and, like an index past the end, leaves the
    // foreground unset.
    if (c.fg > 0 || (c.fg == 0 && !m_colors.empty())) {
        if (size_t(c.fg) < m_colors.size() && m_colors[size_t(c.fg)].isValid())
            f.setForeground(m_colors[size_t(c.fg)]);
    }
    // Background 0 means none, unlike foreground 0, so the table's first entry is not used here.
    if (c.bg > 0 && size_t(c.bg) < m_colors.size() && m_colors[size_t(c.bg)].isValid())
        f.setBackground(m_colors[size_t(c.bg)]);
    if (c.link >= 0) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[size_t(c.link)]);
    }
    m_format = f;
    m_formatProps = c;
    m_formatValid = true;
    // Past 256 entries new formats are still made and returned, just not stored, which keeps the
    // map small for a page with very many formats.
    if (m_formats.size() < 256)
        m_formats.emplace(c, f);
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaProps& p) {
    // Only the last block format is kept, which serves runs of paragraphs with the same
    // properties.
    if (m_blockFormatValid && p == m_blockProps)
        return m_blockFormat;
    QTextBlockFormat f;
    switch (p.align) {
    case 1:
        f.setAlignment(Qt::AlignRight);
        break;
    case 2:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case 3:
        f.setAlignment(Qt::AlignJustify);
        break;
    default:
        break;
    }
    // Zero measures are left unset, so the format holds just what differs from the default. Twips
    // become pixels here: 720 is 48.
    if (p.li)
        f.setLeftMargin(p.li / kTwipsPerPixel);
    if (p.ri)
        f.setRightMargin(p.ri / kTwipsPerPixel);
    // A list item's hanging indent is stored unconverted, in twips, and does not move the text:
    // -360 stays -360. Outside a list the same value becomes a text indent of -24 pixels.
    if (p.fi && p.list != ListSource::None && p.fi < 0)
        f.setProperty(ListFirstIndent, p.fi);
    else if (p.fi)
        f.setTextIndent(p.fi / kTwipsPerPixel);
    if (p.sb)
        f.setTopMargin(p.sb / kTwipsPerPixel);
    if (p.sa)
        f.setBottomMargin(p.sa / kTwipsPerPixel);
    // The sign and slmult choose the rule: -240 is exactly 16 pixels, 360 with slmult is 150
    // percent, and 360 without it is at least 24 pixels. A multiple is divided by 2.4 because 240
    // stands for one full line.
    if (p.sl != 0) {
        if (p.sl < 0)
            f.setLineHeight(-p.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
        else if (p.slmult)
            f.setLineHeight(p.sl / 2.4, QTextBlockFormat::ProportionalHeight);
        else
            f.setLineHeight(p.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    }
    if (p.tabs >= 0)
        f.setTabPositions(m_tabLists[size_t(p.tabs)]);
    if (p.rtl)
        f.setLayoutDirection(Qt::RightToLeft);
    m_blockFormat = f;
    m_blockProps = p;
    m_blockFormatValid = true;
    return f;
}

} // namespace rtf::detail
