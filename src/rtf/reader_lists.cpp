// Bullets and numbering: rich edit's \pn groups and Word's list table with
// its \ls references. A list label's own text (\pntext, \listtext) is not
// read: the QTextList shows the label.
#include "rtf/reader.h"

namespace rtf::detail {

namespace {

// Number formats without a case here fall back to decimal. The undefined style tells addToList to
// make no list at all.
QTextListFormat::Style styleForNfc(int nfc) {
    switch (nfc) {
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    case 23:
        return QTextListFormat::ListDisc;
    case 255:
        return QTextListFormat::ListStyleUndefined;
    default:
        return QTextListFormat::ListDecimal;
    }
}

} // namespace

// Opens or skips the list groups. \pn is accepted only in normal text, and its before and after
// texts only directly inside \pn.
void Reader::listDestination(Kw kw) {
    State& s = st();
    const Dest d = s.dest;
    switch (kw) {
    case Kw::Pn:
        if (d != Dest::Normal) {
            skipDestination();
            break;
        }
        beginDestination(Dest::Pn);
        s.para.list = ListSource::Pn;
        // Zero means that no style has been chosen yet; endPn turns it into decimal if the group
        // ends that way.
        s.para.pnStyle = 0;
        s.para.pnStart = 1;
        s.para.pnTexts = -1;
        // The label texts are reader members, not part of the group's state, so those of an
        // earlier \pn must be dropped here.
        m_pnBefore.clear();
        m_pnAfter.clear();
        break;
    case Kw::PnTxtA:
    case Kw::PnTxtB:
        if (d == Dest::Pn)
            beginDestination(kw == Kw::PnTxtA ? Dest::PnTxtA : Dest::PnTxtB);
        else
            skipDestination();
        break;
    case Kw::ListTable:
        beginDestination(Dest::ListTable);
        break;
    case Kw::ListOverrideTable:
        beginDestination(Dest::ListOverride);
        break;
    case Kw::PnText:
    case Kw::ListText:
    default:
        skipDestination();
        break;
    }
}

// Changes only the state of the \pn group being read; endPn carries the outcome to the paragraph
// around it.
void Reader::pnWord(Kw kw, int param) {
    ParaProps& p = st().para;
    switch (kw) {
    case Kw::PnLvlBlt:
        p.list = ListSource::Pn;
        // Qt's list styles are negative numbers, so the negated value is stored: ListDisc, -1,
        // becomes 1 and ListDecimal, -4, becomes 4. addToList negates it back.
        p.pnStyle = uint8_t(-QTextListFormat::ListDisc);
        break;
    case Kw::PnLvlBody:
    case Kw::PnLvl:
        p.list = ListSource::Pn;
        // A numbered level replaces only an unset style or a bullet, so a letter or Roman style
        // read earlier in the group survives.
        if (p.pnStyle == 0 || p.pnStyle == uint8_t(-QTextListFormat::ListDisc))
            p.pnStyle = uint8_t(-QTextListFormat::ListDecimal);
        break;
    case Kw::PnLvlCont:
        p.list = ListSource::None;
        break;
    case Kw::PnDec:
        p.pnStyle = uint8_t(-QTextListFormat::ListDecimal);
        break;
    case Kw::PnUcLtr:
        p.pnStyle = uint8_t(-QTextListFormat::ListUpperAlpha);
        break;
    case Kw::PnLcLtr:
        p.pnStyle = uint8_t(-QTextListFormat::ListLowerAlpha);
        break;
    case Kw::PnUcRm:
        p.pnStyle = uint8_t(-QTextListFormat::ListUpperRoman);
        break;
    case Kw::PnLcRm:
        p.pnStyle = uint8_t(-QTextListFormat::ListLowerRoman);
        break;
    case Kw::PnStart:
        p.pnStart = std::clamp(param, 0, 32767);
        break;
    default:
        break;
    }
}

// Words apply to the list and level added last, so order matters: \list, then \listlevel, then the
// level's own words. The empty checks are needed because back() on an empty vector is undefined.
void Reader::listTableWord(Kw kw, int param) {
    switch (kw) {
    case Kw::LevelText:
        if (!m_wordLists.empty() && !m_wordLists.back().levels.empty()) {
            beginDestination(Dest::LevelText);
            m_levelText.clear();
        }
        break;
    case Kw::List:
        m_wordLists.emplace_back();
        break;
    case Kw::ListId:
        if (!m_wordLists.empty())
            m_wordLists.back().id = param;
        break;
    case Kw::ListLevel:
        if (!m_wordLists.empty() && m_wordLists.back().levels.size() < kMaxListLevels)
            m_wordLists.back().levels.emplace_back();
        break;
    case Kw::LevelNfc:
    case Kw::LevelNfcN:
        if (!m_wordLists.empty() && !m_wordLists.back().levels.empty())
            m_wordLists.back().levels.back().nfc = param;
        break;
    case Kw::LevelStartAt:
        if (!m_wordLists.empty() && !m_wordLists.back().levels.empty())
            m_wordLists.back().levels.back().start = std::clamp(param, 0, 32767);
        break;
    default:
        break;
    }
}

void Reader::levelTextBytes(const char* s, const char* e) {
    // The size is tested before appending at most 256 bytes, so the buffer never grows beyond 255
    // + 256 = 511 bytes.
    if (m_levelText.size() < 256)
        m_levelText.append(s, std::min<qsizetype>(e - s, 256));
}

// \leveltext holds its length, then the label with the bytes 0 to 8 standing
// for the numbers of the levels: the text before the first number is the
// prefix, the text after the last the suffix.
void Reader::endLevelText() {
    if (m_wordLists.empty() || m_wordLists.back().levels.empty() || m_levelText.isEmpty())
        return;
    WordLevel& level = m_wordLists.back().levels.back();
    // The length byte is read as unsigned, since a plain char could turn negative from 128 up, and
    // is limited to the bytes that really arrived.
    const int length =
        std::min<int>(static_cast<unsigned char>(m_levelText[0]), int(m_levelText.size()) - 1);
    const QByteArray label = m_levelText.mid(1, length);
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // For the label bytes 0 '.' 1 '.' first is 0 and last is 2: the prefix is empty and the
        // suffix is ".". The dot between the two numbers goes into neither.
        if (static_cast<unsigned char>(label[i]) < 9) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return; // a bullet
    level.hasText = true;
    level.prefix = QString::fromLatin1(label.left(first)).left(32);
    level.suffix = QString::fromLatin1(label.mid(last + 1)).left(32);
}

// \ls is paired with the \listid read last, so the id has to come first within an override.
void Reader::listOverrideWord(Kw kw, int param) {
    if (kw == Kw::ListId)
        m_overrideListId = param;
    else if (kw == Kw::Ls)
        m_overrides[param] = m_overrideListId;
}

void Reader::endPn(const State& child) {
    // The numbering belongs to the paragraph around the \pn group.
    ParaProps& p = st().para;
    p.list = child.para.list;
    p.pnStyle = child.para.pnStyle;
    p.pnStart = child.para.pnStart;
    if (p.list == ListSource::Pn && p.pnStyle == 0)
        p.pnStyle = uint8_t(-QTextListFormat::ListDecimal);
    p.pnTexts = -1;
    if (!m_pnBefore.isEmpty() || !m_pnAfter.isEmpty()) {
        const QString before = m_pnBefore.left(32), after = m_pnAfter.left(32);
        // The null character keeps different splits apart: "a" with "bc" and "ab" with "c" would
        // otherwise share a key. Equal pairs share one index, which lets addToList compare label
        // texts by number.
        const QString key = before + QChar(0) + after;
        const auto it = m_pnTextIndex.constFind(key);
        if (it != m_pnTextIndex.constEnd()) {
            p.pnTexts = *it;
        } else {
            p.pnTexts = int(m_pnTexts.size());
            m_pnTexts.emplace_back(before, after);
            m_pnTextIndex.insert(key, p.pnTexts);
        }
    }
}

// The block must be the one m_cursor is in, as finalizeBlock passes it: createList works on the
// cursor's paragraph, while add takes the block itself.
void Reader::addToList(QTextBlock block, const ParaProps& p) {
    if (p.list == ListSource::Pn) {
        const std::tuple<int, int> key{p.pnStyle, p.pnTexts};
        // A \pn list goes on only while style and texts match and the block directly follows the
        // last one added. A plain paragraph in between therefore starts a new list. The start
        // number is not compared, so a different one does not break a running list.
        if (m_pnList && key == m_pnKey && m_lastPnBlock.isValid() &&
            m_lastPnBlock.next() == block) {
            m_pnList->add(block);
        } else {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::Style(-int(p.pnStyle)));
            lf.setIndent(0);
            if (lf.style() != QTextListFormat::ListDisc) {
                lf.setProperty(ListStart, p.pnStart);
                if (p.pnTexts >= 0) {
                    lf.setNumberPrefix(m_pnTexts[size_t(p.pnTexts)].first);
                    lf.setNumberSuffix(m_pnTexts[size_t(p.pnTexts)].second);
                }
            }
            m_pnList = m_cursor.createList(lf);
            m_pnKey = key;
        }
        m_lastPnBlock = block;
        return;
    }
    // Word lists are found by reference and level, not by position, so paragraphs with the same
    // pair join one list even with other text between them. An entry without a list is filled
    // again at the end.
    const std::pair<int, int> key{p.ls, p.ilvl};
    const auto it = m_lsLists.find(key);
    if (it != m_lsLists.end() && it->second) {
        it->second->add(block);
        return;
    }
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    int start = 1;
    const WordLevel* level = nullptr;
    const auto ov = m_overrides.find(p.ls);
    // The reference leads through the override to a list id, and from there to the level. If any
    // step finds nothing, the disc bullet set above stays.
    if (ov != m_overrides.end()) {
        for (const WordList& list : m_wordLists) {
            if (list.id != ov->second)
                continue;
            // The cast turns a negative level into a huge number, so this one test rejects both
            // ends of the range.
            if (size_t(p.ilvl) < list.levels.size()) {
                level = &list.levels[size_t(p.ilvl)];
                style = styleForNfc(level->nfc);
                start = level->start;
            }
            break;
        }
    }
    // This must come before createList, so that the paragraph stays outside any list.
    if (style == QTextListFormat::ListStyleUndefined)
        return; // a level without a number or bullet
    QTextListFormat lf;
    lf.setStyle(style);
    lf.setIndent(0);
    if (style != QTextListFormat::ListDisc) {
        lf.setProperty(ListStart, start);
        if (level && level->hasText) {
            lf.setNumberPrefix(level->prefix);
            lf.setNumberSuffix(level->suffix);
        }
    }
    lf.setProperty(ListLevel, p.ilvl);
    m_lsLists[key] = m_cursor.createList(lf);
}

} // namespace rtf::detail
