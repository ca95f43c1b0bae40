#pragma once

#include "data/bookkey.h"
#include "data/sqlite.h"
#include "search/query.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace search {

// Where a book is, for a connection of the search's own.
struct BookAccess {
    QString fileName;
    QByteArray password;
    // The book's key when known already (saves deriving it again).
    data::BookKey key;
};

// A book's access held by a worker thread until its connections are open:
// the password and key are wiped then, or when it goes.
struct HeldAccess {
    BookAccess book;
    ~HeldAccess() { forget(); }
    void forget();
    // Opens the book's index (as SearchIndex::open does), then forgets.
    std::unique_ptr<class SearchIndex> openIndex();
};

// A test's hook that a worker runs after each step of its work, with what
// it did so far; `stopping` tells it that the work is being stopped.
using BetweenSteps = std::function<void(qint64 done, const std::function<bool()>& stopping)>;
// The hook of the workers of one kind (empty: none).
template <typename Worker> BetweenSteps& testHook() {
    static BetweenSteps hook;
    return hook;
}

// One page that matched.
struct Result {
    qint64 rowid = 0;
    QString konu;
    QString altkonu;
    // A term was found in the topic or subtopic name.
    bool nameHit = false;
    // How many times the terms occur in the page and its names.
    int hits = 0;
};

struct Results {
    // The pages in list order (name hits first, then by topic and subtopic),
    // all of them or the first ones asked for.
    std::vector<Result> pages;
    // The pages and hits in all, counted; -1 while not counted yet.
    qint64 found = -1;
    qint64 hits = 0;
    // The index was still being built: pages not indexed yet are missing.
    bool partial = false;
};

// The book's full-text index: the folded names and page text of every page
// in an FTS4 table of a file of the program's own, under the user's cache
// folder, encrypted with a key derived from the book's key.
//
// Trust: the index is opened only when it was built by this program for
// this book and this user. Its file name and key both mix the book's
// identity (data/changelog.h) with a random secret kept in the user's
// configuration folder, so an index made elsewhere (another profile,
// another machine, someone who sent the book) has another name and a key
// that cannot open it; one that does not open, or fails, is deleted and
// built again. A book without an identity yet (not upgraded, read-only) has
// no index on disk: it is searched by reading its pages.
//
// Freshness: the index remembers the number of the last change of the book's
// change log it has taken in, and catchUp() re-indexes the pages logged after
// it, whoever changed them.
//
// A connection is used by one thread at a time; the building thread and the
// window each have their own, to the same file.
class SearchIndex {
public:
    // Opens the index of the book (making or rebuilding it when needed).
    // Throws platform::Error when the book cannot be read; returns null when
    // the book has no identity, so has no index.
    static std::unique_ptr<SearchIndex> open(const BookAccess& book);
    ~SearchIndex();

    // The folder of the index files (in the user's cache folder) and the
    // file of the user's secret (in the configuration folder).
    static QString folder();
    static QString secretFile();
    QString fileName() const { return m_fileName; }

    // Whether every page has been indexed once.
    bool complete();
    // Indexes up to `pages` more pages of the first build, in one
    // transaction; returns how many it did (0 once complete).
    int buildSome(int pages, const std::atomic<bool>* stop = nullptr);
    // The number of pages indexed by the first build so far, and the book's.
    qint64 builtPages();
    qint64 bookPages();

    // Takes in the changes the book's log holds since the index last looked
    // (the program's own and other programs'). Starts the index afresh when
    // it fell behind what the log keeps. Returns the number of pages redone.
    int catchUp();
    // The number of the last change of the book's log the index has taken
    // in. It is written in the same transaction as the pages' words, so
    // that an index commit lost to a power cut (they are not synced one by
    // one: the index is the book's derived data) is caught up again.
    qint64 caughtUpTo();

    // Every result, counted and in list order.
    Results search(const Query& query);
    // The first `lines` results in list order without counting the rest
    // (found stays -1): what the first screen of the list needs, quick even
    // when every page matches.
    Results firstResults(const Query& query, int lines);

private:
    friend class Counting;
    // The docids of the index's rows that match the expression, ascending;
    // in the names' table alone when asked.
    std::vector<qint64> matchingDocids(const QString& expression, bool namesOnly = false);
    // Goes through the pages of the docids (sorted) in list order and hands
    // each to `take` until it says that it has enough.
    template <typename Take> void inListOrder(const std::vector<qint64>& docids, Take take);
    // The text of the book's page; false when it is gone.
    bool pageTextOf(qint64 rowid, QString& text);

    SearchIndex() = default;
    void createSchema(const QByteArray& identity);
    void indexRow(qint64 rowid);
    void dropPage(qint64 rowid);
    void indexPage(qint64 rowid, const QString& konu, const QString& altkonu,
                   const QByteArray& page);
    void startOver();
    QVariant info(const char* name);
    void setInfo(const char* name, const QVariant& value);

    // A statement of the paths a post takes, prepared once for the
    // connection's life; reset when its user is done with it (one left
    // stepping would keep its read of the file open).
    class Kept {
    public:
        explicit Kept(data::SqliteStatement& statement) : m_statement(statement) {}
        ~Kept();
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
        data::SqliteStatement* operator->() const { return &m_statement; }

    private:
        data::SqliteStatement& m_statement;
    };
    Kept kept(data::SqliteDb& db, const char* sql);

    data::SqliteDb m_book;
    data::SqliteDb m_index;
    QString m_fileName;
    QByteArray m_identity;
    // After the connections: finalized before they close.
    std::vector<std::pair<const char*, std::unique_ptr<data::SqliteStatement>>> m_kept;
};

// Counting every result of a query, a slice at a time, so that the window
// goes on between slices. One statement goes through the matching pages
// from the first slice to the last: the index must not be written on this
// connection meanwhile (a change means counting again) and must outlive
// the counting.
class Counting {
public:
    // Keeps at most `keep` pages, the first ones in list order.
    Counting(SearchIndex& index, const Query& query, size_t keep);
    ~Counting();

    // Counts for about `budgetMs`; true once every page has been counted.
    bool step(int budgetMs);
    bool done() const { return m_done; }
    // The counts so far (final once done) and, once done, the pages kept.
    const Results& results() const { return m_results; }
    qint64 pagesSoFar() const { return m_pages; }

private:
    void trim();
    void take(Result result);
    void stepCounting(const QElapsedTimer& clock, int budgetMs);
    void stepReading(const QElapsedTimer& clock, int budgetMs);

    SearchIndex& m_index;
    Query m_query;
    QString m_expression;
    size_t m_keep;
    // Counting from the index: one statement goes on from slice to slice.
    std::unique_ptr<data::SqliteStatement> m_rows;
    // Reading the pages: the candidates' docids, and the next to read.
    std::vector<qint64> m_candidates;
    bool m_candidatesTaken = false;
    size_t m_next = 0;
    qint64 m_pages = 0;
    bool m_done = false;
    Results m_results;
};

// Searches the book by reading every page (the index's fallback, and the
// measure of what the index saves).
Results scanBook(data::SqliteDb& book, const Query& query);

// The text of a result line: the page text around the first hit, HTML
// escaped, the hits in bold; at most about `width` characters.
QString snippet(const QString& pageText, const Query& query, int width = 90);

} // namespace search
