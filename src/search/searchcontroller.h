#pragma once

#include "data/backgroundwork.h"
#include "search/query.h"
#include "search/searchindex.h"

#include <QObject>

#include <functional>
#include <memory>

class QCheckBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QTimer;

namespace data {
class BookTable;
}
namespace platform {
class StatusPanels;
}
namespace richedit {
class RichEdit;
}

namespace search {

class CountWorker;
class IndexBuilder;

// Searching the whole book: the command "Kitapta Ara" opens a panel docked
// beside the tree with a query box, the letters option and the results
// (topic, subtopic and a snippet of the page with the hits in bold), which
// follow the typing after a short pause. Enter or a click opens a result's
// page through the tree and selects the hit; F3 and Shift+F3 in the panel go
// to the next and previous hit across the pages.
//
// The index is built after the window shows, on a worker thread, with its
// progress in the status bar, and follows every post and delete of the
// window's own and, before each search, every change of other programs.
class SearchController : public QObject {
    Q_OBJECT
public:
    // Shows a page the way a click in the tree does (the page being edited
    // stored or kept as the user says); false when the page shown stays.
    using OpenPage = std::function<bool(qint64 rowid)>;

    SearchController(data::BookTable* table, OpenPage openPage, richedit::RichEdit* editor,
                     platform::StatusPanels* status, QMainWindow* window);
    ~SearchController() override;

    QDockWidget* panel() const { return m_dock; }
    // The index being built, for tests that wait for it.
    bool building() const;
    // The first build came to its end (or the book is searched by reading it).
    bool isReady() const { return m_ready; }
    // What a user expects of the panel after a restart. The query itself is
    // not kept: it holds the book's words, which never go to disk in the
    // clear.
    struct PanelState {
        bool shown = false;
        // "Türkçe harfleri ayırt etme" ticked.
        bool plainLetters = true;
        Qt::DockWidgetArea area = Qt::LeftDockWidgetArea;
        bool floating = false;
        // The width beside the tree, the height above or under the page;
        // 0 keeps the laid-out size.
        int size = 0;
    };
    PanelState panelState() const;
    // Applied when the window is shown, so that sizes take.
    void setPanelState(const PanelState& state);

    // Another book (or none) is shown: the index follows it.
    void bookChanged();
    // Runs the search now instead of after the pause.
    void searchNow();
    // The counts of the last search are still being made.
    bool counting() const;

Q_SIGNALS:
    // A search was run and its results are shown.
    void searched();
    // The counts of the last search are shown, and the list holds all the
    // pages it lists.
    void counted();
    // The first build of the index came to its end (or found nothing to do).
    void indexReady();

private:
    void KitapAra1Click();
    void startBuild();
    void resumeBuild();
    void buildFinished(const QString& error, bool noIndex);
    void tableWritten();
    void updateDone(const QString& error);
    void settleUpdate();
    void runSearch();
    void openResult(int row);
    void goToHit(bool forward);
    bool selectHit(int row, bool forward, bool fromCaret);
    BookAccess bookAccess() const;
    bool openIndex();
    void dropIndex();
    void fillList();
    void startCounting();
    void countSome();
    void countsDone(const Results& results);
    void stopCounting();
    void showCount();
    void forgetIndex();
    void rebuildIndex();
    int dockedSize() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    data::BookTable* m_table;
    OpenPage m_openPage;
    richedit::RichEdit* Yazi;
    platform::StatusPanels* m_status;
    QMainWindow* m_window;

    QDockWidget* m_dock = nullptr;
    QLineEdit* m_query = nullptr;
    QCheckBox* m_plainLetters = nullptr;
    QLabel* m_count = nullptr;
    QListWidget* m_list = nullptr;
    QTimer* m_pause = nullptr;
    QTimer* m_retry = nullptr;
    int m_retries = 0;

    IndexBuilder* m_builder = nullptr;
    std::unique_ptr<SearchIndex> m_index;
    // The book has no index (no identity, read-only): searches read the pages.
    bool m_scanOnly = false;
    bool m_ready = false;
    Query m_lastQuery;
    Results m_results;
    // The counts made after the first screen, a slice at a time.
    std::unique_ptr<Counting> m_counting;
    QTimer* m_countTimer = nullptr;
    // The counts of a query with Turkish letters told apart, on a worker.
    CountWorker* m_countWorker = nullptr;
    // The panel's size as last seen docked, for the view settings.
    int m_panelSize = 0;
    // The index taking in the page just stored, on a worker while the
    // window goes on; whatever reads the index waits for it first. Declared
    // after the index, so that it ends before the index goes.
    std::unique_ptr<data::BackgroundWork> m_update;
    bool m_recountAfterUpdate = false;
};

} // namespace search
