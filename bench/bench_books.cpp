// Big books, side by side with plain Qt, in one run. Prints markdown tables
// of medians:
//
// - start to interactive (window shown, tree filled, first page shown) and
//   peak memory, each beside a bare Qt main window measured in the same run
//   (the bare window is started right before each case, so both see the
//   same machine load). Books are written as other tools write them: the
//   table with its three columns, nothing else. "first" is a fresh copy of
//   such a book; "second" is the same book after one start that was left to
//   finish its work after showing the window.
// - a click on a big page in the tree until it is shown, beside Qt building
//   the same document through QTextCursor; storing it; 100 KB to 10 MB.
// - expanding a topic of 100,000 subtopics and choosing pages in it.
// - the cipher's key derivation on its own.
//
// bench_books [--reps N] [--quick] [--pages] [--only CASES] [--root DIR]
//   --quick leaves out the 100,000-page book of 40 KB pages (4 GB).
//   --pages measures the big pages only (as --only pages).
//   --only runs only the named cases, a comma list of: start (start-up and
//   memory), pages (big pages), expand (the big topic), key (key derivation).
// Books are generated under DIR (default /tmp/sarmalkent-bench-books) once.

#include "bigbook.h"
#include "data/sqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <sqlcipher/sqlite3.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

int reps = 5;
QString root;
QString binDir;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Book {
    QString name;
    bench::BookPlan plan;
};

QString pristineFolder(const Book& book) {
    return QDir(root).filePath(book.name + QStringLiteral("/pristine"));
}

QString runFolder(const Book& book) {
    return QDir(root).filePath(book.name + QStringLiteral("/run"));
}

// Generated once; the stamp names the generator's version.
void ensureBook(const Book& book) {
    const QString folder = pristineFolder(book);
    const QString stamp = QDir(folder).filePath(QStringLiteral("done-v2"));
    if (QFile::exists(stamp))
        return;
    std::fprintf(stderr, "writing %s ...\n", qPrintable(book.name));
    QElapsedTimer timer;
    timer.start();
    bench::makeBook(folder, book.plan);
    QFile(stamp).open(QIODevice::WriteOnly);
    std::fprintf(stderr, "  %.1f s, %.0f MB\n", timer.elapsed() / 1000.0,
                 QFileInfo(QDir(folder).filePath(QStringLiteral("Data.mdb"))).size() / 1e6);
}

// A fresh copy of the book as it was written.
void freshCopy(const Book& book) {
    const QString to = runFolder(book);
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const char* name : {"Data.mdb", "Sarmalkent.ini"})
        QFile::copy(QDir(pristineFolder(book)).filePath(QLatin1String(name)),
                    QDir(to).filePath(QLatin1String(name)));
}

struct Figures {
    double ms = 0;
    double peakMb = 0;
    bool ok = false;
};

Figures runProbe(const QString& probe, const QString& folder, const QStringList& args = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The probe counts from here, finer than the kernel's record of its start.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    env.insert(QStringLiteral("SK_PROBE_LAUNCHED_NS"),
               QString::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec));
    process.setProcessEnvironment(env);
    process.start(QDir(binDir).filePath(probe), args);
    process.waitForFinished(1800000);
    const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
    Figures f;
    if (out.size() < 2)
        return f;
    f.ms = out[0].toDouble();
    f.peakMb = out[1].toDouble() / 1024.0;
    f.ok = true;
    return f;
}

struct StartRow {
    double bareMs = 0, bareMb = 0;
    double firstMs = 0, firstMb = 0;
    double secondMs = 0, secondMb = 0;
};

// Bare window and book start taken in turns, reps times each.
StartRow measureStart(const Book& book, int firstReps) {
    StartRow row;
    std::vector<double> bareMs, bareMb, firstMs, firstMb, secondMs, secondMb;
    const QString folder = runFolder(book);
    for (int i = 0; i < firstReps; ++i) {
        freshCopy(book);
        const Figures bare = runProbe(QStringLiteral("bare_probe"), folder);
        const Figures first = runProbe(QStringLiteral("startup_probe"), folder);
        bareMs.push_back(bare.ms);
        bareMb.push_back(bare.peakMb);
        firstMs.push_back(first.ms);
        firstMb.push_back(first.peakMb);
    }
    freshCopy(book);
    runProbe(QStringLiteral("startup_probe"), folder, {QStringLiteral("--settle")});
    for (int i = 0; i < reps; ++i) {
        const Figures bare = runProbe(QStringLiteral("bare_probe"), folder);
        const Figures second = runProbe(QStringLiteral("startup_probe"), folder);
        bareMs.push_back(bare.ms);
        bareMb.push_back(bare.peakMb);
        secondMs.push_back(second.ms);
        secondMb.push_back(second.peakMb);
    }
    row.bareMs = median(bareMs);
    row.bareMb = median(bareMb);
    row.firstMs = median(firstMs);
    row.firstMb = median(firstMb);
    row.secondMs = median(secondMs);
    row.secondMb = median(secondMb);
    return row;
}

std::map<QString, double> runInside(const Book& book, const QStringList& args) {
    QProcess process;
    process.setWorkingDirectory(runFolder(book));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QDir(binDir).filePath(QStringLiteral("book_probe")),
                  args + QStringList{QStringLiteral("--reps"), QString::number(reps)});
    process.waitForFinished(1800000);
    std::map<QString, double> figures;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            figures[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    if (process.exitCode() != 0)
        std::fprintf(stderr, "book_probe %s failed (%d)\n", qPrintable(args.join(' ')),
                     process.exitCode());
    return figures;
}

// Opening a book until its first page is read, with and without a password:
// the difference is the key derivation.
double openMs(const QString& file, const QString& password) {
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer timer;
        timer.start();
        data::SqliteDb db;
        db.open(file);
        db.key(password.toUtf8());
        data::SqliteStatement probe(db, "SELECT count(*) FROM sqlite_master");
        probe.step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

void keyDerivation() {
    const QString folder = QDir(root).filePath(QStringLiteral("key"));
    bench::BookPlan plan;
    plan.pages = 10;
    plan.namesIndex = false;
    bench::makeBook(folder + QStringLiteral("/enc"), plan);
    const QString encrypted = folder + QStringLiteral("/enc/Data.mdb");
    // The same pages without a password.
    const QString plain = folder + QStringLiteral("/plain.db");
    QFile::remove(plain);
    {
        sqlite3* db = nullptr;
        sqlite3_open(plain.toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE Sarmalkent (Konu TEXT, Altkonu TEXT, Aciklama BLOB)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const double withKey = openMs(encrypted, bench::bigBookPassword());
    const double without = openMs(plain, QString());
    std::printf("\n| opening a book | ms |\n|---|---|\n");
    std::printf("| with its password (key derivation and first page) | %.1f |\n", withKey);
    std::printf("| without a password | %.1f |\n", without);
    std::printf("| key derivation alone | %.1f |\n", withKey - without);
}

QString ratio(double a, double b) {
    return b > 0 ? QString::number(a / b, 'f', 2) + QLatin1Char('x') : QStringLiteral("-");
}

// Big pages: the book after its first start (as a user meets it later).
void bigPagesTable(const Book& bigPages) {
    freshCopy(bigPages);
    runProbe(QStringLiteral("startup_probe"), runFolder(bigPages), {QStringLiteral("--settle")});
    QStringList sizes;
    for (int bytes : bigPages.plan.bigPages)
        sizes << QString::number(bytes);
    const auto pageFigures = runInside(bigPages, QStringList{QStringLiteral("pages")} + sizes);
    std::printf("\n| page (RTF) | tree click to page shown | Qt QTextCursor build + show | "
                "ratio | codec read alone | post |\n|---|---|---|---|---|---|\n");
    for (const QString& size : sizes) {
        const auto get = [&](const char* what) {
            const auto it = pageFigures.find(QLatin1String(what) + size);
            return it == pageFigures.end() ? -1.0 : it->second;
        };
        std::printf("| %.0f KB | %.1f ms | %.1f ms | %s | %.1f ms | %.1f ms |\n",
                    size.toDouble() / 1024, get("switch_"), get("qtcursor_"),
                    qPrintable(ratio(get("switch_"), get("qtcursor_"))), get("read_"),
                    get("post_"));
    }
}

// Start-up and memory of each book, beside the bare window.
void startTable(const std::vector<Book>& startBooks, const Book& oneTopic) {
    std::printf("| book (no index of ours) | bare Qt window | first start | ratio | second "
                "start | ratio | peak memory first / second | bare | ratio to 1,000 pages |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    double peak1k = 0;
    const auto printRow = [&](const Book& book, const StartRow& row) {
        std::printf("| %s | %.0f ms | %.0f ms | %s | %.0f ms | %s | %.0f / %.0f MB | %.0f MB | %s "
                    "|\n",
                    qPrintable(book.name), row.bareMs, row.firstMs,
                    qPrintable(ratio(row.firstMs, row.bareMs)), row.secondMs,
                    qPrintable(ratio(row.secondMs, row.bareMs)), row.firstMb, row.secondMb,
                    row.bareMb, qPrintable(ratio(std::max(row.firstMb, row.secondMb), peak1k)));
        std::fflush(stdout);
    };
    for (const Book& book : startBooks) {
        const int firstReps = book.plan.pageBytes > 10000 ? std::min(reps, 3) : reps;
        const StartRow row = measureStart(book, firstReps);
        if (peak1k == 0)
            peak1k = row.secondMb;
        printRow(book, row);
    }
    printRow(oneTopic, measureStart(oneTopic, reps));
}

// One topic of 100,000 subtopics; started tells whether the start-up table
// already left the book settled in its run folder.
void expandTable(const Book& oneTopic, bool started) {
    if (!started) {
        freshCopy(oneTopic);
        runProbe(QStringLiteral("startup_probe"), runFolder(oneTopic),
                 {QStringLiteral("--settle")});
    }
    const auto treeFigures = runInside(oneTopic, {QStringLiteral("expand")});
    const auto value = [&](const char* what) {
        const auto it = treeFigures.find(QLatin1String(what));
        return it == treeFigures.end() ? -1.0 : it->second;
    };
    std::printf("\n| one topic of %.0f subtopics | ms |\n|---|---|\n", value("children"));
    std::printf("| expand (Right key) | %.1f |\n", value("expand"));
    std::printf("| click a subtopic in it | %.1f |\n", value("click_subtopic"));
    std::printf("| End key (last subtopic) | %.1f |\n", value("end_key"));
    std::printf("| first opening of the topic, filled lazily (Right key), first time in "
                "the process | %.1f |\n",
                value("expand_unopened_first"));
    std::printf("| first opening of the topic, filled lazily (Right key) | %.1f |\n",
                value("expand_unopened"));
    std::printf("| the same and a click on a subtopic | %.1f |\n", value("expand_unopened_click"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool quick = false;
    QStringList only;
    root = QDir(QDir::tempPath()).filePath(QStringLiteral("sarmalkent-bench-books"));
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reps") && i + 1 < args.size())
            reps = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--root") && i + 1 < args.size())
            root = args[++i];
        else if (args[i] == QLatin1String("--quick"))
            quick = true;
        else if (args[i] == QLatin1String("--pages"))
            only = QStringList{QStringLiteral("pages")};
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i].split(QLatin1Char(','));
    }
    const auto wanted = [&](const char* name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };
    binDir = QCoreApplication::applicationDirPath();

    const auto plain = [](int pages, int bytes, bench::BookShape shape = bench::BookShape::Spread) {
        bench::BookPlan plan;
        plan.pages = pages;
        plan.pageBytes = bytes;
        plan.shape = shape;
        plan.namesIndex = false;
        return plan;
    };
    std::vector<Book> startBooks = {
        {QStringLiteral("plain-1k"), plain(1000, 4096)},
        {QStringLiteral("plain-10k"), plain(10000, 4096)},
        {QStringLiteral("plain-100k"), plain(100000, 4096)},
        {QStringLiteral("plain-100k-500b"), plain(100000, 500)},
    };
    if (!quick)
        startBooks.push_back({QStringLiteral("plain-100k-40kb"), plain(100000, 40960)});
    Book oneTopic{QStringLiteral("onetopic-100k"), plain(100000, 500, bench::BookShape::OneTopic)};
    Book bigPages{QStringLiteral("bigpages"), plain(20, 4096)};
    bigPages.plan.bigPages = {100 * 1024, 1024 * 1024, 10 * 1024 * 1024};
    if (wanted("start"))
        for (const Book& book : startBooks)
            ensureBook(book);
    if (wanted("start") || wanted("expand"))
        ensureBook(oneTopic);
    if (wanted("pages"))
        ensureBook(bigPages);

    std::printf("Medians of %d runs.\n\n", reps);
    if (wanted("start"))
        startTable(startBooks, oneTopic);
    if (wanted("pages"))
        bigPagesTable(bigPages);
    if (wanted("expand"))
        expandTable(oneTopic, wanted("start"));
    if (wanted("key"))
        keyDerivation();
    return 0;
}
