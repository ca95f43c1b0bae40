#pragma once

#include "data/booktable.h"
#include "platform/statuspanels.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>

class QAction;
class QActionGroup;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class QVBoxLayout;
class LinkLabel;
class TopicTree;

namespace data {
class BookUpgrade;
class DataSource;
} // namespace data
namespace bound {
class DBRichEdit;
} // namespace bound
class FormatController;

// The main window: the topic tree on the left, the page editor on the right,
// the main tool bar, the formatting bar, the menus and the status bar. Its
// members are defined in the files of the subsystems they belong to:
// app/kitap.cpp (frame), book/kitap_book.cpp (table and tree events). The
// editor's commands and the formatting bar's controls belong to the
// controllers of editor/, which the frame makes and whose commands the
// menus show.
class TForm1 : public QMainWindow, public platform::StatusPanels {
    Q_OBJECT
public:
    // Creating the window opens the book and fills the topic tree.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;
    // Starts reading the book the window will open, before the window is
    // made; the window's table takes the work over.
    static void openBookEarly();

    // Components the other windows and the tests reach.
    data::BookTable* Table1 = nullptr;
    data::DataSource* DataSource1 = nullptr;
    TopicTree* TreeView1 = nullptr;
    bound::DBRichEdit* Yazi = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QAction* DataSetEdit1 = nullptr;
    QAction* DataSetPost1 = nullptr;
    QSpinBox* Edit1 = nullptr;    // the formatting bar's font-size box (FormatController's)
    LinkLabel* Label34 = nullptr; // the forum link on the main tool bar

    // The shared path list: empty or [Konu, Altkonu] of one record.
    QStringList PathList;
    QStringList& GetFieldList();

    QString panelText(int index) const override;
    void setPanelText(int index, const QString& text) override;

    // Frame operations.
    void SetReadOnly(bool value);
    void FocusEditor();
    void HintAc(const QString& statusText);

    // Docking of the two tool bars: ToolBar1 along the window's left edge or
    // at its top; ToolBar2 above or below the editor. Visibility is kept.
    bool isToolBar1Left() const;
    void setToolBar1Left(bool left);
    bool isToolBar2Top() const;
    void setToolBar2Top(bool top);

    // Handlers.
    void BtnYeniClick();
    void BtnSilClick();
    void Kapat1Click();
    void TreeView1Change(QTreeWidgetItem* node);
    void TreeView1Rename(const QStringList& path, const QString& text);
    void Table1AfterInsert();
    void Table1BeforeEdit();
    void Table1AfterPost();
    void Table1BeforeDelete();
    void Table1AfterDelete();
    void Table1AfterScroll();
    void Timer1Timer();
    void AracCubugu1Click();
    void Bicimlendirme1Click();
    void DurumCubugu1Click();
    // Opening a book file (app/kitap_open.cpp).
    void KitapAc1Click();
    // Print (print/kitap_print.cpp).
    void BtnPrintClick();

    // View settings file (app/kitap_view.cpp): the window's view state in
    // the settings file, written at every close and read when first shown.
    void SaveViewSettings();
    void LoadViewSettings();
    // The shown flags of the formatting bar's controls, by objectName
    // (FormatController keeps them).
    static const QStringList& formatControlNames();
    bool isFormatControlShown(const QString& name) const;
    void setFormatControlShown(const QString& name, bool shown);
    // The width of the tree panel Panel2 (0 when collapsed).
    int treePanelWidth() const;
    void setTreePanelWidth(int width);

    // Settings dialog (settings/kitap_settings.cpp).
    void BtnAyarClick();

    // About box and forum link (about/kitap_about.cpp).
    void Hakkinda1Click();
    void Label34Click();
    void Label34MouseMove();
    void Label34MouseLeave();
    void showForumLabel(Qt::Orientation orientation);

    // Brings the record actions' enabled state up to date (runs when idle).
    void UpdateActions();

    // Set by the start-up sequence when the password gate was refused: the
    // window then closes without its close handling.
    void setSkipCloseHandling(bool skip) { m_skipCloseHandling = skip; }

protected:
    // The bars' own show/hide menu is not offered: the Görünüm menu does that.
    QMenu* createPopupMenu() override { return nullptr; }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The commands the subsystems' controllers made, by name, for the menus
    // and the tool bars to show. A controller's direct child actions are
    // its commands.
    void addCommands(const QObject* controller);
    QAction* command(const char* name) const;
    QHash<QString, QAction*> m_commands;

    // Frame (app/kitap.cpp).
    void createActions();
    void createMenus();
    void createToolBar1();
    void createToolBar2();
    void createPanels();
    void createStatusBar();
    // The editor's controllers: formatting, find, paragraph and insert.
    // They go before the rest of the window (see the destructor).
    void createEditorControllers();
    FormatController* m_format = nullptr;
    QList<QObject*> m_editorControllers;
    void FormShow();
    void FormActivate();
    // Asks what to do with a page being edited; false keeps the window open.
    bool FormClose();

    // Settings dialog and About box commands (settings/, about/).
    void createSettingsCommands();
    void createAboutCommands();
    // Opening a book file chosen by the user (app/kitap_open.cpp).
    QFileDialog* bookDialog(); // made on first use and kept
    QFileDialog* m_bookDialog = nullptr;
    void openBookFile(const QString& fileName);

    // Book (book/kitap_book.cpp).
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

    // The read-only switch of the book's content: while it is on, every
    // command that changes the book or the page is disabled.
    void createBookLock();
    void applyBookLock();
    QActionGroup* m_pageCommands = nullptr;
    QList<QWidget*> m_pageControls;

    // Book file layout (book/kitap_layout.cpp): the book is read while the
    // window is built, and brought up to the current layout once the window
    // is shown.
    void beginOpenBook();
    void startLayoutUpgrade();
    data::BookUpgrade* m_layoutUpgrade = nullptr;
    QString m_bookPassword;

    QLabel* m_panels[4] = {};
    QSplitter* Splitter1 = nullptr;
    QVBoxLayout* m_panel3Layout = nullptr;
    QTimer* Timer1 = nullptr;
    QAction* AracCubugu1 = nullptr;
    QAction* Bicimlendirme1 = nullptr;
    QAction* DurumCubugu1 = nullptr;
    QAction* Kapat1 = nullptr;
    QToolButton* BtnDuzen = nullptr;
    QToolButton* BtnKaydet = nullptr;

    bool m_treeUpdating = false;  // the after-post update holds back selection changes
    bool m_choosingPage = false;  // the selection change is going to a chosen page
    bool m_scrollPending = false; // the record counter waits for the fill to end
    bool m_shownOnce = false;
    // The view settings closed the book at start ("Aktivasyon" "T1" = 0).
    // Only then, or with the book open, does the file get that entry back:
    // a book that could not be opened leaves it as it was.
    bool m_closedBySettings = false;
    bool m_skipCloseHandling = false;
};
