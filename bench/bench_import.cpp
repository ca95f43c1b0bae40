// Converts a Jet 4 book of N pages (default 10,000 pages of 4 KB of RTF,
// 50 subtopics per topic, with a database password) with sarmalkent-import
// and prints the wall time and the tool's own peak memory.
// Usage: bench_import [pages] [bytes per page]

#include "jetwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char kPassword[] = "Sayfa;Kilit";

QByteArray rtfPage(int index, int size) {
    QByteArray body;
    for (int i = 0; body.size() < size; ++i)
        body += "Sayfa " + QByteArray::number(index) + ", sat\xfdr " + QByteArray::number(i) +
                ": \\b kal\xfdn\\b0  ve \\i e\xf0ik\\i0  yaz\xfd.\\par\r\n";
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fcharset162 Tahoma;}}\\pard\\f0 " +
           body + "}";
}

// Writes the old book; run in a child process so that its memory is not
// counted with the tool's.
int make(const QString& file, int pages, int size) {
    testsupport::JetOptions options;
    options.password = QString::fromUtf8(kPassword);
    QList<QVariantList> rows;
    for (int i = 0; i < pages; ++i)
        rows.append({QStringLiteral("Konu %1").arg(i / 50), QStringLiteral("Alt konu %1").arg(i),
                     testsupport::jetText1254(rtfPage(i, size))});
    testsupport::writeJetFile(file, options, rows);
    return 0;
}

// Runs the tool with the password on its standard input; returns its exit
// status and its own resource use.
int runTool(const QString& jet, const QString& book, rusage* usage) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const QByteArray tool = SK_IMPORT_TOOL;
    const QByteArray from = QFile::encodeName(jet);
    const QByteArray to = QFile::encodeName(book);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(tool.constData(), tool.constData(), from.constData(), to.constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    const QByteArray line = QByteArray(kPassword) + '\n';
    if (::write(fds[1], line.constData(), size_t(line.size())) < 0)
        std::perror("write");
    ::close(fds[1]);
    int status = 0;
    ::wait4(pid, &status, 0, usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--make"))
        return make(args[2], args[3].toInt(), args[4].toInt());
    const int pages = args.size() > 1 ? args[1].toInt() : 10000;
    const int size = args.size() > 2 ? args[2].toInt() : 4096;
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("Data.mdb"));
    const QString book = dir.filePath(QStringLiteral("yeni.mdb"));
    if (QProcess::execute(
            app.applicationFilePath(),
            {QStringLiteral("--make"), jet, QString::number(pages), QString::number(size)}) != 0)
        return 1;

    QElapsedTimer clock;
    clock.start();
    rusage usage{};
    const int exit = runTool(jet, book, &usage);
    const qint64 ms = clock.elapsed();
    std::printf("%d pages of %d bytes: Jet file %.1f MB, book %.1f MB, exit %d, %lld ms, "
                "peak memory %.1f MB\n",
                pages, size, QFileInfo(jet).size() / 1e6, QFileInfo(book).size() / 1e6, exit,
                static_cast<long long>(ms), usage.ru_maxrss / 1024.0);
    return exit;
}
