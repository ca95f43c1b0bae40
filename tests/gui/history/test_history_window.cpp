// The page history and the deleted pages through the main window: posts
// kept as versions, one shown and restored from "Sayfa Geçmişi"; a deleted
// page restored from "Silinenler" into its place in the tree; and the first
// post of the day making a backup, with one message when it cannot.

#include "data/pagehistory.h"
#include "guifixture.h"
#include "history/historycontroller.h"
#include "platform/messagedlg.h"
#include "settings/ayar.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;

namespace {

void postTyped(BookScene& s, const QString& text) {
    typeInPage(s.window(), text);
    idle();
    s.action("Kaydet1")->trigger();
    QCOMPARE(s.state(), data::TableState::Browse);
}

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        clearDialogs();
        platform::clearShownMessages();
    }

    // Three posts give three versions, newest first; the oldest is shown
    // read-only and restored as a new post, which the history keeps too.
    void restoreTheFirstVersion() {
        BookScene s;
        s.clickNode(s.node("Giriş", "Başlarken"));
        const QByteArray original = s.storedPage("Başlarken");
        const QString shownBefore = s.page();
        for (const QString& word :
             {QStringLiteral(" bir"), QStringLiteral(" iki"), QStringLiteral(" uc")})
            postTyped(s, word);
        QVERIFY(s.page().endsWith("bir iki uc"));

        int rows = -1;
        QString preview;
        bool previewReadOnly = false;
        DialogScript script;
        script.then("SayfaGecmisiDlg", [&](QWidget* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>("GecmisListesi");
            rows = list->topLevelItemCount();
            list->setCurrentItem(list->topLevelItem(rows - 1));
            auto* shown = dialog->findChild<QTextEdit*>("GecmisOnizleme");
            preview = shown->toPlainText().trimmed();
            previewReadOnly = shown->isReadOnly();
            QTest::mouseClick(dialog->findChild<QPushButton*>("GeriYukle"), Qt::LeftButton);
            // A restore that failed leaves the dialog open: closed here so
            // that the checks below report it.
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->reject();
        });
        s.action("SayfaGecmisi1")->trigger();
        QCOMPARE(script.done(), 1);
        QCOMPARE(rows, 3);
        QCOMPARE(preview, shownBefore);
        QVERIFY(previewReadOnly);
        QCOMPARE(s.page(), shownBefore);
        QCOMPARE(s.storedPage("Başlarken"), original);
        QCOMPARE(s.state(), data::TableState::Browse);

        // The restore is a version of its own: the text it replaced is there.
        DialogScript again;
        again.then("SayfaGecmisiDlg", [&](QWidget* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>("GecmisListesi");
            rows = list->topLevelItemCount();
            preview = dialog->findChild<QTextEdit*>("GecmisOnizleme")->toPlainText().trimmed();
            static_cast<QDialog*>(dialog)->reject();
        });
        s.action("SayfaGecmisi1")->trigger();
        QCOMPARE(rows, 4);
        QVERIFY(preview.endsWith("bir iki uc"));
    }

    // "Sil" asks as before and the page leaves the tree; from "Silinenler"
    // it comes back where it was, with its text.
    void deletedPageComesBack() {
        BookScene s;
        const QByteArray stored = s.storedPage("Kurulum");
        s.clickNode(s.node("Giriş", "Kurulum"));
        platform::setNextAnswer(platform::mbYes);
        s.action("Sil1")->trigger();
        QVERIFY(platform::shownMessages().last().text.contains("Kurulum"));
        QVERIFY(!s.node("Giriş", "Kurulum"));
        QCOMPARE(s.storedPage("Kurulum"), QByteArray("<missing>"));

        QStringList listed;
        DialogScript script;
        script.then("SilinenlerDlg", [&](QWidget* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>("SilinenlerListesi");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed << list->topLevelItem(i)->text(0) + "/" + list->topLevelItem(i)->text(1);
            list->setCurrentItem(list->topLevelItem(0));
            QTest::mouseClick(dialog->findChild<QPushButton*>("GeriYukle"), Qt::LeftButton);
            listed << QString::number(list->topLevelItemCount());
            static_cast<QDialog*>(dialog)->reject();
        });
        s.action("Silinenler1")->trigger();
        QCOMPARE(script.done(), 1);
        QCOMPARE(listed, (QStringList{"Giriş/Kurulum", "0"}));
        QVERIFY(s.node("Giriş", "Kurulum"));
        QVERIFY(treeLines(s.window()).contains("Giriş/Kurulum"));
        QCOMPARE(s.storedPage("Kurulum"), stored);
    }

    // Deleted for good from the list: asked first, then gone from the list.
    void deletedForGood() {
        BookScene s;
        s.clickNode(s.node("Biçim", "Kalın"));
        platform::setNextAnswer(platform::mbYes);
        s.action("Sil1")->trigger();
        int left = -1;
        DialogScript script;
        script.then("SilinenlerDlg", [&](QWidget* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>("SilinenlerListesi");
            list->setCurrentItem(list->topLevelItem(0));
            platform::setNextAnswer(platform::mbYes);
            QTest::mouseClick(dialog->findChild<QPushButton*>("KaliciSil"), Qt::LeftButton);
            left = list->topLevelItemCount();
            static_cast<QDialog*>(dialog)->reject();
        });
        s.action("Silinenler1")->trigger();
        QCOMPARE(left, 0);
        QVERIFY(platform::shownMessages().last().text.contains("kalıcı"));
        QVERIFY(data::history::deletedPages(s.table()->connection()).isEmpty());
    }

    // The first post of the day makes the day's backup in the folder of the
    // settings; a folder that cannot be written gives one message, and the
    // posts go on.
    void backupAtFirstPost_data() {
        QTest::addColumn<bool>("writable");
        QTest::newRow("folder") << true;
        QTest::newRow("folder that cannot be written") << false;
    }
    void backupAtFirstPost() {
        QFETCH(bool, writable);
        BookScene s(BookScene::Later{});
        s.makeBook(standardPages());
        testsupport::writeFile(s.path("engel"), "bir dosya");
        const QString folder = writable ? s.path("yedek") : s.path("engel/yedek");
        s.writeIni(bookPasswordSection + "[Gecmis]\nYedekKlasoru=" + folder.toUtf8() + "\n");
        s.openWindow();
        auto* controller = s.window().findChild<HistoryController*>("HistoryController");
        QVERIFY(controller);
        QSignalSpy done(controller, &HistoryController::backupDone);
        s.clickNode(s.node("Giriş", "Başlarken"));
        postTyped(s, " yedek");
        QVERIFY(done.wait(10000));
        postTyped(s, " ikinci");
        QTest::qWait(100);
        QCOMPARE(done.size(), 1);
        const QString error = done.first().first().toString();
        const QDate today = QDate::currentDate();
        if (writable) {
            QCOMPARE(error, QString());
            QVERIFY(data::backup::exists(s.ws.bookPath(), folder, today));
        } else {
            QVERIFY(error.contains(QStringLiteral("yedeği alınamadı")));
            int shown = 0;
            for (const auto& message : platform::shownMessages())
                shown += message.text.contains(QStringLiteral("yedeği alınamadı")) ? 1 : 0;
            QCOMPARE(shown, 1);
        }
        QVERIFY(s.storedPage("Başlarken").contains("ikinci"));
    }

    // The settings dialog's page sets the budget and the backup folder the
    // controller then uses; other sections of the settings file stay.
    void settingsPageSetsTheBudget() {
        BookScene s(BookScene::Later{});
        s.makeBook(standardPages());
        s.writeIni(bookPasswordSection);
        s.openWindow();
        auto* controller = s.window().findChild<HistoryController*>("HistoryController");
        QCOMPARE(controller->budget(), (data::history::Budget{30, 50LL << 20}));
        {
            TAyarFrm dialog(&s.window());
            dialog.findChild<QSpinBox*>("GecmisGun")->setValue(7);
            dialog.findChild<QSpinBox*>("GecmisMB")->setValue(3);
            dialog.findChild<QLineEdit*>("YedekKlasoru")->setText(s.path("yedekler"));
            dialog.findChild<QPushButton*>("BtnGecmis")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(controller->budget(), (data::history::Budget{7, 3LL << 20}));
        QCOMPARE(controller->backupFolder(), s.path("yedekler"));
        QCOMPARE(s.value("Veritabani", "Sifre"), bookPassword);
        QVERIFY(s.ini().indexOf("[Veritabani]") < s.ini().indexOf("[Gecmis]"));
    }
};

SK_TEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
