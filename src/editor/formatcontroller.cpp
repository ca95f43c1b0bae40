/*
 * Ties the formatting bar, the edit commands and the editor's context menu to the rich text
 * editor, in both directions. User actions write attributes through CurrentTextAttributes() or the
 * paragraph attributes; the editor's signals come back through SelectionChange() and YaziChange(),
 * which show the state on the controls. The Updating flag separates the two directions: while
 * SelectionChange() sets the controls, handlers that would write to the text return at once. The
 * caret position and the modified mark share one status panel, so the order of the two refreshes
 * decides what is seen there.
 */
#include "editor/formatcontroller.h"

#include "data/datasource.h"
#include "editor/sizebox.h"
#include "platform/application.h"
#include "platform/commands.h"
#include "platform/guard.h"
#include "platform/statuspanels.h"
#include "richedit/paragraph.h"
#include "richedit/richedit.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <iterator>
#include <utility>

namespace {

// The texts of the undo types, for the undo and redo captions.
QString undoName(int type) {
    static const char* const names[] = {"",           "Yazılan", "Silinen",
                                        "Düzenlenen", "Kesilen", "Yapıştırılan"};
    // A type outside the table gives an empty text, as type 0 does, so the caption then holds only
    // its verb.
    if (type < 0 || type >= int(std::size(names)))
        return QString();
    return QString::fromUtf8(names[type]);
}

// Takes the result of a bit test too, since a nonzero value converts to true. setChecked() does
// not emit clicked, so showing a state this way never runs the button's handler.
void setDown(QToolButton* button, bool down) {
    button->setChecked(down);
}

// Clears the flag however the scope is left.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    // Sets false rather than the earlier value, so guards on one flag must not be nested: the end
    // of the inner one would clear it for the outer one.
    ~FlagGuard() { flag = false; }
};

// The bar's entry for a control: the action that carries the control's
// widget, or the control's own action.
QAction* barActionFor(QToolBar* bar, const QString& name) {
    const QList<QAction*> actions = bar->actions();
    // A widget put on a tool bar is listed there under an action that the bar makes for it and
    // that does not carry the widget's name, so the widget is looked up first and its action found
    // through it.
    if (QWidget* widget = bar->findChild<QWidget*>(name)) {
        for (QAction* action : actions)
            if (bar->widgetForAction(action) == widget)
                return action;
    }
    for (QAction* action : actions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

} // namespace

FormatController::FormatController(richedit::RichEdit* editor, QToolBar* bar,
                                   platform::StatusPanels* status, data::DataSource* pageSource,
                                   QObject* parent)
    : QObject(parent), Yazi(editor), ToolBar2(bar), m_status(status) {
    setObjectName(QStringLiteral("FormatController"));
    // The commands come first: the bar binds buttons to them and the context menu copies their
    // texts, pictures and keys.
    createCommands();
    createBar();
    createEditorMenu();

    using platform::guarded;
    connect(Yazi, &richedit::RichEdit::selectionChange, this,
            guarded(this, &FormatController::SelectionChange));
    connect(Yazi, &richedit::RichEdit::contentChange, this,
            guarded(this, &FormatController::YaziChange));
    // A page loaded from the book is reported once more after the editor has
    // put the caret at its start, so the menus show the first paragraph.
    m_pageLink = std::make_unique<data::DataLink>(QStringLiteral("Aciklama"));
    // The handler is in place before the link gets its source, so it is ready from the moment the
    // link is attached.
    m_pageLink->onRecordChanged = [this] { YaziChange(); };
    m_pageLink->setDataSource(pageSource);
}

// Defined here, where data::DataLink is a complete type, as deleting it through m_pageLink
// requires.
FormatController::~FormatController() = default;

// The Düzen and Paragraf menus' commands; the bar's undo, redo, cut and copy
// buttons are second faces of theirs.
void FormatController::createCommands() {
    using platform::guarded;
    using platform::makeCommand;
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    Geri1 = makeCommand(this, {"Geri1", "Geri", ctrl(Qt::Key_Z), 18, "İşlemi geri al"});
    Ileri1 = makeCommand(this, {"Ileri1", "İleri", ctrl(Qt::Key_Y), 19, "İşlemi ileri al"});
    Kes1 = makeCommand(this, {"Kes1", "Kes", ctrl(Qt::Key_X), 20, "Panoya al"});
    Kopyala1 = makeCommand(this, {"Kopyala1", "Kopyala", ctrl(Qt::Key_C), 21, "Panoya kopyala"});
    // The empty key sequence means this command does not claim Ctrl+V itself; "Sağa Hizala" has no
    // key either.
    Yapistir1 = makeCommand(this, {"Yapistir1", "Yapıştır", {}, 22, "Panodan yapıştır"});
    TumunuSec1 = makeCommand(this, {"TumunuSec1", "Tümünü Seç", ctrl(Qt::Key_A), -1, "Tümünü seç"});
    SolaHizala1 =
        makeCommand(this, {"SolaHizala1", "Sola Hizala", ctrl(Qt::Key_L), 11, "Metni sola hizala"});
    Ortala1 = makeCommand(this, {"Ortala1", "Ortala", ctrl(Qt::Key_R), 13, "Metni ortala"});
    SagaHizala1 = makeCommand(this, {"SagaHizala1", "Sağa Hizala", {}, 12, "Metni sağa hizala"});

    connect(Geri1, &QAction::triggered, this, guarded(this, &FormatController::BtnGeriClick));
    connect(Ileri1, &QAction::triggered, this, guarded(this, &FormatController::BtnIleriClick));
    connect(Kes1, &QAction::triggered, this, guarded(this, &FormatController::BtnKesClick));
    connect(Kopyala1, &QAction::triggered, this, guarded(this, &FormatController::BtnKopyaClick));
    connect(Yapistir1, &QAction::triggered, this,
            guarded(this, &FormatController::BtnYapistirClick));
    connect(TumunuSec1, &QAction::triggered, this,
            guarded(this, &FormatController::TumunuSec1Click));

    // The alignment items carry check marks that only a content change sets:
    // choosing one leaves its mark as it was.
    const std::pair<QAction*, void (FormatController::*)()> alignments[] = {
        {SolaHizala1, &FormatController::BtnSolClick},
        {Ortala1, &FormatController::BtnOrtaClick},
        {SagaHizala1, &FormatController::BtnSagClick},
    };
    for (const auto& [item, handler] : alignments) {
        item->setCheckable(true);
        // Qt flips a checkable action before it emits triggered, so the handler undoes that first.
        // Choosing an unmarked "Ortala" arrives with checked = true and is set back to false; the
        // mark comes on when setAlignmentChecks() sees the new alignment. setChecked() does not
        // emit triggered, so this does not loop.
        connect(item, &QAction::triggered, this, guarded([this, item, handler](bool checked) {
                    item->setChecked(!checked);
                    (this->*handler)();
                }));
    }
}

void FormatController::createBar() {
    using platform::picture;
    // A picture button; the bar has no captions, so the tooltip names it for
    // screen readers too.
    auto button = [this](const char* name, int image, const QString& hint, bool toggle) {
        auto* b = new QToolButton(ToolBar2);
        b->setObjectName(QLatin1String(name));
        b->setIcon(picture(image));
        b->setAutoRaise(true);
        b->setCheckable(toggle);
        // Clicking a button leaves the keyboard focus in the editor, so the user can go on typing.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(22, 22);
        platform::setHint(b, hint);
        b->setAccessibleName(platform::tooltipTextOf(hint).trimmed());
        ToolBar2->addWidget(b);
        return b;
    };
    BtnKalin = button("BtnKalin", 6, QStringLiteral("Kalın |Kalın yazı stili"), true);
    BtnItalic = button("BtnItalic", 7, QStringLiteral("İtalik Yazı |İtalik yazı stili"), true);
    BtnCizgi = button("BtnCizgi", 8, QStringLiteral("Alt Çizgili |Alt çizgili yazı stili"), true);
    ToolBar2->addSeparator();
    BtnSol = button("BtnSol", 11, QStringLiteral("Sola Hizala |Metni sola hizala"), true);
    BtnOrta = button("BtnOrta", 13, QStringLiteral("Ortala |Metni ortala"), true);
    BtnSag = button("BtnSag", 12, QStringLiteral("Sağa Hizala |Metni sağa hizala"), true);
    BtnYasla = button("BtnYasla", 14, QStringLiteral("Yasla |Metni iki yana hizala"), true);
    ToolBar2->addSeparator();
    BtnMadde = button("BtnMadde", 15, QStringLiteral("Madde İmi |Metne madde imi uygula"), true);
    ToolBar2->addSeparator();
    BtnUst = button("BtnUst", 17, QStringLiteral("Üst Karakter |Üst karakter stili"), true);
    BtnAlt = button("BtnAlt", 16, QStringLiteral("Alt Karakter |Alt karakter stili"), true);
    ToolBar2->addSeparator();
    BtnRenk = button("BtnRenk", 23, QStringLiteral("Renk |Renk uygula"), false);
    ToolBar2->addSeparator();
    BtnGeri = button("BtnGeri", 18, QStringLiteral("Geri Al (Ctrl+Z)|İşlemi geri al"), false);
    BtnIleri = button("BtnIleri", 19, QStringLiteral("İleri Al (Ctrl+Y)|İşlemi tekrarla"), false);
    ToolBar2->addSeparator();
    BtnKes = button("BtnKes", 20, QStringLiteral("Kes (Ctrl+X)|Panoya al"), false);
    BtnKopya = button("BtnKopya", 21, QStringLiteral("Kopyala (Ctrl+C)|Panoya kopyala"), false);
    BtnYapistir =
        button("BtnYapistir", 22, QStringLiteral("Yapıştır (Ctrl+V)|Panodan yapıştır"), false);

    // The installed families in the order the system gives them, as plain
    // names.
    ComboBox1 = new QComboBox(ToolBar2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setFixedWidth(104);
    // The box takes the focus by a click but not by Tab.
    ComboBox1->setFocusPolicy(Qt::ClickFocus);
    ComboBox1->addItems(QFontDatabase::families());
    // If this family is not installed, it takes the extra item at the top of the list straight
    // away.
    showFontName(QStringLiteral("MS Sans Serif"));
    platform::setHint(ComboBox1, QStringLiteral("Yazı Stili |Yazı stili seç"));
    ComboBox1->setAccessibleName(QStringLiteral("Yazı Stili"));
    ToolBar2->addWidget(ComboBox1);

    Edit1 = new SizeBox(ToolBar2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setRange(6, 25);
    Edit1->setSingleStep(1);
    Edit1->setValue(10);
    Edit1->setFixedWidth(40);
    platform::setHint(Edit1, QStringLiteral("Yazı Boyutu |Yazı boyutu ayarla"));
    Edit1->setAccessibleName(platform::tooltipTextOf(Edit1->property("hint").toString()).trimmed());
    ToolBar2->addWidget(Edit1);

    using platform::guarded;
    // The undo, redo, cut and copy buttons are not in this table: they are bound to their commands
    // below, and an entry here would run the operation a second time.
    const std::pair<QToolButton*, void (FormatController::*)()> handlers[] = {
        {BtnKalin, &FormatController::BtnKalinClick},
        {BtnItalic, &FormatController::BtnItalicClick},
        {BtnCizgi, &FormatController::BtnCizgiClick},
        {BtnSol, &FormatController::BtnSolClick},
        {BtnOrta, &FormatController::BtnOrtaClick},
        {BtnSag, &FormatController::BtnSagClick},
        {BtnYasla, &FormatController::BtnYaslaClick},
        {BtnMadde, &FormatController::BtnMaddeClick},
        {BtnUst, &FormatController::BtnUstClick},
        {BtnAlt, &FormatController::BtnAltClick},
        {BtnRenk, &FormatController::BtnRenkClick},
        {BtnYapistir, &FormatController::BtnYapistirClick},
    };
    for (const auto& [b, handler] : handlers)
        connect(b, &QToolButton::clicked, this, guarded(this, handler));
    // These buttons run their command and are enabled exactly when it is.
    platform::bindButton(BtnGeri, Geri1);
    platform::bindButton(BtnIleri, Ileri1);
    platform::bindButton(BtnKes, Kes1);
    platform::bindButton(BtnKopya, Kopyala1);
    // The two boxes are connected only after they got their first values, so filling them does not
    // write a font or size into the text.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            guarded(this, &FormatController::ComboBox1Change));
    connect(Edit1, &QSpinBox::valueChanged, this, guarded(this, &FormatController::Edit1Change));
}

// The editor's context menu: the clipboard commands of the Düzen menu, with
// their pictures. Its keys are shown for reference; the Düzen menu and the
// editor itself handle them.
void FormatController::createEditorMenu() {
    PopupMenu = new QMenu(Yazi);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // The entry without a name marks the place of the separator.
    const std::pair<const char*, QAction*> twins[] = {{"Kes2", Kes1},
                                                      {"Kopyala2", Kopyala1},
                                                      {"Yapistir2", Yapistir1},
                                                      {nullptr, nullptr},
                                                      {"TumunuSec2", TumunuSec1}};
    for (const auto& [name, twin] : twins) {
        if (!name) {
            PopupMenu->addSeparator()->setProperty("popupItem", true);
            continue;
        }
        // The menu has items of its own instead of sharing the commands, because their shortcut
        // context differs. Text and picture are copied once; only the enabled state is kept in
        // step.
        QAction* item = PopupMenu->addAction(twin->icon(), twin->text());
        item->setObjectName(QLatin1String(name));
        // The mark tells the menu's permanent items from those added for a single showing; an item
        // without it is removed the next time the menu is asked for.
        item->setProperty("popupItem", true);
        item->setShortcut(twin->shortcut());
        // Limits the key to the menu itself, so it is displayed but does not clash with the same
        // key on the command.
        item->setShortcutContext(Qt::WidgetShortcut);
        item->setEnabled(twin->isEnabled());
        // Going through the command means that its own handler runs, and that nothing happens
        // while it is disabled.
        connect(item, &QAction::triggered, twin, &QAction::trigger);
        connect(twin, &QAction::enabledChanged, item, &QAction::setEnabled);
    }
    Yazi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Yazi, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Items others put first the last time go; they may put new ones.
        for (QAction* item : PopupMenu->actions()) {
            if (item->property("popupItem").toBool())
                continue;
            PopupMenu->removeAction(item);
            // Only items the menu owns are deleted. An action with another parent is just taken
            // out of the menu and stays with its owner. actions() returns a copy of the list, so
            // removing inside the loop does not disturb it.
            if (item->parent() == PopupMenu)
                item->deleteLater();
        }
        // Emitted before the menu opens, so receivers can still add items for this showing. The
        // position is in viewport coordinates, as scroll areas report it.
        Q_EMIT popupAboutToShow(PopupMenu, pos);
        PopupMenu->popup(Yazi->viewport()->mapToGlobal(pos));
    });
}

// The undo, redo, cut and copy buttons are left out, since their enabled state follows their
// commands; Edit1 is not in the list either.
QList<QWidget*> FormatController::lockableControls() const {
    return {BtnKalin, BtnItalic, BtnCizgi, BtnSol,  BtnOrta,     BtnSag,   BtnYasla,
            BtnMadde, BtnUst,    BtnAlt,   BtnRenk, BtnYapistir, ComboBox1};
}

// These are the object names given in createBar(), and barActionFor() searches by them, so a
// renamed control must be renamed in both places. The list is built on the first call and the
// reference stays valid afterwards.
const QStringList& FormatController::formatControlNames() {
    static const QStringList names = {
        QStringLiteral("BtnKalin"),    QStringLiteral("BtnItalic"), QStringLiteral("BtnCizgi"),
        QStringLiteral("BtnSol"),      QStringLiteral("BtnOrta"),   QStringLiteral("BtnSag"),
        QStringLiteral("BtnYasla"),    QStringLiteral("BtnMadde"),  QStringLiteral("BtnUst"),
        QStringLiteral("BtnAlt"),      QStringLiteral("BtnRenk"),   QStringLiteral("BtnGeri"),
        QStringLiteral("BtnIleri"),    QStringLiteral("BtnKes"),    QStringLiteral("BtnKopya"),
        QStringLiteral("BtnYapistir"), QStringLiteral("ComboBox1"), QStringLiteral("Edit1"),
    };
    return names;
}

bool FormatController::isFormatControlShown(const QString& name) const {
    if (QAction* action = barActionFor(ToolBar2, name))
        return action->isVisible();
    // A name with no entry on the bar answers with what was last set for it, or true if nothing
    // was.
    return m_formatControlShown.value(name, true);
}

void FormatController::setFormatControlShown(const QString& name, bool shown) {
    // A widget on a tool bar shows and hides through the bar's action for it.
    if (QAction* action = barActionFor(ToolBar2, name)) {
        action->setVisible(shown);
        return;
    }
    m_formatControlShown.insert(name, shown);
}

// Picks the target for both directions: the selection when there is one, else what
// wordAttributes() covers at the caret. The bar therefore shows the attributes of the same text
// that its buttons change.
richedit::TextAttributes FormatController::CurrentTextAttributes() {
    if (Yazi->selLength() > 0)
        return Yazi->selAttributes();
    return Yazi->wordAttributes();
}

// Copies the state at the caret or selection to the bar. Setting the size and font boxes emits
// their change signals; without the flag, moving into 12-point text would write that size straight
// back into it.
void FormatController::SelectionChange() {
    FlagGuard updating(Updating);
    const int style = CurrentTextAttributes().style();
    setDown(BtnKalin, style & richedit::StyleBold);
    setDown(BtnItalic, CurrentTextAttributes().style() & richedit::StyleItalic);
    setDown(BtnCizgi, CurrentTextAttributes().style() & richedit::StyleUnderline);
    setDown(BtnMadde, Yazi->paraAttributes().numbering() != richedit::NumberingNone);
    const int script = CurrentTextAttributes().script();
    setDown(BtnUst, script == richedit::ScriptSuper);
    setDown(BtnAlt, script == richedit::ScriptSub);
    Edit1->setValue(CurrentTextAttributes().size());
    showFontName(CurrentTextAttributes().name());
    // The codes do not follow the order of the buttons: 0 is left, 1 right, 2 centre and 3
    // justified.
    const int alignment = Yazi->paraAttributes().alignment();
    setDown(BtnSol, alignment == 0);
    setDown(BtnOrta, alignment == 2);
    setDown(BtnSag, alignment == 1);
    setDown(BtnYasla, alignment == 3);
    UpdateCaretStatus();
}

// Shows the name in the font box; a name that is not installed takes one
// item of its own at the top, so the box still tells what the text uses.
void FormatController::showFontName(const QString& name) {
    // Compares the whole name with its case, so a name that merely begins like an installed family
    // does not match.
    int index = ComboBox1->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0) {
        // The list grows by one item at most. A first missing font "X" is inserted at 0 and moves
        // the families down by one; a later missing font "Y" overwrites "X" in place. The item
        // stays when an installed font is shown again.
        if (m_foreignFontItem < 0) {
            // Inserting above the current item shifts its index and emits a change signal, so once
            // the box is connected this must run under the Updating flag, as it does from
            // SelectionChange().
            ComboBox1->insertItem(0, name);
            m_foreignFontItem = 0;
        } else {
            ComboBox1->setItemText(m_foreignFontItem, name);
        }
        index = m_foreignFontItem;
    }
    ComboBox1->setCurrentIndex(index);
}

// The cut and copy commands follow the selection; the copy and cut buttons
// follow their commands, so the cut button stays off while the book is
// read-only.
void FormatController::UpdateCaretStatus() {
    const richedit::LineCounter::Position caret = Yazi->caretPos();
    m_status->setPanelText(2, QStringLiteral("  ") + QString::asprintf("Satır: %3d  Karakter: %3d",
                                                                       caret.line + 1,
                                                                       caret.column + 1));
    const bool selected = Yazi->selLength() > 0;
    Kopyala1->setEnabled(selected);
    Kes1->setEnabled(selected);
}

void FormatController::ShowModifiedMark(bool modified) {
    // Writes to the same panel as UpdateCaretStatus(), so the later of the two calls is what the
    // user sees; an unmodified page clears the panel.
    m_status->setPanelText(2, modified ? QStringLiteral("  E - K İ T A P") : QString());
}

// Runs for changes of the content and for a record reported by the page link. It refreshes the
// undo captions and alignment marks but not the character buttons, which belong to
// SelectionChange().
void FormatController::YaziChange() {
    ShowModifiedMark(Yazi->modified());
    updateUndoCommands();
    setAlignmentChecks(Yazi->paraAttributes().alignment());
}

void FormatController::updateUndoCommands() {
    Geri1->setEnabled(Yazi->canUndo());
    // Undo type 1 gives "Geri Yazılan"; type 0 leaves just "Geri " with its blank.
    Geri1->setText(QStringLiteral("Geri ") + undoName(Yazi->undoType()));
    Ileri1->setEnabled(Yazi->canRedo());
    Ileri1->setText(QStringLiteral("İleri ") + undoName(Yazi->redoType()));
}

// The only place that sets the menu's alignment marks from the text. The menu has no item for
// justified text, so with alignment 3 its three marks are off and only BtnYasla is down.
void FormatController::setAlignmentChecks(int alignment) {
    setDown(BtnSol, alignment == 0);
    SolaHizala1->setChecked(alignment == 0);
    setDown(BtnOrta, alignment == 2);
    Ortala1->setChecked(alignment == 2);
    setDown(BtnSag, alignment == 1);
    SagaHizala1->setChecked(alignment == 1);
    setDown(BtnYasla, alignment == 3);
}

// Only reads the editor and refreshes the bar and the caret position; the text is not touched.
void FormatController::FormResize() {
    SelectionChange();
}

// Changes one bit and keeps the others: switching bold off in bold italic text leaves italic, and
// switching it on again brings back both.
void FormatController::setCharacterStyleFlag(int flag, bool on) {
    if (Updating)
        return;
    richedit::TextAttributes attributes = CurrentTextAttributes();
    const int style = attributes.style();
    attributes.setStyle(on ? style | flag : style & ~flag);
}

// The button has already flipped when clicked arrives, so isChecked() is the state the user wants.
void FormatController::BtnKalinClick() {
    setCharacterStyleFlag(richedit::StyleBold, BtnKalin->isChecked());
}

void FormatController::BtnItalicClick() {
    setCharacterStyleFlag(richedit::StyleItalic, BtnItalic->isChecked());
}

void FormatController::BtnCizgiClick() {
    setCharacterStyleFlag(richedit::StyleUnderline, BtnCizgi->isChecked());
}

// Both script buttons apply one rule: superscript wins over subscript.
void FormatController::BtnUstClick() {
    if (Updating)
        return;
    // With BtnUst down, pressing BtnAlt leaves both checked and the text stays superscript.
    // Releasing BtnUst while BtnAlt is down gives subscript, and with both up the script is
    // removed.
    const int script = BtnUst->isChecked()   ? richedit::ScriptSuper
                       : BtnAlt->isChecked() ? richedit::ScriptSub
                                             : richedit::ScriptNone;
    CurrentTextAttributes().setScript(script);
}

void FormatController::BtnAltClick() {
    BtnUstClick();
}

void FormatController::BtnMaddeClick() {
    if (Updating)
        return;
    Yazi->paraAttributes().setNumbering(BtnMadde->isChecked() ? richedit::NumberingBullet
                                                              : richedit::NumberingNone);
}

// The alignment handlers serve the bar and, except for the justify one, the menu. They need no
// Updating check, because setting a check mark from code emits neither clicked nor triggered.
void FormatController::BtnSolClick() {
    Yazi->paraAttributes().setAlignment(richedit::AlignLeftCode);
}

void FormatController::BtnOrtaClick() {
    Yazi->paraAttributes().setAlignment(richedit::AlignCenterCode);
}

void FormatController::BtnSagClick() {
    Yazi->paraAttributes().setAlignment(richedit::AlignRightCode);
}

void FormatController::BtnYaslaClick() {
    Yazi->paraAttributes().setAlignment(richedit::AlignJustifyCode);
}

// Made at the first use and then kept; the editor's window owns it.
QColorDialog* FormatController::colorDialog1() {
    if (!ColorDialog1) {
        ColorDialog1 = new QColorDialog(Yazi->window());
        ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    }
    return ColorDialog1;
}

// The dialog opens on the colour chosen last time, not on the text's.
void FormatController::BtnRenkClick() {
    if (Updating)
        return;
    QColorDialog* dialog = colorDialog1();
    dialog->setCurrentColor(m_lastColor);
    // Cancelling leaves both the text and the remembered colour as they were.
    if (dialog->exec() != QDialog::Accepted)
        return;
    m_lastColor = dialog->currentColor();
    // The attributes are fetched after the dialog has closed, so the colour goes to the text that
    // is selected at that moment.
    CurrentTextAttributes().setColor(m_lastColor);
}

// SelectionChange() comes last on purpose: YaziChange() puts the modified mark into the shared
// status panel, and the caret position then replaces it. Redo keeps the same order.
void FormatController::BtnGeriClick() {
    Yazi->undo();
    YaziChange();
    SelectionChange();
}

void FormatController::BtnIleriClick() {
    Yazi->redo();
    YaziChange();
    SelectionChange();
}

// Cut, copy and paste refresh nothing here; the controls follow through the editor's change
// signals.
void FormatController::BtnKesClick() {
    Yazi->cut();
}

void FormatController::BtnKopyaClick() {
    Yazi->copy();
}

void FormatController::BtnYapistirClick() {
    Yazi->paste();
}

void FormatController::TumunuSec1Click() {
    Yazi->selectAll();
}

void FormatController::ComboBox1Change() {
    // showFontName() also changes the current item while a selection is being shown; only a choice
    // made by the user may reach the text.
    if (Updating)
        return;
    CurrentTextAttributes().setName(ComboBox1->currentText());
}

void FormatController::Edit1Change() {
    if (Updating)
        return;
    const int size = Edit1->value();
    // A size of zero or less is ignored and the text keeps the one it has.
    if (size > 0)
        CurrentTextAttributes().setSize(size);
}
