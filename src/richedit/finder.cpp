#include "richedit/finder.h"

#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <climits>
#include <vector>

namespace richedit {

namespace {

constexpr QChar kParagraphEnd(QChar::ParagraphSeparator);

// Pages are searched in pieces of whole paragraphs, small at first and
// twice as big each time, so that a hit near the caret is found without
// reading the whole page and a far one costs no more than twice the text
// between.
constexpr qsizetype kFirstChunkSize = 1 << 12;

// Whole paragraphs of the page as one text, each followed by a paragraph
// separator, with the page position where each one starts.
class Chunk {
public:
    void append(const QTextBlock& block) {
        m_starts.push_back({text.size(), block.position()});
        text += block.text();
        text += kParagraphEnd;
    }
    void prepend(std::vector<QTextBlock>& reversed) {
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
            append(*it);
    }
    // The page position of an offset in the text.
    int positionOf(qsizetype offset) const {
        auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset,
                                   [](qsizetype value, const std::pair<qsizetype, int>& start) {
                                       return value < start.first;
                                   });
        --it;
        return it->second + int(offset - it->first);
    }
    // The offset of a page position in the chunk's first or last paragraph.
    qsizetype firstOffset(int position) const { return position - m_starts.front().second; }
    qsizetype lastOffset(int position) const {
        return m_starts.back().first + (position - m_starts.back().second);
    }

    QString text;

private:
    std::vector<std::pair<qsizetype, int>> m_starts;
};

char32_t codePointBefore(const QString& text, qsizetype i) {
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}

char32_t codePointAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

// No letter or digit touches the hit at text[i, i + length).
bool standsAlone(const QString& text, qsizetype i, qsizetype length) {
    if (i > 0 && isWordCharacter(codePointBefore(text, i)))
        return false;
    const qsizetype end = i + length;
    return end >= text.size() || !isWordCharacter(codePointAt(text, end));
}

// What one search looks for, prepared once.
struct Pattern {
    Pattern(const QString& text, const FindOptions& o)
        : needle(o.matchCase ? text : foldCase(text)), options(o),
          spansParagraphs(text.contains(kParagraphEnd)) {}

    QString haystack(const QString& text) const {
        return options.matchCase ? text : foldCase(text);
    }
    qsizetype forward(const QString& hay, const QString& text, qsizetype from) const {
        for (qsizetype i = hay.indexOf(needle, from); i >= 0; i = hay.indexOf(needle, i + 1)) {
            if (!options.wholeWord || standsAlone(text, i, needle.size()))
                return i;
        }
        return -1;
    }
    // The last hit that starts at or before `from`.
    qsizetype backward(const QString& hay, const QString& text, qsizetype from) const {
        while (from >= 0) {
            const qsizetype i = hay.lastIndexOf(needle, from);
            if (i < 0)
                return -1;
            if (!options.wholeWord || standsAlone(text, i, needle.size()))
                return i;
            from = i - 1;
        }
        return -1;
    }
    bool chunkFull(qsizetype size, qsizetype limit) const {
        return !spansParagraphs && size >= limit;
    }

    QString needle;
    FindOptions options;
    bool spansParagraphs;
};

// Calls onHit(start, end) for each hit that does not overlap the one before,
// going down from the page position `from` (hits start there or later) or
// up from it (hits end there or earlier), until onHit returns false.
template <typename OnHit>
void scan(const QTextDocument* document, const Pattern& pattern, int from, OnHit onHit) {
    const qsizetype length = pattern.needle.size();
    QTextBlock block = document->findBlock(from);
    if (pattern.options.down) {
        bool first = true;
        qsizetype limit = kFirstChunkSize;
        while (block.isValid()) {
            Chunk chunk;
            while (block.isValid() && !pattern.chunkFull(chunk.text.size(), limit)) {
                chunk.append(block);
                block = block.next();
            }
            limit *= 2;
            const QString hay = pattern.haystack(chunk.text);
            qsizetype i = first ? chunk.firstOffset(from) : 0;
            first = false;
            while ((i = pattern.forward(hay, chunk.text, i)) >= 0) {
                if (!onHit(chunk.positionOf(i), chunk.positionOf(i + length)))
                    return;
                i += length;
            }
        }
        return;
    }
    bool first = true;
    qsizetype chunkLimit = kFirstChunkSize;
    while (block.isValid()) {
        std::vector<QTextBlock> reversed;
        qsizetype size = 0;
        while (block.isValid() && !pattern.chunkFull(size, chunkLimit)) {
            reversed.push_back(block);
            size += block.length();
            block = block.previous();
        }
        chunkLimit *= 2;
        Chunk chunk;
        chunk.prepend(reversed);
        const QString hay = pattern.haystack(chunk.text);
        const qsizetype limit = first ? chunk.lastOffset(from) : chunk.text.size();
        first = false;
        qsizetype i = limit - length;
        while (i >= 0 && (i = pattern.backward(hay, chunk.text, i)) >= 0) {
            if (!onHit(chunk.positionOf(i), chunk.positionOf(i + length)))
                return;
            i -= length;
        }
    }
}

QTextCursor selectionOf(const QTextDocument* document, int start, int end) {
    QTextCursor cursor(const_cast<QTextDocument*>(document));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

// The format that text replacing [start, end) takes: that of the first
// replaced character, unless that is a picture or an object.
QTextCharFormat replacementFormat(QTextDocument* document, int start, int end) {
    QTextCursor probe(document);
    probe.setPosition(std::min(start + 1, end));
    QTextCharFormat format = probe.charFormat();
    if (format.objectType() != QTextFormat::NoObject || format.isImageFormat())
        return QTextCharFormat();
    return format;
}

} // namespace

QString foldCase(QStringView text) {
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                out[i] = u == 'I' ? QChar(0x0131) : QChar(char16_t(u + 32));
            else
                out[i] = QChar(u);
            continue;
        }
        if (u == 0x0130) { // capital I with dot
            out[i] = QLatin1Char('i');
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            const char32_t f =
                QChar::toCaseFolded(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            if (QChar::requiresSurrogates(f)) {
                out[i] = QChar(QChar::highSurrogate(f));
                out[i + 1] = QChar(QChar::lowSurrogate(f));
            } else {
                out[i] = text[i];
                out[i + 1] = text[i + 1];
            }
            ++i;
            continue;
        }
        const char32_t f = QChar::toCaseFolded(char32_t(u));
        out[i] = QChar::requiresSurrogates(f) ? QChar(u) : QChar(char16_t(f));
    }
    return folded;
}

bool isWordCharacter(char32_t c) {
    if (QChar::isLetterOrNumber(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

QTextCursor findText(const QTextDocument* document, const QString& text, const QTextCursor& from,
                     const FindOptions& options) {
    if (!document || text.isEmpty())
        return {};
    const Pattern pattern(text, options);
    const int start = options.down ? from.selectionEnd() : from.selectionStart();
    QTextCursor hit;
    scan(document, pattern, start, [&](int hitStart, int hitEnd) {
        hit = selectionOf(document, hitStart, hitEnd);
        return false;
    });
    return hit;
}

bool isHit(const QTextCursor& selection, const QString& text, const FindOptions& options) {
    if (text.isEmpty() || !selection.hasSelection())
        return false;
    const QString selected = selection.selectedText();
    if (selected.size() != text.size())
        return false;
    if (options.matchCase ? selected != text : foldCase(selected) != foldCase(text))
        return false;
    if (!options.wholeWord)
        return true;
    // The characters around the selection, with a pair of surrogates on
    // either side when there is one.
    const QTextDocument* document = selection.document();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString around;
    for (int p = std::max(0, start - 2); p < start; ++p)
        around += document->characterAt(p);
    const qsizetype before = around.size();
    around += selected;
    for (int p = end; p < end + 2; ++p)
        around += p < document->characterCount() ? document->characterAt(p) : kParagraphEnd;
    return standsAlone(around, before, selected.size());
}

void replaceSelection(QTextEdit* editor, const QString& replacement) {
    if (!editor || editor->isReadOnly())
        return;
    QTextCursor cursor = editor->textCursor();
    const QTextCharFormat format =
        replacementFormat(editor->document(), cursor.selectionStart(), cursor.selectionEnd());
    cursor.beginEditBlock();
    cursor.insertText(replacement, format);
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
}

int replaceAll(QTextEdit* editor, const QString& text, const QString& replacement,
               const FindOptions& options) {
    if (!editor || editor->isReadOnly() || text.isEmpty())
        return 0;
    QTextDocument* document = editor->document();
    const QTextCursor selection = editor->textCursor();
    // All hits first, in the page as it is: a replacement that holds the
    // text is never searched again.
    std::vector<std::pair<int, int>> hits;
    const int from = options.down ? selection.selectionStart() : selection.selectionEnd();
    scan(document, Pattern(text, options), from, [&](int start, int end) {
        hits.push_back({start, end});
        return true;
    });
    if (hits.empty())
        return 0;
    // From the last position to the first, so that the positions still to
    // come stay where they were found.
    if (options.down)
        std::reverse(hits.begin(), hits.end());
    // The caret goes after the replacement of the hit found last: going
    // down the page's last hit, which moves by what the others added.
    const int lastSearched = options.down ? hits.front().first : hits.back().first;
    int replacedBefore = 0;
    if (options.down) {
        for (size_t i = 1; i < hits.size(); ++i)
            replacedBefore += int(replacement.size()) - (hits[i].second - hits[i].first);
    }
    {
        const QSignalBlocker quiet(editor);
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        for (const auto& [start, end] : hits) {
            const QTextCharFormat format = replacementFormat(document, start, end);
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.insertText(replacement, format);
        }
        cursor.endEditBlock();
        QTextCursor caret(document);
        caret.setPosition(std::min(lastSearched + replacedBefore + int(replacement.size()),
                                   document->characterCount() - 1));
        editor->setTextCursor(caret);
    }
    Q_EMIT editor->textChanged();
    Q_EMIT editor->selectionChanged();
    return int(hits.size());
}

} // namespace richedit
