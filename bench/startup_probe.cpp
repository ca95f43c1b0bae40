// Starts the main window on the book in the current folder the way the
// program does (open the book, fill the tree, show the first page), and
// prints the milliseconds from process start to the shown window, the peak
// resident memory in kilobytes, the record count and the first page's length.
//
// With --settle the probe then keeps running until the window's work after
// showing (bringing the book up to the current layout) is done, so that the
// next start finds the book as a second start would.

#include "app/kitap.h"
#include "book/bookcontroller.h"
#include "bound/dbrichedit.h"
#include "data/booklayout.h"
#include "platform/application.h"
#include "platform/programpaths.h"
#include "probeclock.h"

#include <QDir>
#include <QTest>

int main(int argc, char** argv) {
    platform::Application app(argc, argv);
    const bool settle = app.arguments().contains(QStringLiteral("--settle"));
    setIniFileNameForTests(QDir::current().filePath(QStringLiteral("Sarmalkent.ini")));
    // As the program does before its splash screen.
    TForm1::openBookEarly();
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QCoreApplication::processEvents();
    std::printf("%.1f %ld %d %d\n", bench::msSinceProcessStart(), bench::peakResidentKb(),
                form.Table1->recordCount(), int(form.Yazi->toPlainText().size()));
    std::fflush(stdout);
    if (!settle)
        return 0;
    // The upgrade starts once the window is shown and ends on its own.
    QTest::qWait(100);
    while (auto* upgrade = form.findChild<data::BookUpgrade*>(QStringLiteral("BookUpgrade"))) {
        if (!upgrade->running())
            break;
        QTest::qWait(50);
    }
    return 0;
}
