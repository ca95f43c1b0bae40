/*
 * Parses what the user typed into folded terms, writes them as a full-text expression, and finds
 * them again in folded page text. The constructor cuts the input at spaces and quotes and passes
 * each piece to addTerm(), which folds and splits it. hits() compares whole words from wordsOf()
 * with the terms, and matches() runs hits() once for each term.
 */
#include "search/query.h"

#include "search/fold.h"

#include <algorithm>

namespace search {

namespace {

// The words of folded text with their positions.
struct Word {
    qsizetype start;
    qsizetype length;
};

std::vector<Word> wordsOf(const QString& folded) {
    std::vector<Word> words;
    const qsizetype n = folded.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && folded.at(i) == QLatin1Char(' '))
            ++i;
        const qsizetype start = i;
        while (i < n && folded.at(i) != QLatin1Char(' '))
            ++i;
        if (i > start)
            words.push_back({start, i - start});
    }
    return words;
}

void addTerm(std::vector<Term>& terms, const QString& text, bool prefix, bool plainLetters) {
    // Folding turns '*' into a space, so the caller has to work out the prefix flag from the raw
    // text beforehand.
    const QString folded = foldForSearch(text, plainLetters);
    Term term;
    term.words = folded.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A piece made only of punctuation adds no term, so a query of such pieces stays empty.
    if (term.words.isEmpty())
        return;
    term.prefix = prefix;
    terms.push_back(std::move(term));
}

} // namespace

Query::Query(const QString& text, bool plainLetters) : m_plainLetters(plainLetters) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? n : close;
            QString phrase = text.mid(i + 1, end - i - 1).trimmed();
            i = close < 0 ? n : close + 1;
            // The star may stand inside the quotes or right after them: "eski ev*" and "eski ev"*
            // both give a prefix term.
            bool prefix = phrase.endsWith(QLatin1Char('*'));
            if (i < n && text.at(i) == QLatin1Char('*')) {
                prefix = true;
                ++i;
            }
            addTerm(m_terms, phrase, prefix, plainLetters);
            continue;
        }
        const qsizetype start = i;
        // A quote ends the word too, so ab"cd" gives two terms.
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('"'))
            ++i;
        const QString word = text.mid(start, i - start);
        addTerm(m_terms, word, word.endsWith(QLatin1Char('*')), plainLetters);
    }
}

QString Query::matchExpression() const {
    QStringList parts;
    for (const Term& term : m_terms) {
        QString part = QLatin1Char('"') + term.words.join(QLatin1Char(' '));
        if (term.prefix)
            part += QLatin1Char('*');
        parts << part + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(' '));
}

std::vector<Query::Hit> Query::hits(const QString& folded) const {
    const std::vector<Word> words = wordsOf(folded);
    std::vector<Hit> found;
    for (size_t w = 0; w < words.size();) {
        qsizetype best = 0; // words taken by the longest term matching here
        for (const Term& term : m_terms) {
            const qsizetype count = term.words.size();
            // Skips a term that would run past the last word, or that is no longer than the best
            // so far; only a longer match can replace it.
            if (qsizetype(w) + count > qsizetype(words.size()) || count <= best)
                continue;
            bool ok = true;
            for (qsizetype k = 0; k < count && ok; ++k) {
                const Word& word = words[w + k];
                const QStringView have = QStringView(folded).mid(word.start, word.length);
                const QString& want = term.words.at(k);
                ok = (term.prefix && k == count - 1) ? have.startsWith(want) : have == want;
            }
            if (ok)
                best = count;
        }
        if (best == 0) {
            ++w;
            continue;
        }
        const Word& first = words[w];
        const Word& last = words[w + best - 1];
        // The hit covers whole words, even when a prefix matched just the start of the last one.
        // With the terms "ev" and "eski ev", the text "eski ev" gives one hit, start 0 and length
        // 7.
        found.push_back({first.start, last.start + last.length - first.start});
        // Going on after the matched words keeps hits from overlapping.
        w += best;
    }
    return found;
}

bool Query::matches(const QString& folded) const {
    // Without this check an empty query would match every page.
    if (m_terms.empty())
        return false;
    for (const Term& term : m_terms) {
        // Each term is tried alone, because in a joint search a longer term can swallow a shorter
        // one: in "eski ev" the term "ev" would get no hit of its own beside "eski ev".
        Query one;
        one.m_terms = {term};
        if (one.hits(folded).empty())
            return false;
    }
    return true;
}

} // namespace search
