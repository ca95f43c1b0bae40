/*
 * Shows a page as it will be printed and offers zooming, paging, printing, saving and loading.
 * Drawing for the preview, the printer and the multi-sheet PDF meets in drawSheets(), which picks
 * the mode from m_wholeTopic and m_wholePage and leaves the measured result in m_printed. The
 * preview widget asks for its sheets by signal, so a change of page or mode is stored first, then
 * updatePreview() redraws, then updateStatus() refreshes labels and buttons. Commands run through
 * platform::runGuarded(), so the handlers report failure by throwing.
 */
#include "print/previewwindow.h"

#include "platform/application.h"
#include "platform/error.h"
#include "platform/filedialog.h"
#include "platform/guard.h"
#include "print/preparedreport.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace print {

namespace {

// The filter texts double as identifiers: the chosen filter is compared with reportFilter to tell
// the two formats apart.
const QString pdfFilter = QStringLiteral("PDF dosyası (*.pdf)");
const QString reportFilter = QStringLiteral("Sarmalkent raporu (*.skr)");

} // namespace

// The window keeps the printer's pointer and uses it for the preview and the setup dialog, so the
// printer has to outlive the window. The labels and actions must exist before the closing
// updateStatus(), which uses them unchecked.
PreviewWindow::PreviewWindow(QPrinter* printer, QWidget* parent)
    : QMainWindow(parent), m_printer(printer) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Baskı Önizleme"));
    // Closing deletes the window, so it has to be created with new, and a pointer to it is not
    // valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 900);

    m_preview = new QPrintPreviewWidget(m_printer, this);
    m_preview->setObjectName(QStringLiteral("PreviewWidget"));
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PreviewWindow::paintPage);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewWindow::updateStatus);
    setCentralWidget(m_preview);

    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    statusBar()->setObjectName(QStringLiteral("PreviewStatusBar"));
    statusBar()->addWidget(m_zoomLabel);
    statusBar()->addWidget(m_pageLabel);
    m_cutLabel = new QLabel(this);
    m_cutLabel->setObjectName(QStringLiteral("CutLabel"));
    statusBar()->addWidget(m_cutLabel);

    createActions();

    m_saveDialog = new QFileDialog(this, QStringLiteral("Raporu Kaydet"));
    m_saveDialog->setObjectName(QStringLiteral("SaveReportDialog"));
    m_saveDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setFileMode(QFileDialog::AnyFile);
    m_saveDialog->setNameFilters({pdfFilter, reportFilter});
    m_saveDialog->setDefaultSuffix(QStringLiteral("pdf"));
    // The suffix added to a bare name follows the chosen filter: "ders" becomes "ders.skr" under
    // the report filter and "ders.pdf" under the other.
    connect(m_saveDialog, &QFileDialog::filterSelected, m_saveDialog, [this](const QString& f) {
        m_saveDialog->setDefaultSuffix(f == reportFilter ? preparedReportSuffix()
                                                         : QStringLiteral("pdf"));
    });

    m_loadDialog = new QFileDialog(this, QStringLiteral("Rapor Aç"));
    m_loadDialog->setObjectName(QStringLiteral("LoadReportDialog"));
    m_loadDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_loadDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_loadDialog->setFileMode(QFileDialog::ExistingFile);
    m_loadDialog->setNameFilters({reportFilter, QStringLiteral("Tüm dosyalar (*)")});

    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    updateStatus();
}

// Makes a named action whose work runs inside platform::runGuarded(), because handlers such as
// loadReport() throw and an exception must not travel through Qt's event loop. The object name is
// more than a label: updateStatus() and the two mode setters find their actions by it.
QAction* PreviewWindow::addCommand(const char* name, const QString& text, const QKeySequence& key,
                                   std::function<void()> work) {
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    // The two-argument arg() fills both places in one pass, so a percent sign within the text, as
    // in "%100", is not searched for places.
    action->setToolTip(key.isEmpty() ? text
                                     : QStringLiteral("%1 (%2)").arg(
                                           text, key.toString(QKeySequence::NativeText)));
    connect(action, &QAction::triggered, this, [work] { platform::runGuarded(work); });
    return action;
}

void PreviewWindow::createActions() {
    auto* bar = addToolBar(QStringLiteral("Önizleme"));
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* s = style();
    // Adds a command bound to a member function to the bar. SP_CustomBase as the icon means that
    // the command has none and shows its text.
    auto add = [&](const char* name, const QString& text, const QKeySequence& key,
                   void (PreviewWindow::*handler)(),
                   QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        QAction* action = addCommand(name, text, key, [this, handler] { (this->*handler)(); });
        // The action has to be on the bar before widgetForAction() can find its button.
        bar->addAction(action);
        // "ZoomWholePage" ends in "Page" as well, but it has no icon and so never reaches the
        // picture-only step.
        if (icon != QStyle::SP_CustomBase) {
            action->setIcon(s->standardIcon(icon));
            // The page arrows show their pictures alone; the text is their tooltip.
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                button && QByteArray(name).endsWith("Page"))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        return action;
    };
    add("ZoomWholePage", QStringLiteral("Tüm Sayfa"), QKeySequence(Qt::CTRL | Qt::Key_1),
        &PreviewWindow::zoomWholePage);
    add("Zoom100", QStringLiteral("%100"), QKeySequence(Qt::CTRL | Qt::Key_2),
        &PreviewWindow::zoom100);
    add("ZoomPageWidth", QStringLiteral("Sayfa Genişliği"), QKeySequence(Qt::CTRL | Qt::Key_3),
        &PreviewWindow::zoomPageWidth);
    bar->addSeparator();
    add("FirstPage", QStringLiteral("İlk Sayfa"), QKeySequence(Qt::CTRL | Qt::Key_Home),
        &PreviewWindow::firstPage, QStyle::SP_MediaSkipBackward);
    add("PreviousPage", QStringLiteral("Önceki Sayfa"), QKeySequence(Qt::Key_PageUp),
        &PreviewWindow::previousPage, QStyle::SP_MediaSeekBackward);
    add("NextPage", QStringLiteral("Sonraki Sayfa"), QKeySequence(Qt::Key_PageDown),
        &PreviewWindow::nextPage, QStyle::SP_MediaSeekForward);
    add("LastPage", QStringLiteral("Son Sayfa"), QKeySequence(Qt::CTRL | Qt::Key_End),
        &PreviewWindow::lastPage, QStyle::SP_MediaSkipForward);
    bar->addSeparator();
    add("PrinterSetup", QStringLiteral("Yazıcı Ayarları ..."), QKeySequence(),
        &PreviewWindow::printerSetup);
    add("PrintReport", QStringLiteral("Yazdır"), QKeySequence(Qt::CTRL | Qt::Key_P),
        &PreviewWindow::printReport);
    bar->addSeparator();
    add("SaveReport", QStringLiteral("Kaydet ..."), QKeySequence(Qt::CTRL | Qt::Key_S),
        &PreviewWindow::saveReport, QStyle::SP_DialogSaveButton);
    add("LoadReport", QStringLiteral("Aç ..."), QKeySequence(Qt::CTRL | Qt::Key_O),
        &PreviewWindow::loadReport, QStyle::SP_DialogOpenButton);
    bar->addSeparator();
    // The new state comes from the member, not from the action. A click has already switched the
    // check mark, and setWholePage() sets it to the same value; setChecked() does not emit
    // triggered, so the command does not start itself again.
    QAction* whole = addCommand("SayfaninTamami", QStringLiteral("Sayfanın tamamı"), QKeySequence(),
                                [this] { setWholePage(!m_wholePage); });
    whole->setCheckable(true);
    whole->setStatusTip(
        QStringLiteral("Uzun sayfayı gerektiği kadar kâğıda, her birinde başlıkla bas"));
    bar->addAction(whole);
    QAction* topic = addCommand("KonununTamami", QStringLiteral("Konunun tamamı"), QKeySequence(),
                                [this] { setWholeTopic(!m_wholeTopic); });
    topic->setCheckable(true);
    topic->setStatusTip(QStringLiteral("Konunun bütün sayfalarını bas"));
    bar->addAction(topic);
    bar->addSeparator();
    // The lambda needs "this->", since the plain name would mean the local action declared here.
    QAction* close = addCommand("ClosePreview", QStringLiteral("Kapat"),
                                QKeySequence(Qt::Key_Escape), [this] { this->close(); });
    close->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    bar->addAction(close);
}

// Takes a copy of the page, so the caller's may go. The redraw comes before updateStatus() because
// painting renews m_printed, from which the note about cut text is worked out.
void PreviewWindow::setPage(const TopicPage& page) {
    m_page = page;
    setWindowTitle(page.altkonu.isEmpty()
                       ? QStringLiteral("Baskı Önizleme")
                       : QStringLiteral("Baskı Önizleme - %1").arg(page.altkonu));
    m_preview->updatePreview();
    updateStatus();
}

// Serves both the preview and real printing, as the widget emits paintRequested for each. A
// painter that cannot start is only noted in m_paintFailed, since this runs inside a signal;
// printReport() turns the mark into an error.
void PreviewWindow::paintPage(QPrinter* printer) {
    QPainter painter;
    if (!painter.begin(printer)) {
        m_paintFailed = true;
        return;
    }
    drawSheets(painter, printer);
}

// Draws the sheets of the current mode on any paged device; the painter must already be active on
// it. The whole topic comes before the whole page when both are on. Without a m_topicPages
// function the topic mode has no effect, and the choice falls to the other two.
void PreviewWindow::drawSheets(QPainter& painter, QPagedPaintDevice* device) {
    if (m_wholeTopic && m_topicPages) {
        // Every page of the topic, each from a sheet of its own, numbered on.
        int number = 1;
        bool first = true;
        // The pages are fetched anew for every drawing, so each redraw in this mode costs a full
        // call of m_topicPages().
        for (const TopicPage& page : m_topicPages()) {
            // A new sheet is begun between pages only, so there is no blank one at the start or
            // the end.
            if (!first)
                device->newPage();
            first = false;
            // The return value is added to the running number: if the first page adds 3, the
            // second starts at number 4.
            number += drawWholeTopicPage(painter, device, page, number);
        }
        // An empty result clears the measurements of an earlier single page. Otherwise
        // updateStatus() would go on reporting cut text in a mode that continues on further
        // sheets.
        m_printed = PrintedPage();
        return;
    }
    if (m_wholePage) {
        drawWholeTopicPage(painter, device, m_page);
        m_printed = PrintedPage();
        return;
    }
    // Only the single-sheet mode keeps the measurements, because only here can the end of the text
    // be left out.
    m_printed = drawTopicPage(painter, device, m_page);
}

// Can be called from code as well as from the button, so it also brings the check mark into line.
// The action is found by the name given in createActions(); the two must stay the same.
void PreviewWindow::setWholePage(bool whole) {
    m_wholePage = whole;
    findChild<QAction*>(QStringLiteral("SayfaninTamami"))->setChecked(whole);
    m_preview->updatePreview();
    updateStatus();
}

void PreviewWindow::setWholeTopic(bool whole) {
    m_wholeTopic = whole;
    findChild<QAction*>(QStringLiteral("KonununTamami"))->setChecked(whole);
    m_preview->updatePreview();
    updateStatus();
}

// Brings the labels and page buttons into line with the preview. It runs on the widget's
// previewChanged signal and also directly after each command, and it changes nothing in the
// preview itself.
void PreviewWindow::updateStatus() {
    // In "%%1" the first percent sign stays as text and "%1" is replaced, so a factor of 0.85
    // reads "%85", with the sign in front as Turkish writes it.
    m_zoomLabel->setText(
        QStringLiteral("Yakınlaştırma: %%1").arg(qRound(m_preview->zoomFactor() * 100)));
    const int count = m_preview->pageCount();
    // With no pages yet the label reads 0 / 0 rather than naming a current page.
    m_pageLabel->setText(
        QStringLiteral("Sayfa %1 / %2").arg(count ? m_preview->currentPage() : 0).arg(count));
    const int current = m_preview->currentPage();
    // On page 1 of 3 the two backward buttons are off and the forward ones on; with a single page
    // all four are off. The names must match those in createActions(), as the result of
    // findChild() is used unchecked.
    for (const char* name : {"FirstPage", "PreviousPage"})
        findChild<QAction*>(QLatin1String(name))->setEnabled(current > 1);
    for (const char* name : {"NextPage", "LastPage"})
        findChild<QAction*>(QLatin1String(name))->setEnabled(current < count);
    // Less than a millimetre's difference is the layout's rounding, not a cut.
    const bool cut = m_printed.contentHeight - m_printed.contentShown > 0.5;
    m_cutLabel->setText(cut ? QStringLiteral("Metnin tamamı sayfaya sığmadı; sayfanın sonundan "
                                             "sonrası basılmaz.")
                            : QString());
}

void PreviewWindow::zoomWholePage() {
    m_preview->fitInView();
    updateStatus();
}

void PreviewWindow::zoom100() {
    // In the fitting modes the widget works the factor out again when it is resized; custom mode
    // makes 1.0 stay.
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(1.0);
    showTopLeft();
    updateStatus();
}

void PreviewWindow::zoomPageWidth() {
    m_preview->fitToWidth();
    showTopLeft();
    updateStatus();
}

// A zoomed page is shown from its top-left corner, where the names stand.
void PreviewWindow::showTopLeft() {
    // The preview widget has no scrolling functions of its own, so its inner view is looked up
    // among its children. If there is none, the position is left as it is.
    auto* view = m_preview->findChild<QGraphicsView*>();
    if (!view)
        return;
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
}

void PreviewWindow::firstPage() {
    m_preview->setCurrentPage(1);
    updateStatus();
}

void PreviewWindow::previousPage() {
    // There is no check for the first page here: updateStatus() switches the action off there, and
    // its shortcut with it.
    m_preview->setCurrentPage(m_preview->currentPage() - 1);
    updateStatus();
}

void PreviewWindow::nextPage() {
    m_preview->setCurrentPage(m_preview->currentPage() + 1);
    updateStatus();
}

void PreviewWindow::lastPage() {
    m_preview->setCurrentPage(m_preview->pageCount());
    updateStatus();
}

// The printer, the number of copies and the pages to print, and through the
// printer's properties the orientation. Printing itself is "Yazdır".
void PreviewWindow::printerSetup() {
    // The dialog works on the same printer object that the preview draws for, so accepted settings
    // hold for the next printing without being copied.
    QPrintDialog dialog(m_printer, this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    dialog.setWindowTitle(QStringLiteral("Yazıcı Ayarları"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    // An empty preview counts 0 pages; qMax() keeps the range valid as 1 to 1.
    dialog.setMinMax(1, qMax(1, m_preview->pageCount()));
    // Accepting only stores the settings here, so the button is given a neutral text instead of
    // the dialog's own, which may speak of printing.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("Tamam"));
    // Paper size or orientation may have changed, and with them the layout, so the sheets are
    // drawn again. A cancelled dialog needs no redraw.
    if (dialog.exec() == QDialog::Accepted)
        m_preview->updatePreview();
}

// print() emits paintRequested and has run paintPage() by the time it returns, so the mark can be
// read right after it. It is cleared first because an earlier preview drawing may have left it
// set.
void PreviewWindow::printReport() {
    m_paintFailed = false;
    m_preview->print();
    if (m_paintFailed)
        throw platform::Error(
            QStringLiteral("Yazdırılamadı: yazıcı hazır değil ya da seçilmedi. "
                           "\"Yazıcı Ayarları ...\" ile bir yazıcı ya da dosya seçin"));
}

// Picks the format from the file name's suffix, and from the chosen filter only when the name has
// none. Each failure to write is thrown to the guard around the command.
void PreviewWindow::saveReport() {
    QString fileName = platform::runFileDialog(m_saveDialog);
    // An empty name means that no file was chosen, and nothing is written.
    if (fileName.isEmpty())
        return;
    // Lower case makes "DERS.SKR" a report as well. Any suffix other than the report's leads to a
    // PDF under the name as typed.
    QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty()) {
        suffix = m_saveDialog->selectedNameFilter() == reportFilter ? preparedReportSuffix()
                                                                    : QStringLiteral("pdf");
        fileName += QLatin1Char('.') + suffix;
    }
    if (suffix == preparedReportSuffix()) {
        // A report file has room for one page, so m_page alone is stored even while the whole
        // topic is shown.
        savePreparedReport(fileName, m_page);
    } else if (m_wholePage || m_wholeTopic) {
        // The PDF holds the sheets the preview shows.
        QSaveFile file(fileName);
        const QString shown = QDir::toNativeSeparators(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw platform::Error(QStringLiteral("%1 dosyası yazılamadı").arg(shown));
        {
            // The block ends the writer before commit(), as in savePdf(); that function is not
            // used here because it draws a single sheet only.
            QPdfWriter writer(&file);
            writer.setCreator(QStringLiteral("Sarmalkent"));
            writer.setTitle(m_page.altkonu);
            // The layout is set before the painter begins, so that it already holds for the first
            // sheet.
            setTopicPageLayout(&writer);
            QPainter painter;
            if (!painter.begin(&writer))
                throw platform::Error(QStringLiteral("%1 dosyası yazılamadı").arg(shown));
            drawSheets(painter, &writer);
            painter.end();
        }
        if (!file.commit())
            throw platform::Error(QStringLiteral("%1 dosyası yazılamadı").arg(shown));
    } else {
        savePdf(fileName, m_page);
    }
}

void PreviewWindow::loadReport() {
    const QString fileName = platform::runFileDialog(m_loadDialog);
    if (fileName.isEmpty())
        return;
    // Loading throws before setPage() is reached, so a file that cannot be read leaves the page on
    // show unchanged.
    setPage(loadPreparedReport(fileName));
}

} // namespace print
