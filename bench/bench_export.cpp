// Exporting the 10,000-page book of 4 KB pages that the big-book benchmark
// makes: pages per second and peak memory for each format, each export in a
// child process of its own; beside it the program's memory with the book
// open and no export, and LibreOffice converting the same content (the book
// exported as one RTF file) to PDF and ODT.
//
// The aim for memory is an export's peak at most 1.5 times the program's own
// with the book open (the start-up probe's peak: the main window shown on
// the book); the stricter column beside it is against the book table alone,
// every page read once. LibreOffice is given a time limit of a little over
// three times ours for the same format, in a fresh profile of its own, and is
// reported as not finished when it runs out: that alone shows ours at least
// three times faster.
//
// Usage: bench_export [PAGES] [FOLDER] [FORMATS]
//   (defaults: 10000, a temporary folder, every format and LibreOffice)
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

#include <csignal>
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

// The real program's peak memory with the book in `folder` open, as the
// start-up probe measures it (a process of its own); -1 when it fails.
long programPeakKb(const QString& folder) {
    QProcess probe;
    probe.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/startup_probe"), {});
    if (!probe.waitForFinished(600000) || probe.exitCode() != 0)
        return -1;
    const QList<QByteArray> figures = probe.readAllStandardOutput().trimmed().split(' ');
    return figures.size() >= 2 ? figures[1].toLong() : -1;
}

// LibreOffice converting `rtf` to `to` with a time limit; the seconds it took,
// or -1 when it was stopped at the limit. Its process group goes with it, so
// no converter is left running.
double officeSeconds(const QString& rtf, const char* to, const QString& outDir, double limit) {
    QTemporaryDir profile;
    QProcess office;
    office.setChildProcessModifier([] { setpgid(0, 0); });
    QElapsedTimer timer;
    timer.start();
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"), QLatin1String(to),
                  QStringLiteral("--outdir"), outDir, rtf});
    if (!office.waitForStarted())
        return -1;
    const bool done = office.waitForFinished(int(limit * 1000));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (done && office.exitCode() == 0)
        return seconds;
    ::kill(-pid_t(office.processId()), SIGKILL);
    office.waitForFinished(-1);
    return -1;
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

    // The book table alone, its pages visited once, as reading through the
    // book would.
    const Result open = inChild([&] {
        data::BookTable table;
        table.setFileName(book);
        table.setPassword(bench::bigBookPassword());
        table.open();
        for (table.first(); !table.eof(); table.next())
            (void)table.fieldValue(QStringLiteral("Aciklama"));
    });
    std::printf("book table alone, every page read: %.2f s, peak %ld KB\n", open.seconds,
                open.peak);
    // The program itself with the book open.
    const long program = programPeakKb(folder);
    std::printf("program with the book open (start-up probe): peak %ld KB\n", program);

    // The aim: an export's peak memory at most 1.5 times the program's own.
    std::printf("%-12s %10s %12s %12s %12s %12s\n", "format", "seconds", "pages/s", "peak KB",
                "x program", "x book table");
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
        std::printf("%-12s %10.2f %12.0f %12ld %12.2f %12.2f%s\n",
                    qPrintable(bookexport::formatName(format)), r.seconds, pages / r.seconds,
                    r.peak, program > 0 ? double(r.peak) / double(program) : 0.0,
                    open.peak > 0 ? double(r.peak) / double(open.peak) : 0.0,
                    r.ok ? "" : "  FAILED");
        std::fflush(stdout);
        ours.insert(bookexport::formatName(format), r.seconds);
    }

    if (!only.isEmpty())
        return 0;

    // LibreOffice converting the book's RTF, stopped a little after three
    // times our own time for the same format.
    for (const char* to : {"pdf", "odt"}) {
        const QString outDir = folder + QStringLiteral("/lo");
        QDir().mkpath(outDir);
        const double mine = ours.value(QLatin1String(to));
        const double limit = 3.3 * mine;
        const double seconds =
            officeSeconds(folder + QStringLiteral("/kitap.rtf"), to, outDir, limit);
        if (seconds < 0)
            std::printf("LibreOffice rtf -> %s: not finished after %.0f s; ours %.2f s, so more "
                        "than %.1fx faster\n",
                        to, limit, mine, limit / mine);
        else
            std::printf("LibreOffice rtf -> %s: %.2f s (%.0f pages/s); ours %.2f s, %.1fx faster\n",
                        to, seconds, pages / seconds, mine, seconds / mine);
        std::fflush(stdout);
    }
    return 0;
}
