// The book's search on a big book, side by side in one run: the first build
// of the index (time, memory beside the program's own), its size beside the
// page text it holds, queries to the first screen of results right after
// opening and warm, a post with and without the index, and a plain reading
// of every page (what a search costs without an index).
//
// Usage: bench_search [pages] [folder] [--reuse] [--posts]   (100,000 pages
// of 4 KB by default; the book is made in the folder, or in a temporary one,
// when missing). The index is kept beside the book; --reuse takes the one
// kept there and skips the first build and the plain reading; --posts
// measures the posts alone.
#include "bigbook.h"
#include "data/booktable.h"
#include "data/sqlite.h"
#include "search/pagetext.h"
#include "search/query.h"
#include "search/searchindex.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include <sqlcipher/sqlite3.h>

namespace {

// Resident memory now and at its peak since the last reset, in MB.
double statusMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

search::BookAccess access(const QString& file) {
    return {file, bench::bigBookPassword().toUtf8(), {}};
}

// A query and the snippets of its first screen (20 lines), as the panel
// shows them before the counts.
double firstScreen(search::SearchIndex& index, data::SqliteDb& book, const QString& text,
                   size_t* pages = nullptr, bool plainLetters = true) {
    QElapsedTimer t;
    t.start();
    const search::Query query(text, plainLetters);
    index.catchUp();
    const search::Results results = index.firstResults(query, 20);
    data::SqliteStatement page(book, "SELECT Aciklama FROM Sarmalkent WHERE rowid = ?1");
    for (size_t i = 0; i < std::min<size_t>(20, results.pages.size()); ++i) {
        page.reset();
        page.bind(1, results.pages[i].rowid);
        if (page.step())
            search::snippet(search::pageText(page.columnValue(0).toByteArray()), query);
    }
    if (pages)
        *pages = results.pages.size();
    return ms(t);
}

// The counts that follow the first screen: all the pages and hits, the
// first 1,000 pages kept for the list, in the panel's slices.
double counts(search::SearchIndex& index, const QString& text, qint64* pages,
              bool plainLetters = true) {
    QElapsedTimer t;
    t.start();
    search::Counting counting(index, search::Query(text, plainLetters), 1000);
    while (!counting.step(15)) {
    }
    *pages = counting.results().found;
    return ms(t);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Each figure shows as soon as it is measured.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int pages = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    bool reuse = false;
    bool postsOnly = false;
    for (int i = 3; i < argc; ++i) {
        reuse = reuse || qstrcmp(argv[i], "--reuse") == 0;
        postsOnly = postsOnly || qstrcmp(argv[i], "--posts") == 0;
    }
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("config"))));
    const QString file = QDir(folder).filePath(QStringLiteral("Data.mdb"));
    if (!QFileInfo::exists(file)) {
        std::printf("making a book of %d pages of 4 KB in %s\n", pages, qPrintable(folder));
        bench::BookPlan plan;
        plan.pages = pages;
        plan.pageBytes = 4096;
        bench::makeBook(folder, plan);
    }

    // The program's memory with the book open, without the index.
    data::BookTable table;
    table.setFileName(file);
    table.setPassword(bench::bigBookPassword());
    table.open();
    const double programMB = statusMB("VmRSS:");

    // The first build, on this thread alone, from nothing (unless the kept
    // index is reused).
    if (!reuse)
        QDir(search::SearchIndex::folder()).removeRecursively();
    resetPeak();
    QElapsedTimer t;
    t.start();
    QString indexFile;
    {
        auto index = search::SearchIndex::open(access(file));
        if (!index) {
            std::printf("the book has no identity for an index\n");
            return 1;
        }
        indexFile = index->fileName();
        while (index->buildSome(100) > 0) {
        }
    }
    const double buildMs = ms(t);
    const double buildPeakMB = statusMB("VmHWM:");

    // The plain reading of every page, which also measures the page text.
    data::SqliteDb book;
    book.open(file);
    book.key(bench::bigBookPassword().toUtf8());
    qint64 textBytes = 0;
    double textMs = 0;
    double scanMs = 0;
    search::Results scanned;
    if (!reuse) {
        t.start();
        data::SqliteStatement rows(book, "SELECT Konu, Altkonu, Aciklama FROM Sarmalkent");
        while (rows.step())
            textBytes += (rows.columnText(0) + rows.columnText(1) +
                          search::pageText(rows.columnValue(2).toByteArray()))
                             .toUtf8()
                             .size();
        textMs = ms(t);
        t.start();
        scanned = search::scanBook(book, search::Query(QStringLiteral("12345"), true));
        scanMs = ms(t);
    }

    qint64 indexBytes = 0;
    for (const char* suffix : {"", "-wal"})
        indexBytes += QFileInfo(indexFile + QLatin1String(suffix)).size();

    // Queries: right after opening the index, then warm.
    size_t coldPages = 0;
    double coldMs = 0;
    if (!postsOnly) {
        t.start();
        auto index = search::SearchIndex::open(access(file));
        coldMs = ms(t) + firstScreen(*index, book, QStringLiteral("12345"), &coldPages);
    }
    // The same with a word on every page, on a connection of its own.
    size_t coldCommonPages = 0;
    double coldCommonMs = 0;
    if (!postsOnly) {
        t.start();
        auto index = search::SearchIndex::open(access(file));
        coldCommonMs =
            ms(t) + firstScreen(*index, book, QStringLiteral("pencere"), &coldCommonPages);
    }
    auto index = search::SearchIndex::open(access(file));
    struct Case {
        const char* name;
        QString query;
    };
    const Case cases[] = {
        {"one rare word (one page)", QStringLiteral("12345")},
        {"one word on every page", QStringLiteral("kitap")},
        {"prefix", QStringLiteral("pencer*")},
        {"three words", QStringLiteral("kitap arama pencere")},
        {"phrase", QStringLiteral("\"sayfa 12345\"")},
    };
    std::printf("\n%d pages\n", table.recordCount());
    if (!reuse) {
        std::printf("page text %.1f MB\n", textBytes / 1048576.0);
        std::printf(
            "plain reading of every page: %.0f ms (decoding only: %.0f ms), %zu pages found\n",
            scanMs, textMs, scanned.pages.size());
        std::printf("first build: %.1f s; memory %.0f MB with the book open, %.0f MB at the "
                    "build's peak (%.2fx)\n",
                    buildMs / 1000, programMB, buildPeakMB, buildPeakMB / programMB);
        std::printf("index on disk: %.1f MB (%.2fx the page text)\n", indexBytes / 1048576.0,
                    double(indexBytes) / double(textBytes));
    } else {
        std::printf("index on disk: %.1f MB\n", indexBytes / 1048576.0);
    }
    if (!postsOnly) {
        std::printf("one-word query to the first screen right after opening: %.1f ms (%zu pages)\n",
                    coldMs, coldPages);
        std::printf("the same, a word on every page: %.1f ms (%zu lines)\n", coldCommonMs,
                    coldCommonPages);
    }
    for (const Case& c :
         postsOnly ? std::vector<Case>() : std::vector<Case>(std::begin(cases), std::end(cases))) {
        std::vector<double> times;
        size_t found = 0;
        for (int i = 0; i < 7; ++i)
            times.push_back(firstScreen(*index, book, c.query, &found));
        qint64 all = 0;
        const double countMs = counts(*index, c.query, &all);
        std::printf("warm, %-26s %8.1f ms (%zu pages); the counts follow in %.0f ms (%lld pages)\n",
                    c.name, median(times), found, countMs, static_cast<long long>(all));
    }
    // With Turkish letters told apart each candidate page is read again.
    for (const Case& c : postsOnly ? std::vector<Case>() : std::vector<Case>{cases[1], cases[3]}) {
        std::vector<double> times;
        size_t found = 0;
        for (int i = 0; i < 7; ++i)
            times.push_back(firstScreen(*index, book, c.query, &found, false));
        qint64 all = 0;
        const double countMs = counts(*index, c.query, &all, false);
        std::printf("letters told apart, %-15s %8.1f ms (%zu pages); the counts follow in %.0f ms "
                    "(%lld pages)\n",
                    c.name, median(times), found, countMs, static_cast<long long>(all));
    }

    // A post of a 4 KB page, without and with the index taking it in.
    const QByteArray page = [&] {
        data::SqliteStatement one(book, "SELECT Aciklama FROM Sarmalkent WHERE rowid = 10");
        one.step();
        return one.columnValue(0).toByteArray();
    }();
    // The i-th page of the run put in edit, its text changed by `tag`.
    const auto editPage = [&](int i, const QByteArray& tag) {
        table.gotoBookmark(10 + i);
        table.edit();
        table.setFieldValue(QStringLiteral("Aciklama"), QByteArray(page).replace("Sayfa", tag));
    };
    std::vector<double> plain, indexed, update;
    for (int i = 0; i < 41; ++i) {
        for (const bool withIndex : {false, true}) {
            editPage(i, "Sayfa " + QByteArray::number(i));
            t.start();
            table.post();
            if (withIndex) {
                QElapsedTimer u;
                u.start();
                index->catchUp();
                update.push_back(ms(u));
            }
            (withIndex ? indexed : plain).push_back(ms(t));
        }
    }
    std::printf("post of a 4 KB page: %.1f ms without the index, %.1f ms with it (%.2fx); the "
                "index's update alone %.2f ms\n",
                median(plain), median(indexed), median(indexed) / median(plain), median(update));

    // As the window does it: the post's step starts the index's update on a
    // worker and returns, and the window goes on. A writer stores a page now
    // and then, not many times a millisecond, so each post here comes 20 ms
    // after the one before (the posts without the index too, for a fair
    // pair); a post that still finds the last update running waits for it,
    // and that wait is counted. Back to back, with no pause, the figure is
    // the update's own throughput instead.
    for (const int pauseMs : {20, 0}) {
        std::vector<double> alone, beside;
        std::future<void> pending;
        for (int i = 0; i < 41; ++i) {
            for (const bool withIndex : {false, true}) {
                editPage(i, "Sayfa p" + QByteArray::number(pauseMs * 100 + i));
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                t.start();
                table.post();
                if (withIndex) {
                    if (pending.valid())
                        pending.get();
                    pending = std::async(std::launch::async, [&index] { index->catchUp(); });
                }
                (withIndex ? beside : alone).push_back(ms(t));
            }
        }
        pending.get();
        std::printf("post with the index's update on a worker, posts %d ms apart: %.1f ms without "
                    "the index, %.1f ms with it (%.2fx)\n",
                    pauseMs, median(alone), median(beside), median(beside) / median(alone));
    }
    return 0;
}
