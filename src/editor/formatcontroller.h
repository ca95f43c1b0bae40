#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class QAction;
class QColorDialog;
class QComboBox;
class QMenu;
class QSpinBox;
class QToolBar;
class QToolButton;
class QWidget;

namespace data {
class DataLink;
class DataSource;
} // namespace data
namespace platform {
class StatusPanels;
} // namespace platform
namespace richedit {
class RichEdit;
class TextAttributes;
} // namespace richedit

// The page editor's formatting: the formatting bar's controls, the undo,
// redo and clipboard commands, the alignment commands and the editor's
// popup menu. It mirrors the editor into them: the selection's formatting
// in the bar, the undo and redo captions, the alignment check marks, and
// the caret position and modified mark in the status bar.
class FormatController : public QObject {
    Q_OBJECT
public:
    // Fills the empty bar with the formatting controls and makes the
    // commands. The page source reports each page loaded.
    FormatController(richedit::RichEdit* editor, QToolBar* bar, platform::StatusPanels* status,
                     data::DataSource* pageSource, QObject* parent);
    ~FormatController() override;

    // The font-size box on the bar.
    QSpinBox* sizeBox() const { return Edit1; }
    // The bar's controls that change the page: the book's read-only switch
    // turns them off. The undo, redo and cut buttons follow their commands.
    QList<QWidget*> lockableControls() const;

    // The eighteen controls of the formatting bar by objectName, in the
    // bar's order from left to right. A control the bar does not hold keeps
    // its shown flag here, so that the settings file still round-trips it.
    static const QStringList& formatControlNames();
    bool isFormatControlShown(const QString& name) const;
    void setFormatControlShown(const QString& name, bool shown);

    // Mirrors the selection's formatting into the bar and the caret into
    // the status bar.
    void SelectionChange();
    // The page's content changed: the modified mark, the undo commands and
    // the alignment check marks follow it.
    void YaziChange();
    // The undo and redo commands' enabled state and captions, from the editor.
    void updateUndoCommands();
    // The window was resized: the bar shows the selection's formatting again.
    void FormResize();

Q_SIGNALS:
    // The editor's popup menu is about to show for the point (in the
    // editor's viewport): a receiver may put items of its own first. They
    // are taken away before the next popup.
    void popupAboutToShow(QMenu* menu, const QPoint& pos);

private:
    void createBar();
    void createCommands();
    void createEditorMenu();

    richedit::TextAttributes CurrentTextAttributes();
    void UpdateCaretStatus();
    void ShowModifiedMark(bool modified);
    void showFontName(const QString& name);
    void setCharacterStyleFlag(int flag, bool on);
    void setAlignmentChecks(int alignment);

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
    QColorDialog* colorDialog1(); // made on first use and kept

    richedit::RichEdit* Yazi;
    QToolBar* ToolBar2;
    platform::StatusPanels* m_status;

    // True only while SelectionChange mirrors the editor into the bar.
    bool Updating = false;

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
    QSpinBox* Edit1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    QColor m_lastColor = Qt::black;
    int m_foreignFontItem = -1; // the font box's item for a name not installed

    QAction* Geri1 = nullptr;
    QAction* Ileri1 = nullptr;
    QAction* Kes1 = nullptr;
    QAction* Kopyala1 = nullptr;
    QAction* Yapistir1 = nullptr;
    QAction* TumunuSec1 = nullptr;
    QAction* SolaHizala1 = nullptr;
    QAction* Ortala1 = nullptr;
    QAction* SagaHizala1 = nullptr;
    QMenu* PopupMenu = nullptr;

    std::unique_ptr<data::DataLink> m_pageLink; // reports each page loaded
    // Shown flags of formatting controls the bar does not hold.
    QHash<QString, bool> m_formatControlShown;
};
