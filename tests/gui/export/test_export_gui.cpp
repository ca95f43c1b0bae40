// The export from the main window ("Dosya" > "Dışa Aktar ..."), its dialog,
// progress and cancel, and the print preview's long page and whole topic.

#include "app/kitap.h"
#include "export/exportcontroller.h"
#include "guifixture.h"
#include "platform/filedialog.h"
#include "platform/messagedlg.h"
#include "print/previewwindow.h"
#include "print/print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QToolBar>

using testsupport::DialogScript;
using testsupport::Page;

namespace {

QList<Page> fixturePages() {
    QList<Page> pages = {{"Giriş", "Başlarken", testsupport::rtfPage("birinci sayfa")},
                         {"Giriş", "Kurulum", testsupport::rtfPage("ikinci sayfa")},
                         {"Biçim", "Kalın", testsupport::rtfPage("üçüncü sayfa")},
                         {"Uzun", "Uzun Sayfa",
                          testsupport::rtfPage(QStringLiteral("uzun satır ").repeated(3000) +
                                               QStringLiteral("SONU"))}};
    for (int i = 0; i < 100; ++i)
        pages.append({"Çok", QStringLiteral("Sayfa %1").arg(i),
                      testsupport::rtfPage(QStringLiteral("metin ").repeated(200))});
    return pages;
}

struct Scene : testsupport::BookScene {
    std::unique_ptr<TForm2> form2;
    Scene() : BookScene(fixturePages(), Show::Hidden) {
        form2 = std::make_unique<TForm2>(form->Table1);
        showWindow(Show::Exposed);
    }
    bookexport::ExportController* controller() const {
        return form->findChild<bookexport::ExportController*>(QStringLiteral("ExportController"));
    }
    print::PreviewWindow* preview() const { return form2->QuickRep1->previewWindow(); }
};

// A dialog step: chooses what, the format and the target, then exports.
DialogScript::Step choose(const char* what, bookexport::Format format, const QString& target) {
    return [=](QWidget* dialog) {
        dialog->findChild<QRadioButton*>(QLatin1String(what))->click();
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("CbBicim"));
        formats->setCurrentIndex(formats->findData(int(format)));
        // The target comes from the file dialog, as a person picks it.
        platform::setNextFileName(target);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnGozat")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnTamam")),
                          Qt::LeftButton);
    };
}

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void clickCommand(print::PreviewWindow* preview, const char* name) {
    auto* action = preview->findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    auto* bar = preview->findChild<QToolBar*>(QStringLiteral("PreviewToolBar"));
    QWidget* button = bar->widgetForAction(action);
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestExportGui : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { platform::setFileDialogsUnattended(true); }
    void init() { testsupport::clearDialogs(); }

    // The current topic as text; the choices are remembered in a section of
    // their own and offered again next time.
    void exportTopicAndRememberChoices() {
        Scene s;
        s.clickNode(s.node("Giriş", "Kurulum"));
        const QString target = s.ws.path(QStringLiteral("giriş.txt"));
        QSignalSpy finished(s.controller(), &bookexport::ExportController::finished);
        DialogScript script;
        script.then(QStringLiteral("DisaAktarDlg"),
                    choose("RbKonu", bookexport::Format::Text, target));
        s.action("DisaAktar1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished[0][0].toBool(), true);
        const QString text = fileText(target);
        QVERIFY(text.contains(QStringLiteral("Başlarken")));
        QVERIFY(text.contains(QStringLiteral("ikinci sayfa")));
        QVERIFY(!text.contains(QStringLiteral("Kalın")));
        QCOMPARE(s.value("DisaAktar", "Bicim"), QStringLiteral("txt"));
        QCOMPARE(s.value("DisaAktar", "Kapsam"), QStringLiteral("1"));
        QCOMPARE(s.value("DisaAktar", "Hedef"), target);

        // The next time the dialog opens with them; an existing target asks first.
        QString format;
        QString shownTarget;
        bool topicChosen = false;
        DialogScript again;
        again.then(QStringLiteral("DisaAktarDlg"), [&](QWidget* dialog) {
            format = dialog->findChild<QComboBox*>(QStringLiteral("CbBicim"))->currentText();
            shownTarget = dialog->findChild<QLineEdit*>(QStringLiteral("EdHedef"))->text();
            topicChosen = dialog->findChild<QRadioButton*>(QStringLiteral("RbKonu"))->isChecked();
            platform::setNextAnswer(platform::mbNo);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnTamam")),
                              Qt::LeftButton);
            QVERIFY(dialog->isVisible()); // "No" keeps the dialog open
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnIptal")),
                              Qt::LeftButton);
        });
        s.action("DisaAktar1")->trigger();
        QCOMPARE(format, bookexport::formatTitle(bookexport::Format::Text));
        QCOMPARE(shownTarget, target);
        QVERIFY(topicChosen);
        QCOMPARE(finished.size(), 1);
    }

    // HTML as a folder from the dialog: the name picked is the folder made,
    // with the contents page and the pages in it, no extension added.
    void exportHtmlFolder() {
        Scene s;
        const QString target = s.ws.path(QStringLiteral("kitap-sitesi"));
        QSignalSpy finished(s.controller(), &bookexport::ExportController::finished);
        DialogScript script;
        script.then(QStringLiteral("DisaAktarDlg"),
                    choose("RbKitap", bookexport::Format::HtmlFolder, target));
        s.action("DisaAktar1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished[0][0].toBool(), true);
        QVERIFY(fileText(target + QStringLiteral("/index.html")).contains(QStringLiteral("Giriş")));
        QVERIFY(!QDir(target).entryList({QStringLiteral("k*.html")}).isEmpty());
        QCOMPARE(s.value("DisaAktar", "Bicim"), QStringLiteral("html-klasor"));
        QCOMPARE(s.value("DisaAktar", "Hedef"), target);
    }

    // "İptal" in the progress dialog stops the export and leaves nothing.
    void cancelFromProgressDialog() {
        // Slowed down, the export is surely still running when "İptal" comes.
        bookexport::setPageHookForTests([] { QThread::msleep(30); });
        const auto unhook = qScopeGuard([] { bookexport::setPageHookForTests({}); });
        Scene s;
        const QString target = s.ws.path(QStringLiteral("kitap.pdf"));
        QSignalSpy finished(s.controller(), &bookexport::ExportController::finished);
        DialogScript script;
        script.then(QStringLiteral("DisaAktarDlg"),
                    choose("RbKitap", bookexport::Format::Pdf, target));
        s.action("DisaAktar1")->trigger();
        QVERIFY(s.controller()->running());
        // The window stays usable while the export runs.
        s.clickNode(s.node("Biçim", "Kalın"));
        QCOMPARE(s.page(), QStringLiteral("üçüncü sayfa"));
        QTRY_VERIFY_WITH_TIMEOUT(s.controller()->progressDialog() &&
                                     s.controller()->progressDialog()->isVisible(),
                                 20000);
        QProgressDialog* progress = s.controller()->progressDialog();
        QTRY_VERIFY(progress->labelText().contains(QStringLiteral(" / ")));
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("İptal"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(finished[0][1].toString().contains(QStringLiteral("iptal edildi")));
        QCOMPARE(QDir(s.ws.path(QString()))
                     .entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // "Sayfanın tamamı" prints a long page over several sheets, each with
    // the band and its number; "Konunun tamamı" prints the topic's pages.
    void wholePageAndWholeTopic() {
        Scene s;
        s.clickNode(s.node("Uzun", "Uzun Sayfa"));
        testsupport::clickButton(*s.form, QStringLiteral("BtnPrint"));
        print::PreviewWindow* preview = s.preview();
        QVERIFY(preview);
        QCOMPARE(preview->previewWidget()->pageCount(), 1);
        clickCommand(preview, "SayfaninTamami");
        QVERIFY(preview->wholePage());
        const int sheets = preview->previewWidget()->pageCount();
        QVERIFY2(sheets >= 3, qPrintable(QString::number(sheets)));

        const QString pdf = s.ws.path(QStringLiteral("uzun.pdf"));
        platform::setNextFileName(pdf);
        clickCommand(preview, "SaveReport");
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QStringList pages = QString::fromUtf8(text.readAllStandardOutput())
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), sheets);
        for (int i = 0; i < sheets; ++i) {
            // The text tool breaks lines where it likes.
            const QString sheet = QString(pages[i]).replace(
                QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
            QVERIFY2(sheet.contains(QStringLiteral("Uzun Sayfa")), qPrintable(sheet.left(300)));
            QVERIFY2(
                pages[i].contains(QRegularExpression(QStringLiteral("(^|\\n)%1\\s*$").arg(i + 1))),
                qPrintable(pages[i].right(40)));
        }
        QVERIFY(pages.last().contains(QStringLiteral("SONU")));
        QString all = pages.join(QLatin1Char(' '));
        all.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        // Every line is there, and only once: no line next to a sheet's edge
        // is also on the sheet beside it, hidden by the clip. (A line may end
        // between the two words, so the second word is counted.)
        QVERIFY2(all.count(QStringLiteral("uzun satır")) >= 3000 - sheets,
                 qPrintable(QString::number(all.count(QStringLiteral("uzun satır")))));
        QCOMPARE(all.count(QStringLiteral("satır")), 3000);

        clickCommand(preview, "SayfaninTamami");
        QCOMPARE(preview->previewWidget()->pageCount(), 1);

        s.clickNode(s.node("Giriş", "Kurulum"));
        testsupport::clickButton(*s.form, QStringLiteral("BtnPrint"));
        clickCommand(preview, "KonununTamami");
        QCOMPARE(preview->previewWidget()->pageCount(), 2);
    }
};

SK_TEST_MAIN(TestExportGui)
#include "test_export_gui.moc"
