// Exporting the 10,000-page book of 4 KB pages that the big-book benchmark
// makes: pages per second and peak memory for each format, each export in a
// child process of its own; beside it the program's memory with the book
// open and no export, and LibreOffice converting the same content (the book
// exported as one RTF file) to PDF and ODT.
//
// Usage: bench_export [PAGES] [FOLDER]   (defaults: 10000, a temporary folder)
#include "bigbook.h"
#include "data/booktable.h"
#include "export/bookexport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process's peak resident memory in KB.
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

struct Result {
    double seconds = 0;
    long peak = 0;
    bool ok = false;
};

// Runs work in a child process and reads its time and peak memory back.
template <typename Work> Result inChild(Work work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        try {
            work();
        } catch (...) {
            ok = false;
        }
        Result r{timer.nsecsElapsed() / 1e9, peakKb(), ok};
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    Result r;
    if (read(fds[0], &r, sizeof r) != sizeof r)
        r.ok = false;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    // A third argument names the formats to run (comma-separated) and
    // leaves LibreOffice out.
    const QStringList only =
        argc > 3 ? QString::fromLocal8Bit(argv[3]).split(QLatin1Char(',')) : QStringList();
    const QString book = folder + QStringLiteral("/Data.mdb");
    if (!QFile::exists(book)) {
        bench::BookPlan plan;
        plan.pages = pages;
        plan.pageBytes = 4096;
        bench::makeBook(folder, plan);
    }
    const bookexport::Source source{book, bench::bigBookPassword(), {}};

    // The program's own memory with the book open and its pages visited
    // once, as reading through the book would.
    const Result open = inChild([&] {
        data::BookTable table;
        table.setFileName(book);
        table.setPassword(bench::bigBookPassword());
        table.open();
        for (table.first(); !table.eof(); table.next())
            (void)table.fieldValue(QStringLiteral("Aciklama"));
    });
    std::printf("book open, every page read: %.2f s, peak %ld KB\n", open.seconds, open.peak);

    // The aim: an export's peak memory at most 1.5 times the program's own.
    std::printf("%-12s %10s %12s %12s %14s\n", "format", "seconds", "pages/s", "peak KB",
                "x book open");
    double rtfSeconds = 0;
    QHash<QString, double> ours;
    for (bookexport::Format format : bookexport::formats()) {
        if (!bookexport::formatSupported(format) ||
            (!only.isEmpty() && !only.contains(bookexport::formatName(format))))
            continue;
        const QString target = folder + QStringLiteral("/kitap.") + bookexport::formatName(format);
        QFile::remove(target);
        QDir(target).removeRecursively();
        const Result r = inChild([&] {
            bookexport::Options options;
            options.format = format;
            options.target = target;
            bookexport::exportBook(source, options);
        });
        std::printf("%-12s %10.2f %12.0f %12ld %14.2f%s\n",
                    qPrintable(bookexport::formatName(format)), r.seconds, pages / r.seconds,
                    r.peak, open.peak > 0 ? double(r.peak) / double(open.peak) : 0.0,
                    r.ok ? "" : "  FAILED");
        ours.insert(bookexport::formatName(format), r.seconds);
        if (format == bookexport::Format::Rtf)
            rtfSeconds = r.seconds;
    }
    (void)rtfSeconds;

    if (!only.isEmpty())
        return 0;

    // LibreOffice converting the book's RTF.
    for (const char* to : {"pdf", "odt"}) {
        const QString outDir = folder + QStringLiteral("/lo");
        QDir().mkpath(outDir);
        QElapsedTimer timer;
        timer.start();
        QProcess office;
        office.start(QStringLiteral("soffice"),
                     {QStringLiteral("-env:UserInstallation=file://") + folder +
                          QStringLiteral("/lo-profile"),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QLatin1String(to), QStringLiteral("--outdir"), outDir,
                      folder + QStringLiteral("/kitap.rtf")});
        office.waitForFinished(-1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("LibreOffice rtf -> %s: %.2f s (%.0f pages/s); ours %.2f s, %.1fx faster\n", to,
                    seconds, pages / seconds, ours.value(QLatin1String(to)),
                    seconds / ours.value(QLatin1String(to)));
    }
    return 0;
}
