/*
 * Splits text at blanks, drops chunks that look like addresses, and cuts the rest into runs of
 * word characters, which addWord filters and stores. Offsets are kept relative to the whole text.
 */
#include "spell/wordscanner.h"

#include "spell/turkishcase.h"

namespace spell {

namespace {

bool isApostrophe(QChar c) {
    return c == u'\'' || c == u'\u2019' || c == u'\u2018' || c == u'\u02BC';
}

bool isJoiner(QChar c) {
    return isApostrophe(c) || c == u'-';
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// A chunk between blanks that is an address of some kind: a web or e-mail
// address, or a host name (letters on both sides of a dot).
bool isAddress(QStringView chunk) {
    if (chunk.contains(u"://") || chunk.contains(u'@') ||
        chunk.startsWith(u"www.", Qt::CaseInsensitive))
        return true;
    // The bounds keep both neighbours of the dot inside the chunk. "site2.org" matches; "3.5" and
    // a closing full stop do not.
    for (qsizetype i = 1; i + 1 < chunk.size(); ++i)
        if (chunk[i] == u'.' && chunk[i - 1].isLetterOrNumber() && chunk[i + 1].isLetter())
            return true;
    return false;
}

void addWord(QStringView text, qsizetype start, qsizetype end, QList<Word>& out) {
    int letters = 0;
    for (qsizetype i = start; i < end; ++i) {
        if (text[i].isDigit())
            return;
        if (text[i].isLetter())
            ++letters;
    }
    if (letters == 0)
        return;
    QString word = text.mid(start, end - start).toString();
    // Only letters count towards the four: "T-CDD" is dropped, "TBMM'de" has six and stays.
    if (letters <= 4 && isAllUpper(word))
        return;
    // One unit replaces one, so the word still fits the length stored below.
    for (QChar& c : word)
        if (isApostrophe(c))
            c = u'\'';
    out.append({int(start), int(end - start), word});
}

} // namespace

QList<Word> scanWords(QStringView text) {
    QList<Word> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // One chunk between blanks (objects and pictures count as blanks).
        while (i < n && (text[i].isSpace() || text[i] == QChar::ObjectReplacementCharacter))
            ++i;
        const qsizetype chunkStart = i;
        while (i < n && !text[i].isSpace() && text[i] != QChar::ObjectReplacementCharacter)
            ++i;
        const QStringView chunk = text.mid(chunkStart, i - chunkStart);
        // Blanks at the end of the text leave an empty chunk; i is already past the chunk, so
        // skipping still moves on.
        if (chunk.isEmpty() || isAddress(chunk))
            continue;
        qsizetype j = 0;
        while (j < chunk.size()) {
            if (!isWordChar(chunk[j])) {
                ++j;
                continue;
            }
            const qsizetype start = j;
            // A joiner is taken together with the word character after it, so "ev-" yields "ev"
            // and a double hyphen splits the word.
            while (j < chunk.size()) {
                if (isWordChar(chunk[j]))
                    ++j;
                else if (isJoiner(chunk[j]) && j + 1 < chunk.size() && isWordChar(chunk[j + 1]))
                    j += 2;
                else
                    break;
            }
            addWord(text, chunkStart + start, chunkStart + j, out);
        }
    }
    return out;
}

} // namespace spell
