#include "editor/pagecount.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace editor {

namespace {

bool isWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

bool isDigit(char32_t c) {
    return QChar::isDigit(c);
}

bool isApostropheOrHyphen(char32_t c) {
    return c == U'\'' || c == U'\u2019' || c == U'\u02BC' || c == U'-' || c == U'\u2010' ||
           c == U'\u2011';
}

bool endsParagraph(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\u2029';
}

// Characters that are no part of the text one reads: line ends and the
// stand-ins of pictures and objects.
bool isUncounted(char32_t c) {
    return c == U'\u2028' || c == U'\uFFFC' || endsParagraph(c);
}

// Walks a text code point by code point, remembering the one before and
// seeing the one after.
class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    // Counts the text up to the next paragraph end or its end, and steps
    // past that paragraph end. Returns false when the text is used up.
    bool paragraph(TextCount& count) {
        if (m_at >= m_text.size())
            return false;
        bool content = false;
        bool inWord = false;
        char32_t previous = 0;
        while (m_at < m_text.size()) {
            const char32_t c = next();
            if (endsParagraph(c)) {
                if (c == U'\r' && m_at < m_text.size() && m_text[m_at] == u'\n')
                    ++m_at;
                break;
            }
            if (!isUncounted(c)) {
                ++count.characters;
                if (!QChar::isSpace(c))
                    ++count.charactersWithoutBlanks;
            }
            if (!QChar::isSpace(c) && c != U'\u2028')
                content = true;
            if (isWordCharacter(c)) {
                if (!inWord)
                    ++count.words;
                inWord = true;
            } else if (inWord && !joins(c, previous)) {
                inWord = false;
            }
            previous = c;
        }
        if (content)
            ++count.paragraphs;
        return true;
    }

private:
    char32_t next() { return codePointAt(m_at, &m_at); }

    char32_t codePointAt(qsizetype at, qsizetype* after) const {
        const QChar c = m_text[at];
        if (c.isHighSurrogate() && at + 1 < m_text.size() && m_text[at + 1].isLowSurrogate()) {
            *after = at + 2;
            return QChar::surrogateToUcs4(c, m_text[at + 1]);
        }
        *after = at + 1;
        return c.unicode();
    }

    // Whether the character keeps the word it follows going: it stands
    // between two characters that belong together.
    bool joins(char32_t c, char32_t previous) const {
        if (m_at >= m_text.size())
            return false;
        qsizetype after = 0;
        const char32_t following = codePointAt(m_at, &after);
        if (isApostropheOrHyphen(c))
            return isWordCharacter(following);
        if (c == U'.' || c == U',')
            return isDigit(previous) && isDigit(following);
        return false;
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

TextCount& TextCount::operator+=(const TextCount& other) {
    words += other.words;
    characters += other.characters;
    charactersWithoutBlanks += other.charactersWithoutBlanks;
    paragraphs += other.paragraphs;
    return *this;
}

TextCount countParagraph(QStringView text) {
    // A paragraph's own text holds no paragraph end.
    return countText(text);
}

TextCount countText(QStringView text) {
    TextCount count;
    Scanner scanner(text);
    while (scanner.paragraph(count)) {
    }
    return count;
}

TextCount countDocument(const QTextDocument* document) {
    TextCount count;
    if (!document)
        return count;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        count += countParagraph(block.text());
    return count;
}

TextCount countSelectionOrDocument(const QTextCursor& cursor) {
    if (cursor.hasSelection())
        return countText(cursor.selectedText());
    return countDocument(cursor.document());
}

StepCounter::StepCounter(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &StepCounter::step);
}

void StepCounter::start(const QTextDocument* document) {
    m_document = document;
    m_nextBlock = 0;
    m_count = TextCount();
    m_timer.start();
}

void StepCounter::cancel() {
    m_timer.stop();
    m_document = nullptr;
}

// Counts paragraphs until the step's time is up. The paragraph to go on
// with is looked up again by its number in the next step: the document may
// have changed in between (the owner then starts over).
void StepCounter::step() {
    if (!m_document)
        return;
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = m_document->findBlockByNumber(m_nextBlock);
    while (block.isValid()) {
        m_count += countParagraph(block.text());
        block = block.next();
        ++m_nextBlock;
        if ((m_nextBlock & 15) == 0 && clock.elapsed() >= stepMilliseconds)
            break;
    }
    if (block.isValid()) {
        m_timer.start();
        return;
    }
    m_document = nullptr;
    Q_EMIT finished(m_count);
}

} // namespace editor
