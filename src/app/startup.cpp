#include "app/startup.h"

#include "app/commandline.h"
#include "app/kitap.h"
#include "app/resources.h"
#include "app/splash.h"
#include "book/baslik.h"
#include "book/bookcontroller.h"
#include "data/booktable.h"
#include "export/exportcommand.h"
#include "platform/application.h"
#include "platform/error.h"
#include "platform/filedialog.h"
#include "platform/programpaths.h"
#include "platform/singleinstance.h"
#include "print/print.h"
#include "settings/ayar.h"
#include "settings/getpassu.h"
#include "settings/passwdu.h"
#include "settings/passwordstore.h"

#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// An error raised while a window is created is reported, and start-up goes on.
template <typename Make> void createStep(platform::Application& app, Make make) {
    try {
        make();
    } catch (const platform::Error& error) {
        app.showException(error.text());
    } catch (const std::exception& error) {
        app.showException(QString::fromUtf8(error.what()));
    }
}

// Help and version are answered without a window system, so that they work
// anywhere (a terminal without a display, a package check).
int answerHelpOrVersion(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    for (const QString& a : arguments) {
        const CommandLine line = parseCommandLine({a});
        if (line.action == CommandLine::Action::Help) {
            std::fputs(helpText().toLocal8Bit().constData(), stdout);
            return ExitOk;
        }
        if (line.action == CommandLine::Action::Version) {
            std::fputs(versionText().toLocal8Bit().constData(), stdout);
            return ExitOk;
        }
    }
    return ExitOk;
}

// For the installation test: with SARMALKENT_SMOKE_TEST set, the program
// prints its record counter once the main loop runs and closes its main
// window the ordinary way, so a script can check an installed copy.
void scheduleSmokeTest(TForm1* form) {
    if (!qEnvironmentVariableIsSet("SARMALKENT_SMOKE_TEST"))
        return;
    QTimer::singleShot(0, form, [form] {
        std::printf("%s\n%s\n", qPrintable(form->panelText(0).trimmed()),
                    qPrintable(form->panelText(1).trimmed()));
        if (form->startPageShown())
            std::printf("start page\n");
        std::fflush(stdout);
        form->close();
    });
}

} // namespace

int runProgram(int argc, char** argv) {
    // The export from the command line runs without the program's windows.
    if (bookexport::asksForExport(argc, argv))
        return bookexport::runExportCommand(argc, argv);
    if (asksForHelpOrVersion(argc, argv))
        return answerHelpOrVersion(argc, argv);
    // Qt needs its application object before any window; it takes its own
    // options (-platform, -style ...) out of the arguments.
    platform::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sarmalkent"));
    const CommandLine line = parseCommandLine(app.arguments().mid(1));
    if (line.action == CommandLine::Action::Invalid) {
        std::fprintf(stderr, "sarmalkent: %s\nYardım için: sarmalkent --help\n",
                     line.error.toLocal8Bit().constData());
        return ExitUsage;
    }
    setupProgramPaths(line.book);
    if (handedToRunningCopy(BookFileName()))
        return ExitOk;
    return runStartup(app, true);
}

bool handedToRunningCopy(const QString& bookFile) {
    return QFileInfo(bookFile).isFile() && platform::BookInstance::activateRunning(bookFile);
}

int runStartup(platform::Application& app, bool startPage) {
    // The book is read (its key derived, its names read) while the splash
    // screen and the windows are made.
    // A start on no book reads none.
    if (!startPage || BookGivenOnCommandLine() || QFileInfo::exists(BookFileName()))
        TForm1::openBookEarly();
    initResources();
    platform::installQtTranslations();
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));

    auto splash = std::make_unique<TSplashFrm>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    app.setTitle(QStringLiteral("Sarmalkent 2.3"));

    std::unique_ptr<TForm1> form1;
    splash->setProgress(1);
    createStep(app, [&] {
        form1 = std::make_unique<TForm1>(startPage ? TForm1::NoBook::StartPage
                                                   : TForm1::NoBook::Report);
    });
    data::BookTable::dropEarly();
    // The dialog works on the main window's table: it is made after the
    // window and, declared after it, destroyed before it.
    std::unique_ptr<TFrmBaslik> frmBaslik;
    splash->setProgress(2);
    if (form1)
        createStep(app, [&] {
            frmBaslik = std::make_unique<TFrmBaslik>(form1->Table1);
            FrmBaslik = frmBaslik.get();
        });
    // The settings dialog acts on the main window; its destruction, before
    // the window's, writes the password page's tick to the store.
    std::unique_ptr<TAyarFrm> ayarFrm;
    splash->setProgress(3);
    if (form1)
        createStep(app, [&] {
            ayarFrm = std::make_unique<TAyarFrm>(form1.get());
            AyarFrm = ayarFrm.get();
        });
    std::unique_ptr<TPassWdFrm> passWdFrm;
    splash->setProgress(4);
    createStep(app, [&] {
        passWdFrm = std::make_unique<TPassWdFrm>();
        PassWdFrm = passWdFrm.get();
    });
    // The print layout reads the main window's table.
    std::unique_ptr<TForm2> form2;
    splash->setProgress(5);
    if (form1)
        createStep(app, [&] { form2 = std::make_unique<TForm2>(form1->Table1); });

    if (!form1)
        return ExitFailure;

    // The gate comes before the main window is shown: until the password is
    // given, no page and no topic name can be read or copied. The book was
    // read meanwhile, so a start without protection is no slower.
    bool passed = false;
    createStep(app, [&] { passed = CheckPassword(true); });
    if (!passed) {
        // The gate was refused: the program ends without its close handling.
        form1->setSkipCloseHandling(true);
        return 0;
    }
    form1->showMaximized();
    splash->hide();
    splash.reset();
    scheduleSmokeTest(form1.get());
    return app.exec();
}
