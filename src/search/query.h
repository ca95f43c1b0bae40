#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A query to the book's search as the user types it: words, "phrases in
// double quotes" and prefixes ending in '*'. A page matches when it holds
// every term (in its names or its text).
namespace search {

struct Term {
    // The term's words, folded; a phrase has several, in order.
    QStringList words;
    // The last word is a prefix: it matches every word that starts with it.
    bool prefix = false;
};

class Query {
public:
    Query() = default;
    // Parses the text as the user typed it, folding it with foldForSearch().
    // A word that folding splits (say "kitap'ta") becomes a phrase of its
    // parts; a '*' counts only at the end of a word or phrase; an unclosed
    // quote runs to the end.
    Query(const QString& text, bool plainLetters);

    bool isEmpty() const { return m_terms.empty(); }
    const std::vector<Term>& terms() const { return m_terms; }
    bool plainLetters() const { return m_plainLetters; }

    // The query in the full-text engine's syntax: each term as a quoted
    // phrase, all of them required. Only folded words go into it, so nothing
    // the user types can be read as an operator.
    QString matchExpression() const;

    // The hits in folded text (as foldForSearch() gives it for the same
    // letters option): the start and length of each occurrence of any term,
    // in text order, not overlapping.
    struct Hit {
        qsizetype start;
        qsizetype length;
    };
    std::vector<Hit> hits(const QString& folded) const;
    // Whether the folded text holds every term.
    bool matches(const QString& folded) const;

private:
    std::vector<Term> m_terms;
    bool m_plainLetters = true;
};

} // namespace search
