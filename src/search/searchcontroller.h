#pragma once

#include "search/query.h"
#include "search/searchindex.h"

#include <QObject>

#include <memory>

class BookController;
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
    SearchController(data::BookTable* table, BookController* book, richedit::RichEdit* editor,
                     platform::StatusPanels* status, QMainWindow* window);
    ~SearchController() override;

    QDockWidget* panel() const { return m_dock; }
    // The index being built, for tests that wait for it.
    bool building() const;
    // The first build came to its end (or the book is searched by reading it).
    bool isReady() const { return m_ready; }
    // Runs the search now instead of after the pause.
    void searchNow();

Q_SIGNALS:
    // A search was run and its results are shown.
    void searched();
    // The first build of the index came to its end (or found nothing to do).
    void indexReady();

private:
    void KitapAra1Click();
    void bookChanged();
    void startBuild();
    void resumeBuild();
    void buildFinished(const QString& error, bool noIndex);
    void tableWritten();
    void runSearch();
    void openResult(int row);
    void goToHit(bool forward);
    bool selectHit(int row, bool forward, bool fromCaret);
    BookAccess bookAccess() const;
    bool openIndex();
    void dropIndex();
    void fillList();
    bool eventFilter(QObject* watched, QEvent* event) override;

    data::BookTable* m_table;
    BookController* m_book;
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
};

} // namespace search
