#include "app/startup.h"

#include "app/kitap.h"
#include "app/passwordstore.h"
#include "app/resources.h"
#include "app/splash.h"
#include "book/baslik.h"
#include "platform/application.h"
#include "platform/error.h"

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

} // namespace

int runProgram(int argc, char** argv) {
    // Qt needs its application object before any window.
    platform::Application app(argc, argv);
    return runStartup(app);
}

int runStartup(platform::Application& app) {
    initResources();
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));

    auto splash = std::make_unique<TSplashFrm>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    app.setTitle(QStringLiteral("Sarmalkent 2.1"));

    std::unique_ptr<TForm1> form1;
    splash->setProgress(1);
    createStep(app, [&] { form1 = std::make_unique<TForm1>(); });
    // The dialog works on the main window's table: it is made after the
    // window and, declared after it, destroyed before it.
    std::unique_ptr<TFrmBaslik> frmBaslik;
    splash->setProgress(2);
    if (form1)
        createStep(app, [&] {
            frmBaslik = std::make_unique<TFrmBaslik>(form1->Table1);
            FrmBaslik = frmBaslik.get();
        });
    splash->setProgress(3);
    splash->setProgress(4);
    splash->setProgress(5);

    if (!form1)
        return 1;
    form1->showMaximized();

    bool passed = false;
    createStep(app, [&] { passed = CheckPassword(true); });
    splash->hide();
    splash.reset();
    if (!passed) {
        // The gate was refused: the program ends without its close handling.
        form1->setSkipCloseHandling(true);
        return 0;
    }
    return app.exec();
}
