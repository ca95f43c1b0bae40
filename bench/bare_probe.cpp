// The baseline for start-up: a bare Qt main window of the program's size,
// shown. Prints the milliseconds from process start to the shown window and
// the peak resident memory in kilobytes, as startup_probe does.

#include "probeclock.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(815, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QCoreApplication::processEvents();
    std::printf("%.1f %ld\n", bench::msSinceProcessStart(), bench::peakResidentKb());
    return 0;
}
