// The RTF reader: tokens, the dispatch of control words and destinations to
// the files of their concerns (see reader.h), and the decoding of text.
#include "rtf/reader.h"

#include <QStringDecoder>
#include <QTextDocument>

#include <cstring>

namespace rtf {

using detail::CodePage;
using detail::Dest;
using detail::Kw;

namespace detail {

// Tokens ---------------------------------------------------------------------

void Reader::run() {
    // Each branch moves m_p forward by at least one byte, which is what ends this loop. Line ends
    // in the file are not text: they are stepped over here without touching m_star, m_skip or
    // m_lead, so a pending state carries across them.
    while (m_p < m_end && !m_done) {
        const char c = *m_p;
        switch (c) {
        case '{':
            ++m_p;
            openGroup();
            break;
        case '}':
            ++m_p;
            closeGroup();
            break;
        case '\\':
            ++m_p;
            // A backslash as the last byte of the input goes to controlSymbol(), which returns
            // when nothing follows.
            if (m_p < m_end && isAlpha(*m_p))
                controlWord();
            else
                controlSymbol();
            break;
        case '\r':
        case '\n':
            ++m_p;
            break;
        default:
            textRun();
            break;
        }
    }
    // A truncated file: close what is open so its content is kept.
    while (m_stack.size() > 1 && !m_done)
        closeGroup();
    // finish() runs whether the document's brace closed or the input ran out, so the last
    // paragraph is handled either way.
    finish();
}

// A skip count, a half-read double-byte character and a \* all end at a brace; none of them
// reaches into the new group or, in closeGroup(), out of the old one.
void Reader::openGroup() {
    m_skip = 0;
    m_lead = -1;
    m_star = false;
    // The stack starts with one base state, so 999 groups can be open with a state of their own.
    // The next opening brace is only counted: its words change the state of the group around it,
    // and closeGroup() uses up the count before it pops anything.
    if (m_stack.size() >= kMaxDepth) {
        ++m_excessDepth;
        return;
    }
    ++st().children;
    // The copy is how a group inherits properties and destination. The owner flag must be cleared
    // in it, or closing a plain inner group would end the destination a second time.
    State next = st();
    next.owner = false;
    next.children = 0;
    // run() has already stepped over the brace, hence the minus one.
    next.start = (m_p - 1) - m_begin;
    next.emitted = m_emitted;
    m_stack.push_back(next);
}

void Reader::closeGroup() {
    m_skip = 0;
    m_lead = -1;
    m_star = false;
    if (m_excessDepth > 0) {
        --m_excessDepth;
        return;
    }
    // Two entries are the base state and the document's own group. A stray closing brace with only
    // the base state left also ends the reading here.
    if (m_stack.size() <= 2) {
        // The closing brace of the document: whatever follows is not read.
        // The document's state stays for the last paragraph.
        m_done = true;
        return;
    }
    // The state is copied before the pop because endDestination() works on the finished group
    // while st() already gives its parent.
    const State child = m_stack.back();
    m_stack.pop_back();
    if (child.owner)
        endDestination(child);
}

// Skips the rest of the current group fast, up to and with its closing brace.
// Gives the number of groups the end of the file left open (0 when the group
// closed).
int Reader::skipGroup() {
    // Counts only the groups opened inside the skipped one, whose own opening brace was read
    // before the call.
    int depth = 0;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) {
                closeGroup();
                return 0;
            }
            --depth;
        } else if (c == '\\' && m_p < m_end) {
            if (isAlpha(*m_p)) {
                // A \bin's data may hold braces: it is stepped over whole.
                // A negative length has no data.
                const Token token = scanControlWord();
                if (token.name == "bin" && token.value > 0)
                    m_p += std::min<long long>(token.value, m_end - m_p);
            } else {
                ++m_p; // the escaped character, a brace or backslash included
            }
        }
    }
    // At the end of the input closeGroup() is not called, so the group stays on the stack for
    // run() to close. With "{a{b" left to skip, depth is 2 and the result is 3, the group itself
    // included.
    return depth + 1;
}

// The length is cut to what is left of the input. m_p passes the data whatever the destination, so
// raw bytes are never read as braces or control words; only pictures and object data make use of
// them.
void Reader::binary(long long length) {
    const long long n = std::clamp<long long>(length, 0, m_end - m_p);
    const char* data = m_p;
    m_p += n;
    if (st().dest == Dest::Pict || st().dest == Dest::ObjData)
        dataBinary(data, qsizetype(n));
}

// Reads a control word's name, its number and the space that ends it, for
// both the reading and the skipping of groups; m_p is at the name's first
// letter.
Reader::Token Reader::scanControlWord() {
    // The name is a view into the input, not a copy, so it is valid only as long as the caller's
    // bytes are.
    Token token;
    const char* name = m_p;
    while (m_p < m_end && isAlpha(*m_p))
        ++m_p;
    token.name = std::string_view(name, size_t(m_p - name));
    bool negative = false;
    // A minus belongs to the number only when a digit follows; otherwise it stays in the input and
    // is read as text.
    if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && isDigit(*m_p)) {
        token.hasParam = true;
        // Digits past the limit are consumed but not added. The last step can start from at most
        // 9,999,999,999, so the value stays below 100,000,000,000 and cannot overflow.
        if (token.value < kMaxParam)
            token.value = token.value * 10 + (*m_p - '0');
        ++m_p;
    }
    // Only one space belongs to the word; a second one is text.
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    if (negative)
        token.value = -token.value;
    return token;
}

void Reader::controlWord() {
    const Token token = scanControlWord();
    const Kw kw = token.name.size() <= 32 ? detail::keyword(token.name) : Kw::Unknown;

    if (kw == Kw::Bin) {
        if (m_skip > 0)
            --m_skip;
        binary(token.value); // 0 without a number
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    m_lead = -1;
    word(kw, token.name.data(), token.name.size(), token.hasParam,
         clampInt(token.value, INT32_MIN, INT32_MAX));
}

void Reader::controlSymbol() {
    if (m_p >= m_end)
        return;
    const char c = *m_p++;
    if (c == '\'') {
        // A byte in the code page, given in hex.
        if (m_end - m_p >= 2 && isHex(m_p[0]) && isHex(m_p[1])) {
            // For example \'e9 gives 14 * 16 + 9 = 233.
            const char byte = char(hexValue(m_p[0]) * 16 + hexValue(m_p[1]));
            m_p += 2;
            if (m_skip > 0) {
                --m_skip;
                return;
            }
            const Dest d = st().dest;
            // In these destinations bytes() hands its input to parsers of hex digits or colour
            // entries, so an escaped byte is dropped instead. Elsewhere m_lead is left alone,
            // which lets two escapes in a row form one double-byte character.
            if (d != Dest::Pict && d != Dest::ObjData && d != Dest::ColorTable)
                bytes(&byte, &byte + 1);
            return;
        }
        // A broken escape ("\'3?") gives nothing: its two characters are
        // dropped, short of a brace or backslash that goes on with the file.
        for (int i = 0; i < 2 && m_p < m_end; ++i) {
            const char c = *m_p;
            if (c == '\\' || c == '{' || c == '}')
                break;
            ++m_p;
        }
        // Even a broken escape uses up one character of the skip.
        if (m_skip > 0)
            --m_skip;
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // Without this reset a pending lead byte would swallow the escaped character as its second
        // half.
        m_lead = -1;
        bytes(m_p - 1, m_p);
        break;
    // These three give the no-break space, the soft hyphen and the no-break hyphen.
    case '~':
        character(0x00A0);
        break;
    case '-':
        character(0x00AD);
        break;
    case '_':
        character(0x2011);
        break;
    case '*':
        // Only remembered here. The next control word takes it in word(); text or a brace before
        // that cancels it.
        m_star = true;
        break;
    case '\r':
    case '\n':
        // A backslash before a line end is a paragraph end. With \r\n only the \r is consumed
        // here, and run() drops the \n, so there is still just one paragraph end.
        endParagraph();
        break;
    case '\t':
        character(u'\t');
        break;
    default:
        break;
    }
}

void Reader::textRun() {
    const char* s = m_p;
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
            break;
        ++m_p;
    }
    m_star = false;
    if (m_skip > 0) {
        // The skip counts bytes and may outlast the run: with 3 to skip and "ab" read, both go and
        // 1 is left for the next token.
        const long long n = std::min<long long>(m_skip, m_p - s);
        s += n;
        m_skip -= int(n);
    }
    if (s < m_p)
        bytes(s, m_p);
}

// Control words ------------------------------------------------------------

void Reader::word(Kw kw, const char* name, size_t nameLength, bool hasParam, int param) {
    // Taken and cleared at once, so a \* applies to the first word after it and no further.
    const bool star = m_star;
    m_star = false;
    m_word = std::string_view(name, nameLength);
    const Dest d = st().dest;

    if (d == Dest::Skip)
        return;
    if (d == Dest::Upr) {
        uprWord(kw);
        return;
    }

    // Destinations.
    switch (kw) {
    case Kw::FontTable:
    case Kw::ColorTable:
    case Kw::Pict:
    case Kw::Object:
    case Kw::ObjData:
    case Kw::ObjClass:
    case Kw::Result:
    case Kw::Field:
    case Kw::FldInst:
    case Kw::FldRslt:
    case Kw::Pn:
    case Kw::PnText:
    case Kw::PnTxtA:
    case Kw::PnTxtB:
    case Kw::ListTable:
    case Kw::ListOverrideTable:
    case Kw::ListText:
    case Kw::ShpPict:
    case Kw::NonShpPict:
    case Kw::ShpRslt:
    case Kw::Upr:
    case Kw::Ud:
    case Kw::FName:
    case Kw::NestTableProps:
    case Kw::KeptDestination:
    case Kw::SkipDestination:
        destination(kw);
        return;
    case Kw::Chftn:
    case Kw::Chatn:
        keepMark(kw);
        return;
    default:
        break;
    }
    // The words above are known destinations with or without \*. For any other word the star says
    // that the group is a destination the reader does not know, so this test must come before the
    // word gets an ordinary meaning.
    if (star) {
        unknownDestination();
        return;
    }

    // Words of the destination the group is in.
    switch (d) {
    // The font table alone lets a word it does not take go on to the general handlers below; the
    // other cases here consume all their words.
    case Dest::FontTable:
        if (fontTableWord(kw, param))
            return;
        break;
    case Dest::ColorTable:
        colorTableWord(kw, param);
        return;
    case Dest::Pict:
        pictureWord(kw, name, nameLength, hasParam, param);
        return;
    case Dest::ObjGroup:
        objectWord(kw, name, nameLength, param);
        return;
    case Dest::Pn:
        pnWord(kw, param);
        return;
    case Dest::ListTable:
        listTableWord(kw, param);
        return;
    case Dest::ListOverride:
        listOverrideWord(kw, param);
        return;
    default:
        break;
    }

    // Words that work in any destination that takes text.
    if (documentWord(kw, param) || textWord(kw, param) || charWord(kw, hasParam, param))
        return;
    // Destinations that collect text, such as a field instruction, get this far with document,
    // text and character words, but paragraph, break and table words must not reach the page from
    // inside them.
    if (d != Dest::Normal)
        return;
    // Words of the page's text.
    if (paraWord(kw, hasParam, param) || breakWord(kw))
        return;
    tableWord(kw, param);
}

// Characters given by a control word.
bool Reader::textWord(Kw kw, int param) {
    switch (kw) {
    case Kw::U: {
        const char16_t ch = char16_t(param & 0xFFFF);
        if (ch >= 0x20 || ch == u'\t')
            character(ch);
        m_skip = st().uc;
        return true;
    }
    case Kw::Tab:
        character(u'\t');
        return true;
    case Kw::Line:
        // A line separator breaks the line without starting a new paragraph.
        character(QChar::LineSeparator);
        return true;
    case Kw::EmDash:
        character(0x2014);
        return true;
    case Kw::EnDash:
        character(0x2013);
        return true;
    case Kw::EmSpace:
        character(0x2003);
        return true;
    case Kw::EnSpace:
        character(0x2002);
        return true;
    case Kw::QmSpace:
        character(0x2005);
        return true;
    case Kw::Bullet:
        character(0x2022);
        return true;
    case Kw::LQuote:
        character(0x2018);
        return true;
    case Kw::RQuote:
        character(0x2019);
        return true;
    case Kw::LDblQuote:
        character(0x201C);
        return true;
    case Kw::RDblQuote:
        character(0x201D);
        return true;
    case Kw::Zwj:
        character(0x200D);
        return true;
    case Kw::Zwnj:
        character(0x200C);
        return true;
    case Kw::LtrMark:
        character(0x200E);
        return true;
    case Kw::RtlMark:
        character(0x200F);
        return true;
    default:
        return false;
    }
}

// Destinations ---------------------------------------------------------------

// Each destination word goes to the file of its concern.
void Reader::destination(Kw kw) {
    switch (kw) {
    case Kw::FontTable:
    case Kw::FName:
    case Kw::ColorTable:
        tableDestination(kw);
        break;
    case Kw::Pict:
    case Kw::Object:
    case Kw::ObjData:
    case Kw::ObjClass:
    case Kw::Result:
        objectDestination(kw);
        break;
    case Kw::Field:
    case Kw::FldInst:
    case Kw::FldRslt:
        fieldDestination(kw);
        break;
    case Kw::NestTableProps:
        nestedRowDestination();
        break;
    case Kw::Pn:
    case Kw::PnText:
    case Kw::PnTxtA:
    case Kw::PnTxtB:
    case Kw::ListTable:
    case Kw::ListOverrideTable:
    case Kw::ListText:
        listDestination(kw);
        break;
    default:
        otherDestination(kw);
        break;
    }
}

// The current group starts the destination; it ends with the group.
void Reader::beginDestination(Dest next) {
    // Changes the group's own state in place, so popping it brings the parent's destination back.
    // The old destination must be saved before it is overwritten, as endDestination() looks at it.
    State& s = st();
    s.outer = s.dest;
    s.dest = next;
    s.owner = true;
}

// The current group is not read: skipped up to its closing brace.
void Reader::skipDestination() {
    // The destination is set first because skipGroup() normally closes the group itself.
    // Dest::Skip has no case in endDestination(), so nothing more happens then.
    beginDestination(Dest::Skip);
    skipGroup();
}

void Reader::endDestination(const State& child) {
    switch (child.dest) {
    case Dest::Pict:
        finishPicture(child);
        break;
    case Dest::ObjGroup:
        if (child.object >= 0)
            finishObject(child.object);
        break;
    case Dest::FieldInst:
        // An instruction group nested in another one shares its field; only the outermost finishes
        // the instruction, once its text is complete.
        if (child.field >= 0 && child.outer != Dest::FieldInst)
            finishFieldInstruction(child.field);
        break;
    // The end of an alternative name lands here too, while the table around it is still open, so
    // endFontTable() has to bear being called more than once.
    case Dest::FontTable:
    case Dest::FontAltName:
        endFontTable();
        break;
    case Dest::ColorTable:
        endColorTable();
        break;
    case Dest::Pn:
        endPn(child);
        break;
    case Dest::LevelText:
        endLevelText();
        break;
    default:
        break;
    }
}

// Text -----------------------------------------------------------------------

const CodePage* Reader::codePage() {
    // Inside the font table a name is decoded with the page of the font being defined, not of the
    // font in use.
    const Dest d = st().dest;
    int font;
    if (d == Dest::FontTable || d == Dest::FontAltName)
        font = m_tableFont;
    else
        font = st().chr.font >= 0 ? st().chr.font : m_deff;
    // The cached page holds for one font and one m_cpGeneration. Code that changes a font's code
    // page, its charset or m_docCodePage must change that number, or the old page stays in use.
    if (m_cp && font == m_cpFont && m_cpGeneration == m_cpCachedGeneration)
        return m_cp;
    // The font's code page or charset decides, when it has one: ANSI (0)
    // is Windows-1252 even in a document whose own code page is another.
    int number = 0;
    const auto it = m_fonts.constFind(font);
    // An explicit code page outranks the charset. If neither gives a number, 0 remains and the
    // document's page is taken.
    if (it != m_fonts.constEnd()) {
        if (it->codePage > 0)
            number = it->codePage;
        else if (it->charsetGiven)
            number = it->charset == 0 ? 1252 : CodePage::forCharset(it->charset);
    }
    if (number == 0)
        number = m_docCodePage;
    m_cp = CodePage::get(number);
    m_cpFont = font;
    m_cpCachedGeneration = m_cpGeneration;
    return m_cp;
}

// Gives the string that text of the current destination goes to, or null when such text is
// dropped. The pointer leads into members that may grow or move, so callers use it at once and do
// not keep it.
QString* Reader::sink() {
    switch (st().dest) {
    case Dest::Normal:
        ++m_emitted;
        // The old run must be flushed while m_runProps still holds the properties it was collected
        // with.
        if (!(st().chr == m_runProps)) {
            flushRun();
            m_runProps = st().chr;
        }
        return &m_run;
    case Dest::FontTable:
        // An entry that does not exist yet is created here, so a name is kept even if no font word
        // came before it.
        return &m_fonts[m_tableFont].name;
    case Dest::FontAltName:
        return &m_fonts[m_tableFont].altName;
    case Dest::FieldInst:
        return st().field >= 0 ? &m_fields[size_t(st().field)].instruction : nullptr;
    case Dest::ObjClass:
        return st().object >= 0 ? &m_objects[size_t(st().object)].className : nullptr;
    case Dest::PnTxtA:
        return &m_pnAfter;
    case Dest::PnTxtB:
        return &m_pnBefore;
    default:
        return nullptr;
    }
}

// Takes a finished UTF-16 unit, so no code page is involved. A lead byte still waiting for its
// second half is dropped.
void Reader::character(char16_t ch) {
    m_lead = -1;
    m_star = false;
    if (QString* out = sink())
        out->append(QChar(ch));
}

void Reader::bytes(const char* s, const char* e) {
    const Dest d = st().dest;
    // These destinations parse the raw bytes themselves and must be served before any decoding.
    if (d == Dest::Pict || d == Dest::ObjData) {
        dataBytes(s, e);
        return;
    }
    if (d == Dest::ColorTable) {
        colorTableBytes(s, e);
        return;
    }
    if (d == Dest::LevelText) {
        levelTextBytes(s, e);
        return;
    }
    QString* out = sink();
    if (!out)
        return;
    const CodePage* cp = codePage();
    while (s < e) {
        const unsigned char b = static_cast<unsigned char>(*s);
        // Checked before the ASCII case because a second byte may lie in that range: after 0x83,
        // the byte 0x41 completes a pair and is not the letter A. m_lead outlives the call, so the
        // halves may arrive separately.
        if (m_lead >= 0) {
            out->append(QChar(cp->pair(static_cast<unsigned char>(m_lead), b)));
            m_lead = -1;
            ++s;
            continue;
        }
        // Plain ASCII is taken the same way in every code page and appended as one stretch, not
        // byte by byte.
        if (b >= 0x20 && b < 0x80) {
            const char* t = s + 1;
            while (t < e && static_cast<unsigned char>(*t) >= 0x20 &&
                   static_cast<unsigned char>(*t) < 0x80)
                ++t;
            out->append(QLatin1StringView(s, t - s));
            s = t;
            continue;
        }
        ++s;
        if (b == '\t') {
            out->append(QChar(u'\t'));
        } else if (b < 0x20) {
            // control characters other than tab are not text
        } else if (cp->isDoubleByte() && cp->isLead(b)) {
            m_lead = b;
        } else {
            out->append(QChar(cp->single(b)));
        }
    }
}

} // namespace detail

namespace {

// Plain text --------------------------------------------------------------

QString decodePlainText(const QByteArray& bytes) {
    // Byte order marks decide first, and are not passed on as text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return decoder(QByteArrayView(bytes).sliced(2));
    }
    // Stateless makes an incomplete sequence at the end an error too, so a text cut off in the
    // middle of a character counts as not UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Reached only by bytes that are not valid UTF-8; pure ASCII has already been returned above.
    return detail::decode1254(bytes);
}

} // namespace

void readPlainText(const QByteArray& bytes, QTextDocument* document) {
    if (!document)
        return;
    QString text = decodePlainText(bytes);
    // Line ends of any platform; other control characters are not text.
    QString clean;
    clean.reserve(text.size());
    const QChar* s = text.constData();
    const QChar* e = s + text.size();
    for (; s < e; ++s) {
        const char16_t c = s->unicode();
        // A \r\n pair gives one line end and a lone \r gives one as well: "a\r\nb\rc" becomes
        // "a\nb\nc".
        if (c == u'\r') {
            clean.append(QLatin1Char('\n'));
            if (s + 1 < e && s[1] == QLatin1Char('\n'))
                ++s;
        } else if (c >= 0x20 || c == u'\n' || c == u'\t') {
            clean.append(*s);
        }
    }
    // Turning undo off also clears the undo stack, so loading is not a step the user can take
    // back. When read() calls this, undo is already off and stays off until read() restores it.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->setPlainText(clean);
    document->setUndoRedoEnabled(undo);
}

// Blank space before the brace is allowed. Empty or all-blank input leaves i at the size, and the
// empty rest does not match.
bool isRtf(const QByteArray& bytes) {
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return QByteArrayView(bytes).sliced(i).startsWith("{\\rtf");
}

void read(const QByteArray& bytes, QTextDocument* document) {
    if (!document)
        return;
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    try {
        if (!isRtf(bytes)) {
            readPlainText(bytes, document);
        } else {
            document->clear();
            QTextCursor batch(document);
            batch.beginEditBlock();
            bool keptShown = false;
            try {
                // isRtf() has made sure there is a brace. Cutting the blanks before it makes group
                // offsets count from the document's own brace.
                const qsizetype start = bytes.indexOf('{');
                // The reader keeps bare pointers into these bytes, so this variable must outlive
                // it.
                const QByteArray rtf = start > 0 ? bytes.mid(start) : bytes;
                detail::Reader reader(rtf, document);
                reader.run();
                // Fetched into the outer variable because the reader is gone when the edit block
                // has ended.
                keptShown = reader.keptShown();
            } catch (...) {
                // The edit block must be closed on failure as well, or the document would stay in
                // the middle of an edit.
                batch.endEditBlock();
                throw;
            }
            batch.endEditBlock();
            if (keptShown)
                showKeptGroups(document);
        }
    } catch (...) {
        // Out of memory or the like: keep what was read.
    }
    // Reached after a failure too. The caller is not told of one; it finds whatever got into the
    // document.
    document->setUndoRedoEnabled(undo);
}

} // namespace rtf
