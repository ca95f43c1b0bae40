// The print command and its preview window, through the real widgets: what
// the preview shows, its zoom, page and file commands, printing to a file,
// and the main window staying usable while it is open.

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/filedialog.h"
#include "platform/messagedlg.h"
#include "print/preparedreport.h"
#include "print/previewwindow.h"
#include "print/print.h"
#include "rtf/rtf.h"

#include <QDialog>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

using testsupport::Page;

namespace {

QList<Page> fixturePages() {
    return {
        {"Giriş", "Başlarken", testsupport::rtfPage("birinci sayfa")},
        {"Giriş", "Kurulum", testsupport::rtfPage("ikinci sayfa")},
        {"Biçim", "Kalın", testsupport::rtfPage("üçüncü sayfa")},
        {"Uzun", "Uzun Sayfa", testsupport::rtfPage(QStringLiteral("uzun satır ").repeated(3000))}};
}

QString plain(const QByteArray& rtfBytes) {
    QTextDocument document;
    rtf::read(rtfBytes, &document);
    return rtf::plainText(&document);
}

void clickButton(QWidget* window, const char* name) {
    auto* button = window->findChild<QToolButton*>(QLatin1String(name));
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks the preview's tool bar button of an action.
void clickCommand(print::PreviewWindow* preview, const char* name) {
    auto* action = preview->findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    auto* bar = preview->findChild<QToolBar*>(QStringLiteral("PreviewToolBar"));
    QWidget* button = bar->widgetForAction(action);
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

QString label(print::PreviewWindow* preview, const char* name) {
    auto* l = preview->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
}

// Keeps screenshots when SK_SCREENSHOTS names a folder.
void screenshot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("SK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

struct Scene : testsupport::BookScene {
    std::unique_ptr<TForm2> form2;
    Scene() : BookScene(fixturePages(), Show::Hidden) {
        form2 = std::make_unique<TForm2>(form->Table1);
        showWindow(Show::Exposed);
    }
    print::PreviewWindow* preview() const { return form2->QuickRep1->previewWindow(); }
};

} // namespace

class TestPrintPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        platform::setFileDialogsUnattended(true);
        // The program loads Qt's own Turkish texts at start-up.
        platform::installQtTranslations();
    }

    void qtDialogsSpeakTurkish() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
    }

    void init() { testsupport::clearDialogs(); }

    void printShowsTheCurrentPageAndLeavesTheMainWindowUsable() {
        Scene s;
        s.clickNode(s.node("Giriş", "Kurulum"));
        clickButton(s.form.get(), "BtnPrint");
        print::PreviewWindow* preview = s.preview();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->page().konu, QStringLiteral("Giriş"));
        QCOMPARE(preview->page().altkonu, QStringLiteral("Kurulum"));
        QVERIFY(plain(preview->page().aciklama).contains("ikinci sayfa"));
        QCOMPARE(preview->previewWidget()->pageCount(), 1);
        // Not modal: the main window takes clicks while the preview is open.
        QVERIFY(!QApplication::activeModalWidget());
        s.clickNode(s.node("Biçim", "Kalın"));
        QCOMPARE(s.form->Table1->fieldText("Altkonu"), QStringLiteral("Kalın"));
        // The menu command lays the open preview out anew.
        s.form->findChild<QAction*>(QStringLiteral("Yazdir1"))->trigger();
        QCOMPARE(s.preview(), preview);
        QCOMPARE(preview->page().altkonu, QStringLiteral("Kalın"));
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // A page longer than the sheet is cut at the sheet's end: the status
    // line says so, and says nothing for a page that fits.
    void cutPageIsNotedInTheStatusLine() {
        Scene s;
        s.clickNode(s.node("Uzun", "Uzun Sayfa"));
        clickButton(s.form.get(), "BtnPrint");
        auto* note = s.preview()->findChild<QLabel*>(QStringLiteral("CutLabel"));
        QVERIFY(note);
        QVERIFY(s.preview()->printedPage().contentShown < s.preview()->printedPage().contentHeight);
        QCOMPARE(note->text(), QStringLiteral("Metnin tamamı sayfaya sığmadı; sayfanın sonundan "
                                              "sonrası basılmaz."));
        s.clickNode(s.node("Giriş", "Kurulum"));
        s.form->findChild<QAction*>(QStringLiteral("Yazdir1"))->trigger();
        QCOMPARE(note->text(), QString());
    }

    // A topic node shows no page, but the table stands on the subtopic
    // chosen last: that is what prints.
    void topicNodePrintsTheLastSubtopic() {
        Scene s;
        s.clickNode(s.node("Giriş", "Kurulum"));
        s.clickNode(s.node("Biçim"));
        QCOMPARE(s.form->Yazi->toPlainText(), QString());
        clickButton(s.form.get(), "BtnPrint");
        QCOMPARE(s.preview()->page().altkonu, QStringLiteral("Kurulum"));
    }

    // Typed text that the editor has not handed over yet is printed, and the
    // record is not stored by printing.
    void typedTextIsPrintedWithoutStoring() {
        Scene s;
        s.clickNode(s.node("Giriş", "Başlarken"));
        s.form->Yazi->setFocus();
        s.form->Yazi->moveCursor(QTextCursor::End);
        QTest::keyClicks(s.form->Yazi, " ve eklenen");
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        clickButton(s.form.get(), "BtnPrint");
        QVERIFY2(plain(s.preview()->page().aciklama).contains(" ve eklenen"),
                 qPrintable(plain(s.preview()->page().aciklama)));
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        const QByteArray stored = s.storedPage("Başlarken");
        QVERIFY(plain(stored).contains("birinci sayfa"));
        QVERIFY(!plain(stored).contains("eklenen"));
    }

    void zoomAndPageCommands() {
        Scene s;
        clickButton(s.form.get(), "BtnPrint");
        print::PreviewWindow* preview = s.preview();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QCOMPARE(label(preview, "PageLabel"), QStringLiteral("Sayfa 1 / 1"));
        for (const char* name : {"FirstPage", "PreviousPage", "NextPage", "LastPage"})
            QVERIFY2(!preview->findChild<QAction*>(QLatin1String(name))->isEnabled(), name);

        clickCommand(preview, "Zoom100");
        QCOMPARE(preview->previewWidget()->zoomMode(), QPrintPreviewWidget::CustomZoom);
        QCOMPARE(label(preview, "ZoomLabel"), QStringLiteral("Yakınlaştırma: %100"));
        screenshot(preview, QStringLiteral("preview-100"));

        clickCommand(preview, "ZoomPageWidth");
        QCOMPARE(preview->previewWidget()->zoomMode(), QPrintPreviewWidget::FitToWidth);
        const QString widthZoom = label(preview, "ZoomLabel");
        screenshot(preview, QStringLiteral("preview-width"));

        clickCommand(preview, "ZoomWholePage");
        QCOMPARE(preview->previewWidget()->zoomMode(), QPrintPreviewWidget::FitInView);
        QVERIFY(label(preview, "ZoomLabel") != widthZoom);
        QVERIFY(label(preview, "ZoomLabel").startsWith(QStringLiteral("Yakınlaştırma: %")));
        screenshot(preview, QStringLiteral("preview-whole"));

        // Esc closes the preview.
        QPointer<print::PreviewWindow> guard(preview);
        QTest::keyClick(preview, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    void saveAsPdfAndAsPreparedReportThenLoadWithoutTheBook() {
        QTemporaryDir dir;
        print::TopicPage saved;
        {
            Scene s;
            s.clickNode(s.node("Biçim", "Kalın"));
            clickButton(s.form.get(), "BtnPrint");
            print::PreviewWindow* preview = s.preview();
            saved = preview->page();
            platform::setNextFileName(dir.filePath("sayfa.pdf"));
            clickCommand(preview, "SaveReport");
            QCOMPARE(platform::lastFileDialogFilters(),
                     (QStringList{"PDF dosyası (*.pdf)", "Sarmalkent raporu (*.skr)"}));
            platform::setNextFileName(dir.filePath("sayfa.skr"));
            clickCommand(preview, "SaveReport");
            // Cancelling writes nothing.
            platform::setNextFileName(QString());
            clickCommand(preview, "SaveReport");
            QVERIFY(platform::shownMessages().isEmpty());
        }
        QFile pdf(dir.filePath("sayfa.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

        // No book, no main window: the preview opens the prepared report.
        QPrinter printer;
        auto* preview = new print::PreviewWindow(&printer);
        QPointer<print::PreviewWindow> guard(preview);
        preview->show();
        platform::setNextFileName(dir.filePath("sayfa.skr"));
        clickCommand(preview, "LoadReport");
        QCOMPARE(preview->page().konu, saved.konu);
        QCOMPARE(preview->page().altkonu, saved.altkonu);
        QCOMPARE(preview->page().aciklama, saved.aciklama);
        QCOMPARE(preview->printedPage().QRDBRichText1, QRectF(21.17, 21.17, 169.60, 258.50));

        // A file that is no report: an error, the page stays.
        platform::setNextFileName(dir.filePath("sayfa.pdf"));
        clickCommand(preview, "LoadReport");
        QCOMPARE(platform::shownMessages().size(), 1);
        QCOMPARE(platform::shownMessages().last().text,
                 QDir::toNativeSeparators(dir.filePath("sayfa.pdf")) +
                     QStringLiteral(" bir rapor dosyası değil."));
        QCOMPARE(preview->page().altkonu, saved.altkonu);
        clickCommand(preview, "ClosePreview");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    void printsToTheChosenPrinterFile() {
        Scene s;
        QTemporaryDir dir;
        QPrinter* printer = s.form2->QuickRep1->printer();
        printer->setOutputFileName(dir.filePath("printed.pdf"));
        clickButton(s.form.get(), "BtnPrint");
        clickCommand(s.preview(), "PrintReport");
        QVERIFY(platform::shownMessages().isEmpty());
        QFile file(dir.filePath("printed.pdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        // The printer keeps A4 portrait with 10 mm margins.
        const QPageLayout layout = printer->pageLayout();
        QCOMPARE(layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(layout.orientation(), QPageLayout::Portrait);
        QCOMPARE(layout.margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));
    }

    // A printer the page cannot be drawn on (here a file in a folder that
    // does not exist): the Turkish error, no file, and the preview stays.
    void aPrinterThatCannotPrintSaysSo() {
        Scene s;
        QTemporaryDir dir;
        QPrinter* printer = s.form2->QuickRep1->printer();
        const QString target = dir.filePath("yok/printed.pdf");
        printer->setOutputFileName(target);
        clickButton(s.form.get(), "BtnPrint");
        clickCommand(s.preview(), "PrintReport");
        const auto& shown = platform::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].type, platform::MsgDlgType::Error);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Yazdırılamadı: yazıcı hazır değil")),
                 qPrintable(shown[0].text));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(s.preview()->isVisible());
        // A printer that works prints after that.
        testsupport::clearDialogs();
        printer->setOutputFileName(dir.filePath("printed.pdf"));
        clickCommand(s.preview(), "PrintReport");
        QVERIFY(platform::shownMessages().isEmpty());
        QVERIFY(QFileInfo(dir.filePath("printed.pdf")).size() > 0);
    }

    // A page longer than the sheet, printed: one sheet, headed by its
    // names, filled with the page's text from its start (Turkish letters
    // as they are) and cut at the sheet's end.
    void aLongPageIsPrintedOnOneSheetFromItsStart() {
        Scene s;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("uzun.pdf");
        s.form2->QuickRep1->printer()->setOutputFileName(pdf);
        s.clickNode(s.node("Uzun", "Uzun Sayfa"));
        clickButton(s.form.get(), "BtnPrint");
        clickCommand(s.preview(), "PrintReport");
        QVERIFY(platform::shownMessages().isEmpty());

        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(30000));
        const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(infoText));
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("Uzun")), qPrintable(printed.left(300)));
        QVERIFY2(printed.contains(QStringLiteral("Uzun Sayfa")), qPrintable(printed.left(300)));
        const int lines = int(printed.count(QStringLiteral("uzun satır")));
        // The sheet is full, and the rest of the 3000 lines is not printed.
        QVERIFY2(lines > 100, qPrintable(QString::number(lines)));
        QVERIFY2(lines < 3000, qPrintable(QString::number(lines)));
        QVERIFY(printed.indexOf(QStringLiteral("Uzun Sayfa")) <
                printed.indexOf(QStringLiteral("uzun satır")));
    }

    // The printer set-up dialog (printer, copies, pages, and through the
    // printer's properties the orientation) opens over the preview;
    // cancelling it changes nothing.
    void setupDialogsOpenAndCancel_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("printer") << "PrinterSetup"
                                 << "PrinterSetupDialog";
    }
    void setupDialogsOpenAndCancel() {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        Scene s;
        clickButton(s.form.get(), "BtnPrint");
        QString seen;
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen = modal->objectName();
            screenshot(modal, dialog);
            qobject_cast<QDialog*>(modal)->reject();
        });
        clickCommand(s.preview(), command.toLatin1().constData());
        QCOMPARE(seen, dialog);
        QCOMPARE(s.form2->QuickRep1->printer()->copyCount(), 1);
    }
};

SK_TEST_MAIN(TestPrintPreview)
#include "test_printpreview.moc"
