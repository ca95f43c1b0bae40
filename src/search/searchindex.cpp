#include "search/searchindex.h"

#include "data/changelog.h"
#include "platform/error.h"
#include "platform/wipe.h"
#include "search/fold.h"
#include "search/pagetext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>
#include <limits>

#include <sqlcipher/sqlite3.h>

namespace search {

namespace {

// The index file's own layout; another number is built afresh. 2: the
// names have a full-text table of their own.
constexpr int indexFormat = 2;
constexpr int secretBytes = 32;

// The user's secret that every index key and name mixes in: made once, kept
// readable by its owner only.
QByteArray userSecret() {
    const QString path = SearchIndex::secretFile();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray secret = file.readAll();
        if (secret.size() == secretBytes)
            return secret;
        file.close();
        QFile::remove(path);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray secret(secretBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(secret.data()),
                                         reinterpret_cast<quint32*>(secret.data() + secretBytes));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw platform::Error(
            QStringLiteral("Arama dizininin anahtarı yazılamadı (%1).").arg(out.errorString()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(secret) != secretBytes || !out.flush())
        throw platform::Error(
            QStringLiteral("Arama dizininin anahtarı yazılamadı (%1).").arg(out.errorString()));
    return secret;
}

void removeIndexFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The engine's temporary tables and sorts stay in memory, never in a file.
void settle(data::SqliteDb& db) {
    sqlite3_busy_timeout(db.handle(), 10000);
    db.exec("PRAGMA temp_store = MEMORY");
}

QString folded(const QString& text) {
    return foldForSearch(text, true);
}

// The sum of the hits in the columns of matchinfo(..., 'x') for each term,
// and whether a name column (0 and 1 of 3) had one.
void countHits(QByteArrayView info, int terms, Result& result) {
    const auto* x = reinterpret_cast<const quint32*>(info.data());
    const qsizetype n = info.size() / qsizetype(sizeof(quint32));
    constexpr int columns = 3;
    for (int p = 0; p < terms; ++p)
        for (int c = 0; c < columns; ++c) {
            const qsizetype at = 3 * (qsizetype(p) * columns + c);
            if (at >= n)
                return;
            result.hits += int(x[at]);
            if (c < 2 && x[at] > 0)
                result.nameHit = true;
        }
}

// Names compared by code point, as the engine compares their UTF-8 bytes
// (a surrogate pair sorts after every other UTF-16 unit), so that the list
// has one order whether the engine or this program sorted it.
int compareNames(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        const auto weight = [](char16_t u) {
            return QChar::isSurrogate(u) ? int(u) + 0x10000 : int(u);
        };
        return weight(x) < weight(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The list's order: name hits first, then by topic, subtopic and record.
bool listLess(const Result& a, const Result& b) {
    if (a.nameHit != b.nameHit)
        return a.nameHit;
    if (const int c = compareNames(a.konu, b.konu); c != 0)
        return c < 0;
    if (const int c = compareNames(a.altkonu, b.altkonu); c != 0)
        return c < 0;
    return a.rowid < b.rowid;
}

// Sets of docids at most this big are looked up and sorted; bigger ones are
// found by walking the pages in name order until the screen is full.
constexpr size_t lookedUpDocids = 2000;

// The query's terms as the index holds them (the plain-letter fold), each a
// quoted phrase.
QStringList indexPhrases(const Query& query) {
    QStringList phrases;
    for (const Term& term : query.terms()) {
        QString phrase = QLatin1Char('"') + foldForSearch(term.words.join(QLatin1Char(' ')), true);
        if (term.prefix)
            phrase += QLatin1Char('*');
        phrases << phrase + QLatin1Char('"');
    }
    return phrases;
}

// A page's bytes, whether the column holds them as a blob or as text.
QByteArray pageBytes(const QVariant& value) {
    return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
}

// Whether the page matches under a query with Turkish letters told apart,
// its names and text read again (the index holds the plain-letter fold).
bool matchesStrictly(const Query& query, const QString& konu, const QString& altkonu,
                     const QString& text, Result& result) {
    const QString names = foldForSearch(konu + QLatin1Char(' ') + altkonu, false);
    const QString body = foldForSearch(text, false);
    const QString all = names + QLatin1Char(' ') + body;
    if (!query.matches(all))
        return false;
    result.nameHit = !query.hits(names).empty();
    result.hits = int(query.hits(all).size());
    return true;
}

// The pages in list order without sorting them: the first screen of results
// walks it when very many pages match. Indexes made before it get it when
// next opened.
void nameOrder(data::SqliteDb& index) {
    index.exec("CREATE INDEX IF NOT EXISTS sayfa_ad ON sayfa (konu, altkonu, kayit)");
}

void openBook(data::SqliteDb& db, const BookAccess& book) {
    const int rc = db.open(book.fileName);
    if (rc != SQLITE_OK)
        throw platform::Error(data::describeEngineError(rc, QString::fromUtf8(sqlite3_errstr(rc))));
    db.keyWith(book.key, book.password);
    sqlite3_busy_timeout(db.handle(), 10000);
    db.exec("PRAGMA temp_store = MEMORY");
}

} // namespace

QString SearchIndex::folder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("arama"));
}

QString SearchIndex::secretFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("arama.anahtar"));
}

SearchIndex::~SearchIndex() = default;

void HeldAccess::forget() {
    platform::wipe(book.password);
    book.key.clear();
}

std::unique_ptr<SearchIndex> HeldAccess::openIndex() {
    std::unique_ptr<SearchIndex> index = SearchIndex::open(book);
    forget();
    return index;
}

std::unique_ptr<SearchIndex> SearchIndex::open(const BookAccess& book) {
    std::unique_ptr<SearchIndex> index(new SearchIndex);
    openBook(index->m_book, book);
    const QByteArray identity = data::changelog::identity(index->m_book);
    if (identity.isEmpty())
        return nullptr;
    data::BookKey bookKey = book.key.isEmpty() ? index->m_book.derivedKey() : book.key;
    if (bookKey.isEmpty())
        bookKey = data::BookKey::forFile(book.fileName, book.password);
    if (bookKey.isEmpty())
        return nullptr;
    QByteArray secret = userSecret();
    const QByteArray name =
        QMessageAuthenticationCode::hash(identity, secret, QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    const data::BookKey key = bookKey.derived("arama dizini\n" + secret + identity);
    platform::wipe(secret);
    if (key.isEmpty())
        return nullptr;
    QDir().mkpath(folder());
    index->m_fileName =
        QDir(folder()).filePath(QString::fromLatin1(name) + QStringLiteral(".dizin"));
    index->m_identity = identity;

    // A file that does not open with this key, or is not this book's index in
    // this format, was not made here: it goes, and a new one is made.
    for (int attempt = 0;; ++attempt) {
        try {
            const int rc = index->m_index.create(index->m_fileName);
            if (rc != SQLITE_OK)
                throw platform::Error(
                    data::describeEngineError(rc, QString::fromUtf8(sqlite3_errstr(rc))));
            index->m_index.keyWith(key, {});
            settle(index->m_index);
            // Reads the first page: a key that does not fit fails here.
            // A commit is not synced: a power cut can take the last commits,
            // each whole, never damage the file; the log's number saved with
            // each one then brings the lost pages back at the next catchUp.
            index->m_index.exec("PRAGMA journal_mode = WAL");
            index->m_index.exec("PRAGMA synchronous = NORMAL");
            // The building thread and the window may open a new index at
            // once: the one that takes the write lock first makes its tables.
            index->createSchema(identity);
            if (index->info("kimlik").toByteArray() != identity ||
                index->info("bicim").toLongLong() != indexFormat)
                throw platform::Error(QStringLiteral("Arama dizini bu kitabın değil."));
            return index;
        } catch (const platform::Error&) {
            // An index in use by the other connection is left alone.
            const int code = index->m_index.lastErrorCode() & 0xff;
            index->m_kept.clear();
            index->m_index.close();
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED || attempt > 0)
                throw;
            removeIndexFiles(index->m_fileName);
        }
    }
}

void SearchIndex::createSchema(const QByteArray& identity) {
    // An index made already is only read here: no write lock to wait for
    // while the first build holds it.
    {
        data::SqliteStatement made(
            m_index, "SELECT count(*) FROM sqlite_master WHERE name IN ('bilgi', 'sayfa_ad')");
        if (made.step() && made.columnInt64(0) == 2)
            return;
    }
    data::inTransaction(m_index, "BEGIN IMMEDIATE", [&] {
        {
            data::SqliteStatement tables(m_index,
                                         "SELECT 1 FROM sqlite_master WHERE name = 'bilgi'");
            if (tables.step()) {
                tables.reset();
                nameOrder(m_index);
                return;
            }
        }
        m_index.exec("CREATE TABLE bilgi (ad TEXT PRIMARY KEY, deger)");
        // One row for each page indexed; a page's new text gets a new docid,
        // its old postings stay behind unreachable until the index is built
        // afresh (the engine cannot take words out of a table that keeps no
        // text).
        m_index.exec("CREATE TABLE sayfa (docid INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "kayit INTEGER NOT NULL UNIQUE, konu TEXT, altkonu TEXT)");
        nameOrder(m_index);
        m_index.exec("CREATE VIRTUAL TABLE metin USING fts4(konu, altkonu, yazi, content=\"\", "
                     "matchinfo=fts3)");
        // The names again, on their own: which pages have a word in a name is
        // read from their short lists, not from the lists of the whole text.
        m_index.exec(
            "CREATE VIRTUAL TABLE adlar USING fts4(konu, altkonu, content=\"\", matchinfo=fts3)");
        setInfo("kimlik", identity);
        setInfo("bicim", indexFormat);
        setInfo("kurulan", 0);
        setInfo("tamam", 0);
        setInfo("olu", 0);
        // Whatever changes after this number the log brings; the first build
        // reads the pages as they are from here on.
        setInfo("sira", data::changelog::lastChange(m_book));
    });
}

SearchIndex::Kept::~Kept() {
    m_statement.reset();
}

SearchIndex::Kept SearchIndex::kept(data::SqliteDb& db, const char* sql) {
    for (const auto& [text, statement] : m_kept)
        if (text == sql && &statement->db() == &db)
            return Kept(*statement);
    m_kept.emplace_back(sql, std::make_unique<data::SqliteStatement>(db, sql));
    return Kept(*m_kept.back().second);
}

QVariant SearchIndex::info(const char* name) {
    Kept query = kept(m_index, "SELECT deger FROM bilgi WHERE ad = ?1");
    query->bind(1, QString::fromLatin1(name));
    return query->step() ? query->columnValue(0) : QVariant();
}

void SearchIndex::setInfo(const char* name, const QVariant& value) {
    Kept query = kept(m_index, "INSERT OR REPLACE INTO bilgi (ad, deger) VALUES (?1, ?2)");
    query->bind(1, QString::fromLatin1(name));
    query->bind(2, value);
    query->step();
}

qint64 SearchIndex::caughtUpTo() {
    return info("sira").toLongLong();
}

bool SearchIndex::complete() {
    return info("tamam").toLongLong() != 0;
}

qint64 SearchIndex::builtPages() {
    const qint64 upTo = info("kurulan").toLongLong();
    data::SqliteStatement query(m_book, "SELECT count(*) FROM Sarmalkent WHERE rowid <= ?1");
    query.bind(1, upTo);
    return query.step() ? query.columnInt64(0) : 0;
}

qint64 SearchIndex::bookPages() {
    data::SqliteStatement query(m_book, "SELECT count(*) FROM Sarmalkent");
    return query.step() ? query.columnInt64(0) : 0;
}

void SearchIndex::indexPage(qint64 rowid, const QString& konu, const QString& altkonu,
                            const QByteArray& page) {
    dropPage(rowid);
    qint64 docid = 0;
    {
        Kept add = kept(m_index, "INSERT INTO sayfa (kayit, konu, altkonu) VALUES (?1, ?2, ?3)");
        add->bind(1, rowid);
        add->bind(2, konu);
        add->bind(3, altkonu);
        add->step();
        docid = m_index.lastInsertRowId();
    }
    const QString konuWords = folded(konu);
    const QString altkonuWords = folded(altkonu);
    {
        Kept words =
            kept(m_index, "INSERT INTO metin (docid, konu, altkonu, yazi) VALUES (?1, ?2, ?3, ?4)");
        words->bind(1, docid);
        words->bind(2, konuWords);
        words->bind(3, altkonuWords);
        words->bind(4, folded(pageText(page)));
        words->step();
    }
    Kept names = kept(m_index, "INSERT INTO adlar (docid, konu, altkonu) VALUES (?1, ?2, ?3)");
    names->bind(1, docid);
    names->bind(2, konuWords);
    names->bind(3, altkonuWords);
    names->step();
}

// The page's row goes; its words stay behind, unreachable.
void SearchIndex::dropPage(qint64 rowid) {
    Kept drop = kept(m_index, "DELETE FROM sayfa WHERE kayit = ?1");
    drop->bind(1, rowid);
    drop->step();
    if (m_index.changes() > 0)
        setInfo("olu", info("olu").toLongLong() + 1);
}

void SearchIndex::indexRow(qint64 rowid) {
    QString konu;
    QString altkonu;
    QByteArray page;
    {
        Kept row = kept(m_book, "SELECT Konu, Altkonu, Aciklama FROM Sarmalkent WHERE rowid = ?1");
        row->bind(1, rowid);
        if (!row->step()) {
            dropPage(rowid);
            return;
        }
        konu = row->columnText(0);
        altkonu = row->columnText(1);
        page = pageBytes(row->columnValue(2));
    }
    indexPage(rowid, konu, altkonu, page);
}

int SearchIndex::buildSome(int pages, const std::atomic<bool>* stop) {
    if (complete())
        return 0;
    int done = 0;
    data::inTransaction(m_index, "BEGIN IMMEDIATE", [&] {
        qint64 upTo = info("kurulan").toLongLong();
        {
            data::SqliteStatement rows(m_book,
                                       "SELECT rowid, Konu, Altkonu, Aciklama FROM "
                                       "Sarmalkent WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
            rows.bind(1, upTo);
            rows.bind(2, qint64(pages));
            while (rows.step()) {
                const qint64 rowid = rows.columnInt64(0);
                const QVariant page = rows.columnValue(3);
                indexPage(rowid, rows.columnText(1), rows.columnText(2), pageBytes(page));
                upTo = rowid;
                ++done;
                if (stop && stop->load(std::memory_order_relaxed))
                    break;
            }
        }
        setInfo("kurulan", upTo);
        if (done < pages && !(stop && stop->load()))
            setInfo("tamam", 1);
    });
    return done;
}

void SearchIndex::startOver() {
    data::inTransaction(m_index, "BEGIN IMMEDIATE", [&] {
        m_index.exec("DELETE FROM sayfa");
        m_index.exec("DELETE FROM metin");
        m_index.exec("DELETE FROM adlar");
        setInfo("kurulan", 0);
        setInfo("tamam", 0);
        setInfo("olu", 0);
        setInfo("sira", data::changelog::lastChange(m_book));
    });
}

int SearchIndex::catchUp() {
    const qint64 seen = info("sira").toLongLong();
    // The log is read in one transaction of the book's: after another
    // connection's write the engine reads the book's pages again once, not
    // for each query.
    qint64 first = 0;
    qint64 last = 0;
    std::vector<data::changelog::Change> changes;
    data::inTransaction(m_book, "BEGIN", [&] {
        last = data::changelog::lastChange(m_book);
        if (last != seen) {
            first = data::changelog::firstChange(m_book);
            changes = data::changelog::changesAfter(m_book, seen);
        }
    });
    if (last == seen)
        return 0;
    // The log went back (the book was replaced by an older copy) or forgot
    // changes the index has not seen: only a new build is sure.
    if (last < seen || (first > seen + 1)) {
        startOver();
        return 0;
    }
    std::vector<qint64> rowids;
    rowids.reserve(changes.size());
    for (const auto& change : changes)
        rowids.push_back(change.rowid);
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    data::inTransaction(m_index, "BEGIN IMMEDIATE", [&] {
        for (const qint64 rowid : rowids)
            indexRow(rowid);
        setInfo("sira", changes.empty() ? last : changes.back().number);
    });
    // Many pages written again leave many words behind: build afresh once
    // the unreachable postings outnumber the pages.
    const qint64 dead = info("olu").toLongLong();
    if (dead > 1000 && dead > bookPages())
        startOver();
    return int(rowids.size());
}

std::vector<qint64> SearchIndex::matchingDocids(const QString& expression, bool namesOnly) {
    std::vector<qint64> docids;
    data::SqliteStatement rows(m_index, namesOnly ? "SELECT docid FROM adlar WHERE adlar MATCH ?1"
                                                  : "SELECT docid FROM metin WHERE metin MATCH ?1");
    rows.bind(1, expression);
    while (rows.step())
        docids.push_back(rows.columnInt64(0));
    // The engine gives them in docid order; sorted all the same, as the
    // lookups below rely on it.
    if (!std::is_sorted(docids.begin(), docids.end()))
        std::sort(docids.begin(), docids.end());
    return docids;
}

bool SearchIndex::pageTextOf(qint64 rowid, QString& text) {
    data::SqliteStatement page(m_book, "SELECT Aciklama FROM Sarmalkent WHERE rowid = ?1");
    page.bind(1, rowid);
    if (!page.step())
        return false;
    text = pageText(pageBytes(page.columnValue(0)));
    return true;
}

template <typename Take>
void SearchIndex::inListOrder(const std::vector<qint64>& docids, Take take) {
    if (docids.size() <= lookedUpDocids) {
        std::vector<Result> rows;
        data::SqliteStatement one(m_index,
                                  "SELECT kayit, konu, altkonu FROM sayfa WHERE docid = ?1");
        for (const qint64 docid : docids) {
            one.reset();
            one.bind(1, docid);
            if (!one.step())
                continue; // words of a page written since, or deleted
            Result row;
            row.rowid = one.columnInt64(0);
            row.konu = one.columnText(1);
            row.altkonu = one.columnText(2);
            rows.push_back(std::move(row));
        }
        std::sort(rows.begin(), rows.end(), listLess);
        for (Result& row : rows)
            if (take(std::move(row)))
                return;
        return;
    }
    // Many pages: those listed first are among the first in name order.
    data::SqliteStatement walk(
        m_index, "SELECT docid, kayit, konu, altkonu FROM sayfa ORDER BY konu, altkonu, kayit");
    while (walk.step()) {
        if (!std::binary_search(docids.begin(), docids.end(), walk.columnInt64(0)))
            continue;
        Result row;
        row.rowid = walk.columnInt64(1);
        row.konu = walk.columnText(2);
        row.altkonu = walk.columnText(3);
        if (take(std::move(row)))
            return;
    }
}

Results SearchIndex::firstResults(const Query& query, int lines) {
    Results results;
    if (query.isEmpty() || lines <= 0)
        return results;
    results.partial = !complete();
    const QStringList phrases = indexPhrases(query);
    const std::vector<qint64> all = matchingDocids(phrases.join(QLatin1Char(' ')));
    if (all.empty()) {
        results.found = 0;
        return results;
    }
    // Pages with a term in a name: each term's words in the names' own
    // table (short lists even when a word is on every page's text), then
    // checked against the names themselves below.
    std::vector<qint64> names;
    for (const Term& term : query.terms()) {
        QStringList words;
        for (qsizetype w = 0; w < term.words.size(); ++w)
            words << foldForSearch(term.words.at(w), true) +
                         (term.prefix && w == term.words.size() - 1 ? QStringLiteral("*")
                                                                    : QString());
        const std::vector<qint64> found = matchingDocids(words.join(QLatin1Char(' ')), true);
        names.insert(names.end(), found.begin(), found.end());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<qint64> named;
    std::set_intersection(names.begin(), names.end(), all.begin(), all.end(),
                          std::back_inserter(named));

    // With Turkish letters told apart, each candidate is read and checked
    // again, only as many as the screen needs.
    const bool strict = !query.plainLetters();
    std::vector<qint64> listed;
    const auto full = [&] { return results.pages.size() >= size_t(lines); };
    inListOrder(named, [&](Result row) {
        if (strict) {
            QString text;
            if (!pageTextOf(row.rowid, text) ||
                !matchesStrictly(query, row.konu, row.altkonu, text, row) || !row.nameHit)
                return false;
        } else if (query.hits(folded(row.konu)).empty() &&
                   query.hits(folded(row.altkonu)).empty()) {
            return false; // the words are in a name, but not as the term has them
        }
        row.nameHit = true;
        listed.push_back(row.rowid);
        results.pages.push_back(std::move(row));
        return full();
    });
    if (full())
        return results;
    std::sort(listed.begin(), listed.end());
    inListOrder(all, [&](Result row) {
        if (std::binary_search(listed.begin(), listed.end(), row.rowid))
            return false;
        if (strict) {
            QString text;
            if (!pageTextOf(row.rowid, text) ||
                !matchesStrictly(query, row.konu, row.altkonu, text, row))
                return false;
            // A name hit with the letters told apart was listed above.
            if (row.nameHit)
                return false;
        }
        results.pages.push_back(std::move(row));
        return full();
    });
    return results;
}

Results SearchIndex::search(const Query& query) {
    Counting counting(*this, query, std::numeric_limits<size_t>::max());
    while (!counting.step(1000)) {
    }
    return counting.results();
}

Counting::Counting(SearchIndex& index, const Query& query, size_t keep)
    : m_index(index), m_query(query), m_keep(keep) {
    m_expression = indexPhrases(query).join(QLatin1Char(' '));
    if (query.isEmpty()) {
        m_done = true;
        m_results.found = 0;
        return;
    }
    m_results.partial = !index.complete();
}

void Counting::trim() {
    if (m_results.pages.size() <= m_keep)
        return;
    std::nth_element(m_results.pages.begin(), m_results.pages.begin() + qsizetype(m_keep),
                     m_results.pages.end(), listLess);
    m_results.pages.resize(m_keep);
}

Counting::~Counting() = default;

bool Counting::step(int budgetMs) {
    if (m_done)
        return true;
    QElapsedTimer clock;
    clock.start();
    if (!m_query.plainLetters())
        stepReading(clock, budgetMs);
    else
        stepCounting(clock, budgetMs);
    if (m_done) {
        m_rows.reset();
        trim();
        std::sort(m_results.pages.begin(), m_results.pages.end(), listLess);
        m_results.found = m_pages;
    }
    return m_done;
}

void Counting::take(Result result) {
    ++m_pages;
    m_results.hits += result.hits;
    m_results.pages.push_back(std::move(result));
    if (m_results.pages.size() / 3 > m_keep)
        trim();
}

// The hits of each page, from the index alone.
void Counting::stepCounting(const QElapsedTimer& clock, int budgetMs) {
    if (!m_rows) {
        // The full-text table leads (each of its rows looks its page up).
        m_rows = std::make_unique<data::SqliteStatement>(
            m_index.m_index, "SELECT s.kayit, s.konu, s.altkonu, matchinfo(metin, 'x') FROM metin "
                             "CROSS JOIN sayfa s ON s.docid = metin.docid WHERE metin MATCH ?1");
        m_rows->bind(1, m_expression);
    }
    const int terms = int(m_query.terms().size());
    for (int row = 0;; ++row) {
        // The clock is read every few rows: rows are quick.
        if (row % 64 == 63 && clock.elapsed() >= budgetMs)
            return;
        if (!m_rows->step()) {
            m_done = true;
            return;
        }
        Result result;
        result.rowid = m_rows->columnInt64(0);
        result.konu = m_rows->columnText(1);
        result.altkonu = m_rows->columnText(2);
        countHits(m_rows->columnValue(3).toByteArray(), terms, result);
        take(std::move(result));
    }
}

// The index holds the plain-letter fold: a query that tells Turkish letters
// apart has each page found read and checked again. The candidates are
// taken first, in one short read, so that the long reading of the pages
// holds no read of the index open (which would keep its log from being
// emptied).
void Counting::stepReading(const QElapsedTimer& clock, int budgetMs) {
    if (!m_candidatesTaken) {
        m_candidates = m_index.matchingDocids(m_expression);
        m_candidatesTaken = true;
    }
    while (m_next < m_candidates.size()) {
        if (clock.elapsed() >= budgetMs)
            return;
        const qint64 docid = m_candidates[m_next++];
        Result result;
        {
            SearchIndex::Kept page = m_index.kept(
                m_index.m_index, "SELECT kayit, konu, altkonu FROM sayfa WHERE docid = ?1");
            page->bind(1, docid);
            if (!page->step())
                continue; // words of a page written since, or deleted
            result.rowid = page->columnInt64(0);
            result.konu = page->columnText(1);
            result.altkonu = page->columnText(2);
        }
        QString text;
        if (!m_index.pageTextOf(result.rowid, text) ||
            !matchesStrictly(m_query, result.konu, result.altkonu, text, result))
            continue;
        take(std::move(result));
    }
    m_candidates = {};
    m_done = true;
}

Results scanBook(data::SqliteDb& book, const Query& query) {
    Results results;
    if (query.isEmpty())
        return results;
    data::SqliteStatement rows(book, "SELECT rowid, Konu, Altkonu, Aciklama FROM Sarmalkent");
    while (rows.step()) {
        Result result;
        result.rowid = rows.columnInt64(0);
        result.konu = rows.columnText(1);
        result.altkonu = rows.columnText(2);
        const QVariant bytes = rows.columnValue(3);
        const QString text = pageText(pageBytes(bytes));
        const bool plain = query.plainLetters();
        const QString names = foldForSearch(result.konu + QLatin1Char(' ') + result.altkonu, plain);
        const QString all = names + QLatin1Char(' ') + foldForSearch(text, plain);
        if (!query.matches(all))
            continue;
        result.nameHit = !query.hits(names).empty();
        result.hits = int(query.hits(all).size());
        results.hits += result.hits;
        results.pages.push_back(std::move(result));
    }
    std::sort(results.pages.begin(), results.pages.end(), listLess);
    results.found = qint64(results.pages.size());
    return results;
}

QString snippet(const QString& pageText, const Query& query, int width) {
    QString text = pageText;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString foldedText = foldForSearch(text, query.plainLetters());
    const std::vector<Query::Hit> hits = query.hits(foldedText);
    qsizetype from = 0;
    if (!hits.empty())
        from = std::max<qsizetype>(0, hits.front().start - width / 3);
    // Starts at a word's beginning.
    while (from > 0 && !text.at(from - 1).isSpace() && hits.front().start - from < width / 2)
        --from;
    const qsizetype to = std::min<qsizetype>(text.size(), from + width);
    QString html;
    if (from > 0)
        html += QStringLiteral("…");
    qsizetype at = from;
    for (const Query::Hit& hit : hits) {
        if (hit.start < from)
            continue;
        if (hit.start >= to)
            break;
        html += text.mid(at, hit.start - at).toHtmlEscaped();
        const qsizetype end = std::min(to, hit.start + hit.length);
        html += QStringLiteral("<b>") + text.mid(hit.start, end - hit.start).toHtmlEscaped() +
                QStringLiteral("</b>");
        at = end;
    }
    html += text.mid(at, to - at).toHtmlEscaped();
    if (to < text.size())
        html += QStringLiteral("…");
    return html;
}

} // namespace search
