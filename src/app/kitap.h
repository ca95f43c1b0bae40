#pragma once

#include "data/booktable.h"
#include "platform/statuspanels.h"
#include "settings/windowoptions.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QStringList>

#include <memory>

class QAction;
class QActionGroup;
class QDialog;
class QColorDialog;
class QComboBox;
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
class BookController;
class LinkLabel;
class TopicTree;

namespace data {
class DataLink;
class DataSource;
} // namespace data
namespace bound {
class DBRichEdit;
} // namespace bound
class FindReplace;
class ObjectEditing;

namespace richedit {
class TextAttributes;
} // namespace richedit

// The main window: the topic tree on the left, the page editor on the right,
// the main tool bar, the formatting bar, the menus and the status bar. Its
// members are defined in the files of the subsystems they belong to:
// app/kitap.cpp (frame), book/kitap_book.cpp (table and tree events),
// editor/kitap_format.cpp (formatting bar and editor state).
class TForm1 : public QMainWindow, public platform::StatusPanels, public WindowOptions {
    Q_OBJECT
public:
    // Creating the window opens the book and fills the topic tree.
    explicit TForm1(QWidget* parent = nullptr);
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
    QSpinBox* Edit1 = nullptr;    // the formatting bar's font-size box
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
    // Inserting (editor/kitap_insert.cpp).
    void MetinEkle1Click();
    void InsertBitmap();
    void InsertObject();
    void ResimOzellikleri1Click();

    // View settings file (app/kitap_view.cpp): the window's view state in
    // the settings file, written at every close and read when first shown.
    void SaveViewSettings();
    void LoadViewSettings();
    // The eighteen controls of the formatting bar by objectName, in the
    // bar's order from left to right. A control the bar does not hold keeps
    // its shown flag here, so that the settings file still round-trips it.
    static const QStringList& formatControlNames();
    bool isFormatControlShown(const QString& name) const override;
    void setFormatControlShown(const QString& name, bool shown) override;
    // The width of the tree panel Panel2 (0 when collapsed).
    int treePanelWidth() const;
    void setTreePanelWidth(int width);

    // Find and replace (editor/kitap_find.cpp) and the paragraph dialog
    // (editor/kitap_paragraph.cpp).
    void Bul1Click();
    void BulDegistir1Click();
    void SonrakiniBul1Click();
    void EditFindDialogClose(QDialog* dialog);
    void YaziTextNotFound(const QString& text);
    void Paragraf1Click();
    FindReplace* findReplace() const { return m_findReplace; }
    // Formatting bar and editor state (editor/kitap_format.cpp).
    // True only while SelectionChange mirrors the editor into the bar.
    bool Updating = false;
    richedit::TextAttributes CurrentTextAttributes();
    void UpdateCaretStatus();
    void ShowModifiedMark(bool modified);
    void SelectionChange();
    void YaziChange();
    void FormResize();
    void BtnKalinClick();
    void BtnItalicClick();
    void BtnCizgiClick();
    void BtnUstClick();
    void BtnAltClick();
    void BtnMaddeClick();
    void BtnSolClick();
    void BtnOrtaClick();
    void BtnSagClick();
    void BtnYaslaClick();
    void BtnRenkClick();
    void BtnGeriClick();
    void BtnIleriClick();
    void BtnKesClick();
    void BtnKopyaClick();
    void BtnYapistirClick();
    void TumunuSec1Click();
    void ComboBox1Change();
    void Edit1Change();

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
    void createEditCommands();
    void createEditorMenu();
    void FormShow();
    void FormActivate();

    // Formatting bar (editor/kitap_format.cpp).
    void showFontName(const QString& name);
    void setCharacterStyleFlag(int flag, bool on);
    void setAlignmentChecks(int alignment);
    // The undo and redo commands' enabled state and captions, from the editor.
    void updateUndoCommands();

    // Inserting (editor/kitap_insert.cpp).
    void createInsertCommands();
    void requireEditablePage();
    // The file dialogs are made on first use and kept, so each opens where
    // it was left; building them costs more than the rest of the window.
    QFileDialog* openDialog1();
    QFileDialog* openPictureDialog();
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* OpenPictureDialog = nullptr;
    ObjectEditing* m_objectEditing = nullptr;

    // Opening a book file chosen by the user (app/kitap_open.cpp).
    QFileDialog* bookDialog(); // made on first use and kept
    QFileDialog* m_bookDialog = nullptr;

    // The read-only switch of the book's content: while it is on, every
    // command that changes the book or the page is disabled.
    void createBookLock();
    void applyBookLock();
    QActionGroup* m_pageCommands = nullptr;
    QList<QWidget*> m_pageControls;

    // The subsystems' controllers.
    BookController* m_book = nullptr;
    AboutController* m_about = nullptr;

    // Find and replace, paragraph dialog (editor/).
    void createFindCommands();
    void createParagraphCommand();
    FindReplace* m_findReplace = nullptr;

    QLabel* m_panels[4] = {};
    QSplitter* Splitter1 = nullptr;
    QVBoxLayout* m_panel3Layout = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* AracCubugu1 = nullptr;
    QAction* Bicimlendirme1 = nullptr;
    QAction* DurumCubugu1 = nullptr;
    QAction* Kapat1 = nullptr;
    QToolButton* BtnDuzen = nullptr;
    QToolButton* BtnKaydet = nullptr;

    // The formatting bar's controls and the menu items that mirror them.
    QToolButton* BtnKalin = nullptr;
    QToolButton* BtnItalic = nullptr;
    QToolButton* BtnCizgi = nullptr;
    QToolButton* BtnSol = nullptr;
    QToolButton* BtnOrta = nullptr;
    QToolButton* BtnSag = nullptr;
    QToolButton* BtnYasla = nullptr;
    QToolButton* BtnMadde = nullptr;
    QToolButton* BtnUst = nullptr;
    QToolButton* BtnAlt = nullptr;
    QToolButton* BtnRenk = nullptr;
    QToolButton* BtnGeri = nullptr;
    QToolButton* BtnIleri = nullptr;
    QToolButton* BtnKes = nullptr;
    QToolButton* BtnKopya = nullptr;
    QToolButton* BtnYapistir = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QColorDialog* colorDialog1(); // made on first use and kept
    QColorDialog* ColorDialog1 = nullptr;
    QColor m_lastColor;
    int m_foreignFontItem = -1;                 // the font box's item for a name not installed
    std::unique_ptr<data::DataLink> m_pageLink; // reports each page loaded
    QAction* Geri1 = nullptr;
    QAction* Ileri1 = nullptr;
    QAction* Kes1 = nullptr;
    QAction* Kopyala1 = nullptr;
    QAction* SolaHizala1 = nullptr;
    QAction* Ortala1 = nullptr;
    QAction* SagaHizala1 = nullptr;
    QAction* ResimOzellikleri1 = nullptr;

    bool m_shownOnce = false;
    // The view settings closed the book at start ("Aktivasyon" "T1" = 0).
    // Only then, or with the book open, does the file get that entry back:
    // a book that could not be opened leaves it as it was.
    bool m_closedBySettings = false;
    bool m_skipCloseHandling = false;
    // Shown flags of formatting controls the bar does not hold.
    QHash<QString, bool> m_formatControlShown;
};
