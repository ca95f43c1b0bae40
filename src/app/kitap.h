#pragma once

#include "data/booktable.h"
#include "platform/statuspanels.h"
#include "settings/windowoptions.h"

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
class AboutController;
class StartPage;
namespace platform {
class BookInstance;
} // namespace platform
class BookController;
class LinkLabel;
class TopicTree;

namespace data {
class DataSource;
} // namespace data
namespace bound {
class DBRichEdit;
} // namespace bound
class FormatController;
namespace spell {
class SpellController;
} // namespace spell

// The main window: the topic tree on the left, the page editor on the right,
// the main tool bar, the formatting bar, the menus and the status bar. It
// builds the frame (panels, tool bars, menus, status bar) and the
// subsystems' controllers, which it makes and whose commands its menus and
// tool bars show (app/kitap.cpp).
class TForm1 : public QMainWindow, public platform::StatusPanels, public WindowOptions {
    Q_OBJECT
public:
    // What the window does when it starts without a book: report why (the
    // error box), or show the start page. The program's own start shows the
    // start page: a start without a book named and without "Data.mdb" in the
    // current folder opens none, and a book that cannot be opened leaves
    // its reason on the page. That window also answers a second start on
    // its book (one window per book).
    enum class NoBook { Report, StartPage };

    // Creating the window opens the book and fills the topic tree.
    explicit TForm1(QWidget* parent = nullptr);
    explicit TForm1(NoBook noBook, QWidget* parent = nullptr);
    ~TForm1() override;
    // Starts reading the book the window will open, before the window is
    // made; the window's table takes the work over. An old book waits for
    // the conversion offer.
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

    QString panelText(int index) const override;
    void setPanelText(int index, const QString& text) override;

    // Frame operations.
    void SetReadOnly(bool value) override;
    bool isReadOnly() const override;
    void FocusEditor();
    void HintAc(const QString& statusText);

    // Docking of the two tool bars: ToolBar1 along the window's left edge or
    // at its top; ToolBar2 above or below the editor. Visibility is kept.
    bool isToolBar1Left() const override;
    void setToolBar1Left(bool left) override;
    bool isToolBar2Top() const override;
    void setToolBar2Top(bool top) override;

    // Handlers.
    void Kapat1Click();
    void Timer1Timer();
    void AracCubugu1Click();
    void Bicimlendirme1Click();
    void DurumCubugu1Click();
    // Opening a book file (app/kitap_open.cpp).
    void KitapAc1Click();
    void YeniKitap1Click();
    void KitabiKapat1Click();
    void Kilavuz1Click();
    // Opens a book of the recent list; a missing one is offered for removal.
    void openRecentBook(const QString& fileName);
    void ListeyiTemizle1Click();
    // The start page is on the screen in place of the tree and the editor.
    bool startPageShown() const;
    // The title the window shows: the book's name and the program's.
    QString shownTitle() const;

    // View settings file (app/kitap_view.cpp): the window's view state in
    // the settings file, written at every close and read when first shown.
    void SaveViewSettings();
    void LoadViewSettings();
    // The shown flags of the formatting bar's controls, by objectName
    // (FormatController keeps them).
    static const QStringList& formatControlNames();
    bool isFormatControlShown(const QString& name) const override;
    void setFormatControlShown(const QString& name, bool shown) override;
    // The width of the tree panel Panel2 (0 when collapsed).
    int treePanelWidth() const;
    void setTreePanelWidth(int width);

    // Spell checking (spell::SpellController keeps it).
    bool isSpellCheckAvailable() const override;
    bool isSpellChecking() const override;
    void setSpellChecking(bool on) override;
    QList<std::pair<QString, QString>> spellLanguages() const override;
    QString spellLanguage() const override;
    void setSpellLanguage(const QString& code) override;
    spell::SpellController* spellChecker() const { return m_spell; }

    // Brings the record actions' enabled state up to date (runs when idle).
    void UpdateActions();
    BookController* book() const { return m_book; }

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
    spell::SpellController* m_spell = nullptr;
    QList<QObject*> m_editorControllers;
    void FormShow();
    void FormActivate();

    // Opening a book file chosen by the user (app/kitap_open.cpp).
    QFileDialog* bookDialog(); // made on first use and kept
    QFileDialog* m_bookDialog = nullptr;
    QFileDialog* newBookDialog();
    QFileDialog* m_newBookDialog = nullptr;
    // Opens the file in place of the book shown, after the save question.
    void openBookFile(const QString& fileName, const QString& knownPassword = QString());
    // After a book was opened, tried or closed: the title, the recent list,
    // the start page and the single-instance socket follow it.
    void bookChanged();
    void updateTitle();
    void fillRecentMenu();
    void showStartPage(bool shown);
    QMenu* m_recentMenu = nullptr;
    StartPage* m_startPage = nullptr;
    QWidget* m_central = nullptr;
    NoBook m_noBook = NoBook::Report;
    // The start page may show: the program's own window, or a book closed
    // by "Kitabı Kapat".
    bool m_startPageAllowed = false;
    platform::BookInstance* m_instance = nullptr;
    QActionGroup* m_readCommands = nullptr;

    // The read-only switch of the book's content: while it is on, every
    // command that changes the book or the page is disabled.
    void createBookLock();
    void applyBookLock();
    QActionGroup* m_pageCommands = nullptr;
    QList<QWidget*> m_pageControls;

    // The subsystems' controllers.
    BookController* m_book = nullptr;
    AboutController* m_about = nullptr;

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

    bool m_shownOnce = false;
    // The view settings closed the book at start ("Aktivasyon" "T1" = 0).
    // Only then, or with the book open, does the file get that entry back:
    // a book that could not be opened leaves it as it was.
    bool m_closedBySettings = false;
    bool m_skipCloseHandling = false;
};
