#pragma once

#include "data/booktable.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QTreeWidgetItem;
class QWidget;
class TopicTree;

namespace bound {
class DBRichEdit;
} // namespace bound
namespace data {
class BookUpgrade;
class DataSource;
} // namespace data
namespace platform {
class StatusPanels;
} // namespace platform

// The book subsystem: opens the book named by the program paths, fills the
// topic tree and keeps it in step with the book table's events, stores names
// edited in the tree, and owns the record commands: "Yeni" (Yeni1), "Sil"
// (Sil1), "Düzenle" (DataSetEdit1), "Kaydet" (DataSetPost1, and its menu
// twin Kaydet1). Once the window is shown it brings the book file up to the
// current layout, with its progress in the status bar.
//
// The book's password is read once per opening into the book table, which
// is its one holder; the controller keeps no copy.
class BookController : public QObject {
    Q_OBJECT
public:
    // The window's table takes the book and its password from the program
    // paths and, `inBackground`, starts reading it while the rest of the
    // window is built; open() finishes that work.
    static void beginOpening(data::BookTable* table, bool inBackground);

    // Runs before a book file is opened and may change it first (an old
    // book is offered for conversion, which can give it a new password);
    // false leaves the book closed, as for a book that cannot be opened.
    using Preparation =
        std::function<bool(const QString& fileName, QString& password, QWidget* parent)>;
    void setPreparation(Preparation prepare) { m_prepare = std::move(prepare); }

    BookController(data::BookTable* table, data::DataSource* source, TopicTree* tree,
                   bound::DBRichEdit* editor, platform::StatusPanels* status, QWidget* window);
    ~BookController() override;

    // Starts reading the book the window will open, before the window is
    // made; the window's table takes the work over. Only for a book that
    // needs no preparation.
    static void openEarly();

    // Opens the book (offering an old book for conversion) and fills the
    // tree with its first page shown.
    void open();
    // Closes the book shown and opens another file in its place. A known
    // password (a book just made) is used as it is, without the preparation.
    void openFile(const QString& fileName, const QString& knownPassword = QString());
    // Closes the book shown: an empty tree, no counter.
    void closeBook();
    // With quiet set, a book that cannot be opened is not reported: the
    // reason is kept in openError() for the window to show.
    void setQuietOpening(bool quiet) { m_quiet = quiet; }
    QString openError() const { return m_openError; }
    // Brings a book open for writing up to the current layout (once).
    void startLayoutUpgrade();

    QAction* editCommand() const { return m_edit; }
    QAction* postCommand() const { return m_post; }

    // The shared path list: empty or [Konu, Altkonu] of one record.
    QStringList PathList;
    QStringList& GetFieldList();

    // Asks what to do with a page being edited; false means the user backed
    // out and the page is still being edited.
    bool askToSave();
    // Brings the record commands' enabled state up to date (runs when idle).
    void UpdateActions();

    // Handlers.
    void BtnYeniClick();
    void BtnSilClick();
    void TreeView1Change(QTreeWidgetItem* node);
    void TreeView1Rename(const QStringList& path, const QString& text);
    void Table1AfterInsert();
    void Table1BeforeEdit();
    void Table1AfterPost();
    void Table1BeforeDelete();
    void Table1AfterDelete();
    void Table1AfterScroll();

Q_SIGNALS:
    // A book was opened, or tried and left closed, or closed.
    void bookChanged();

private:
    void clearBook();
    void createCommands();
    void openBook();
    void fillTree();
    void syncPageSource();
    void selectNode(QTreeWidgetItem* node);
    void selectShownPage();
    void TreeView1SelectionChange();
    // The selected node is a page and it is the one shown.
    bool pageShown() const;
    bool canRenameInTree() const;
    void renameSubtopic(const QStringList& path, const QString& text);
    void renameTopic(const QString& from, const QString& to);
    void makeWayForWrite();
    void resumeLayoutUpgrade();
    // Runs work that may store the page being edited. When the store finds
    // the page changed by another program, the user chooses what becomes of
    // the typed text, and with that settled the work runs again. False when
    // the user backed out: the page is still being edited.
    bool storeOrResolve(const std::function<void()>& work);
    bool resolveConflict();
    void keepBothTexts();
    void showOtherVersion();

    data::BookTable* m_table;
    data::DataSource* m_source;
    TopicTree* m_tree;
    bound::DBRichEdit* m_editor;
    platform::StatusPanels* m_status;
    QWidget* m_window;
    Preparation m_prepare;
    QAction* m_edit = nullptr;
    QAction* m_post = nullptr;
    data::BookUpgrade* m_layoutUpgrade = nullptr;
    bool m_quiet = false;
    bool m_passwordKnown = false;
    QString m_openError;

    bool m_treeUpdating = false;  // the after-post update holds back selection changes
    bool m_choosingPage = false;  // the selection change is going to a chosen page
    bool m_scrollPending = false; // the record counter waits for the fill to end

public:
    // Shows the page as a click on its node in the tree does (the save
    // question included); true when that page is shown afterwards.
    bool openPage(data::Bookmark bookmark);
};
