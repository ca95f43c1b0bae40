// Runs the program's main window on the book in the folder given (then
// the organisation and application names to use) and types
// into its first page without end, as a writer would: a few words, then the
// focus leaves the editor (which writes the page's draft), and now and then
// "Kaydet". After each draft is on disk it prints "draft <n>", after each
// post "post <n>", n being the number of the last word typed ("kelime<n>").
// The draft kill test kills it at a moment of its choosing.

#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "drafts/draftcontroller.h"
#include "platform/application.h"
#include "platform/messagedlg.h"
#include "platform/programpaths.h"
#include "settings/passwordstore.h"

#include <QAction>
#include <QDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv) {
    platform::Application app(argc, argv);
    if (argc != 4)
        return 2;
    // The drafts live under the application's data folder: the caller's
    // names, so that it finds them where this process leaves them.
    QCoreApplication::setOrganizationName(QString::fromLocal8Bit(argv[2]));
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[3]));
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir::setCurrent(folder.path());
    setIniFileNameForTests(folder.filePath(QStringLiteral("Sarmalkent.ini")));
    passwordstore::setFileNameForTests(folder.filePath(QStringLiteral("win.ini")));
    platform::setUnattended(true);
    TForm1 form;
    form.show();
    form.windowHandle()->requestActivate();
    QTest::qWaitForWindowActive(&form);
    auto* drafts = form.findChild<DraftController*>(QStringLiteral("DraftController"));
    auto* tree = form.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    if (!drafts || !tree || !form.Yazi)
        return 3;
    QAction* post = nullptr;
    for (QAction* action : form.findChildren<QAction*>())
        if (action->objectName() == QLatin1String("DataSetPost1"))
            post = action;
    for (int word = 1;; ++word) {
        form.Yazi->setFocus();
        form.Yazi->moveCursor(QTextCursor::End);
        QTest::keyClicks(form.Yazi, QStringLiteral(" kelime%1").arg(word));
        if (word % 5 == 0 && post && post->isEnabled()) {
            post->trigger();
            std::printf("post %d\n", word);
        } else {
            // The focus leaves the editor: its draft is written.
            tree->setFocus();
            QCoreApplication::processEvents();
            drafts->saveNow();
            drafts->flush();
            std::printf("draft %d\n", word);
        }
        std::fflush(stdout);
    }
}
