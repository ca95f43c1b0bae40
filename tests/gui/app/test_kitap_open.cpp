// A book that cannot be opened at start, and "Kitap Aç ..." in the "Dosya"
// menu through the real main window: one report per problem, the settings
// file left as the user had it, and the way back to a closed book.

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/filedialog.h"
#include "platform/profile.h"
#include "platform/programpaths.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

using testsupport::bookPasswordSection;

namespace {

// A user's file: the book open, the clipboard buttons hidden.
const QByteArray userSettings =
    bookPasswordSection + "[Aktivasyon]\nT1=1\n[Gorunum]\nB14=0\nB15=0\nB16=0\n";

struct Scene : testsupport::BookScene {
    // withBook false: the book the window opens does not exist.
    Scene(const QByteArray& ini, bool withBook) : BookScene(Later{}) {
        if (withBook)
            makeBook();
        writeIni(ini);
        openWindow();
    }
    void makeBook() const { BookScene::makeBook(testsupport::standardPages().first(2)); }
    // Opens "Dosya" and chooses "Kitap Aç ...", the dialog answered with the file.
    void openFromMenu(const QString& fileName) const {
        auto* menu = form->findChild<QMenu*>(QStringLiteral("Dosya1"));
        auto* item = form->findChild<QAction*>(QStringLiteral("KitapAc1"));
        QVERIFY(menu && item);
        QVERIFY(menu->actions().contains(item));
        QVERIFY(item->isEnabled());
        platform::setNextFileName(fileName);
        item->trigger();
    }
    bool shown(const char* name) const {
        QWidget* widget = form->ToolBar2->findChild<QWidget*>(QLatin1String(name));
        return widget && widget->isVisibleTo(form->ToolBar2);
    }
};

} // namespace

class TestKitapOpen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { platform::setFileDialogsUnattended(true); }

    void init() { testsupport::clearDialogs(); }

    void cleanup() { resetProgramPathsForTests(); }

    // A start on a book that is not there: one report, the user's view
    // settings applied, and the file as it was after the close, so that the
    // next start opens the book again.
    void missingBookLeavesTheSettingsAlone_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("book open, buttons hidden") << userSettings;
        QTest::newRow("no view entries") << bookPasswordSection;
    }
    void missingBookLeavesTheSettingsAlone() {
        QFETCH(QByteArray, ini);
        Scene s(ini, false);
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages().first().type == platform::MsgDlgType::Error);
        // The report names the way back.
        QVERIFY(platform::shownMessages().first().text.contains("\"Kitap Aç ...\""));
        QVERIFY(!s.form->Table1->active());
        const bool hidden = ini.contains("B14=0");
        QCOMPARE(s.shown("BtnKes"), !hidden);
        QCOMPARE(s.shown("BtnKopya"), !hidden);
        QCOMPARE(s.shown("BtnYapistir"), !hidden);
        QVERIFY(s.form->close());
        QCOMPARE(platform::shownMessages().size(), 1);
        QCOMPARE(s.value("Aktivasyon", "T1"), hidden ? QString("1") : QString("<none>"));
        QCOMPARE(s.value("Gorunum", "B14"), hidden ? QString("0") : QString("1"));

        // The next start, on the book that is there now, shows it.
        s.makeBook();
        s.form = std::make_unique<TForm1>();
        s.form->show();
        QVERIFY(s.form->Table1->active());
        QCOMPARE(s.page(), QStringLiteral("bir"));
        QCOMPARE(platform::shownMessages().size(), 1);
    }

    // With no book open, nothing offers to change one: the undo commands
    // are off, and "Yeni" says why it cannot work instead of opening a
    // dialog that takes no typing.
    void closedBookOffersNoChanges_data() {
        QTest::addColumn<bool>("withBook");
        QTest::newRow("closed by the settings") << true;
        QTest::newRow("book missing") << false;
    }
    void closedBookOffersNoChanges() {
        QFETCH(bool, withBook);
        Scene s(bookPasswordSection + "[Aktivasyon]\nT1=0\n", withBook);
        QVERIFY(!s.form->Table1->active());
        platform::clearShownMessages();
        for (const char* name : {"Geri1", "Ileri1"})
            QVERIFY2(!s.form->findChild<QAction*>(QLatin1String(name))->isEnabled(), name);
        for (const char* name : {"BtnGeri", "BtnIleri"})
            QVERIFY2(!s.form->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
        auto* yeni = s.form->findChild<QWidget*>(QStringLiteral("BtnYeni"));
        QTest::mouseClick(yeni, Qt::LeftButton);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(platform::shownMessages().size(), 1);
        QCOMPARE(platform::shownMessages().first().text,
                 QStringLiteral("Kitap açık değil; bu işlem yapılamaz."));
    }

    // A book closed by the settings file opens again from the menu, and the
    // next close records it open.
    void closedBookOpensFromTheMenu() {
        Scene s(bookPasswordSection + "[Aktivasyon]\nT1=0\n", true);
        QVERIFY(!s.form->Table1->active());
        s.openFromMenu(s.ws.bookPath());
        QVERIFY(platform::shownMessages().isEmpty());
        QVERIFY(s.form->Table1->active());
        QCOMPARE(s.form->TreeView1->topLevelItemCount(), 1);
        QCOMPARE(s.form->TreeView1->currentItem()->text(0), QStringLiteral("Başlarken"));
        QCOMPARE(s.page(), QStringLiteral("bir"));
        QCOMPARE(s.panel(0), QStringLiteral("  Toplam 2 konu - Gösterilen  1."));
        QVERIFY(s.form->close());
        QCOMPARE(s.value("Aktivasyon", "T1"), QStringLiteral("1"));
    }

    // After a start on a missing book, the menu opens the book once it is
    // there; the user's settings are kept all along.
    void missingBookThenOpenFromTheMenu() {
        Scene s(userSettings, false);
        QCOMPARE(platform::shownMessages().size(), 1);
        s.makeBook();
        s.openFromMenu(s.ws.bookPath());
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(s.form->Table1->active());
        QCOMPARE(s.page(), QStringLiteral("bir"));
        QVERIFY(!s.shown("BtnKes"));
    }

    // A file that is no book: one report, no book shown, no counter of the
    // book closed, and the settings file keeps the book open for next time.
    void fileThatIsNoBook() {
        Scene s(userSettings, true);
        testsupport::writeFile(s.ws.path("bozuk.mdb"), "bu bir kitap değil");
        s.openFromMenu(s.ws.path("bozuk.mdb"));
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages().first().type == platform::MsgDlgType::Error);
        QVERIFY(!s.form->Table1->active());
        QCOMPARE(s.form->TreeView1->topLevelItemCount(), 0);
        QCOMPARE(s.page(), QString());
        QCOMPARE(s.panel(0), QString());
        QCOMPARE(s.panel(1), QString());
        QVERIFY(s.form->close());
        QCOMPARE(s.value("Aktivasyon", "T1"), QStringLiteral("1"));
    }

    // A cancelled dialog changes nothing.
    void cancelledDialogChangesNothing() {
        Scene s(userSettings, true);
        s.openFromMenu(QString());
        QCOMPARE(platform::lastFileDialogFilters(),
                 (QStringList{"Kitap Dosyaları (*.mdb)", "Tüm Dosyalar (*)"}));
        QVERIFY(s.form->Table1->active());
        QCOMPARE(s.page(), QStringLiteral("bir"));
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // A page being edited: the closing question first. "Evet" stores it,
    // "Hayır" drops it, and backing out keeps the page being edited.
    void editedPageIsAskedAbout_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("reopened");
        QTest::newRow("Evet") << int(platform::mbYes) << "ekbir" << true;
        QTest::newRow("Hayır") << int(platform::mbNo) << "bir" << true;
        QTest::newRow("Esc") << int(platform::mbCancel) << "ekbir" << false;
    }
    void editedPageIsAskedAbout() {
        QFETCH(int, answer);
        QFETCH(QString, page);
        QFETCH(bool, reopened);
        Scene s(userSettings, true);
        s.form->Yazi->setFocus();
        s.form->Yazi->moveCursor(QTextCursor::Start);
        QTest::keyClicks(s.form->Yazi, "ek");
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        platform::setNextAnswer(answer);
        s.openFromMenu(s.ws.bookPath());
        QCOMPARE(platform::shownMessages().size(), 1);
        QCOMPARE(platform::shownMessages().first().text,
                 QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"));
        QCOMPARE(s.page(), page);
        QCOMPARE(s.form->Table1->state(),
                 reopened ? data::TableState::Browse : data::TableState::Edit);
    }
};

SK_TEST_MAIN(TestKitapOpen)
#include "test_kitap_open.moc"
