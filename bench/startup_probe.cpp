// Starts the main window on the book in the current folder the way the
// program does (open the book, fill the tree, show the first page), and
// prints the milliseconds from process start to the shown window and the
// peak resident memory in kilobytes.

#include "app/inifile.h"
#include "app/kitap.h"
#include "data/dbrichedit.h"
#include "platform/application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>

namespace {

// Milliseconds since the process started, from the kernel's record of it.
double msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the record
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv) {
    platform::Application app(argc, argv);
    setIniFileNameForTests(QDir::current().filePath(QStringLiteral("Sarmalkent.ini")));
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QCoreApplication::processEvents();
    const double ms = msSinceProcessStart();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %ld %d %d\n", ms, usage.ru_maxrss, form.Table1->recordCount(),
                int(form.Yazi->toPlainText().size()));
    return 0;
}
