#pragma once

#include "print/topicpage.h"

#include <QList>
#include <QMainWindow>

#include <functional>

class QFileDialog;
class QLabel;
class QPagedPaintDevice;
class QPainter;
class QPrintPreviewWidget;
class QPrinter;

namespace print {

// The print preview of one page: zoom to the whole page, to 100 % and to the
// page width; first, previous, next and last page; printer set-up;
// print; save as PDF or as a prepared report, and load a prepared report;
// close; a status line with the zoom, the page number and, when the
// page's text is longer than the sheet, a note that the rest is not printed. It is an ordinary
// window: the main window stays usable while it is open.
class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    // The printer holds the print settings; it outlives the window.
    explicit PreviewWindow(QPrinter* printer, QWidget* parent = nullptr);

    // Shows the page, laid out anew.
    void setPage(const TopicPage& page);
    const TopicPage& page() const { return m_page; }
    // Where the parts of the page were drawn the last time.
    const PrintedPage& printedPage() const { return m_printed; }
    QPrintPreviewWidget* previewWidget() const { return m_preview; }

    void zoomWholePage();
    void zoom100();
    void zoomPageWidth();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void printerSetup();
    void printReport();
    void saveReport();
    void loadReport();
    // "Sayfanın tamamı": the page over as many sheets as it needs instead of
    // the one sheet (the default).
    void setWholePage(bool whole);
    bool wholePage() const { return m_wholePage; }
    // The pages printed when the whole topic is asked for ("Konunun
    // tamamı"); without them only the page is printed.
    void setTopicPages(std::function<QList<TopicPage>()> topicPages) {
        m_topicPages = std::move(topicPages);
    }
    void setWholeTopic(bool whole);
    bool wholeTopic() const { return m_wholeTopic; }

private:
    void createActions();
    void paintPage(QPrinter* printer);
    // The sheets of the page as chosen: one, the whole page, or the whole topic.
    void drawSheets(QPainter& painter, QPagedPaintDevice* device);
    void updateStatus();
    void showTopLeft();
    QAction* addCommand(const char* name, const QString& text, const QKeySequence& key,
                        std::function<void()> work);

    QPrinter* m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_cutLabel = nullptr; // says when the page's text did not fit on the sheet
    QFileDialog* m_saveDialog = nullptr;
    bool m_wholePage = false;
    bool m_wholeTopic = false;
    std::function<QList<TopicPage>()> m_topicPages;
    QFileDialog* m_loadDialog = nullptr;
    TopicPage m_page;
    PrintedPage m_printed;
    bool m_paintFailed = false;
};

} // namespace print
