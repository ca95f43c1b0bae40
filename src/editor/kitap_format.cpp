// The main window's formatting bar and the editor state mirrored into it:
// the selection's formatting in the bar, the caret position and the
// modified mark in the status bar, the undo and redo captions, and the
// character, paragraph, undo and clipboard commands.

#include "app/kitap.h"

#include "bound/dbrichedit.h"
#include "richedit/paragraph.h"
#include "richedit/richedit.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The texts of the undo types, for the undo and redo captions.
QString undoName(int type) {
    // The type is the index into this table: 4 gives "Kesilen". Type 0 gives an empty text, and so
    // does a type outside 0 to 5, so the captions built from it then hold just "Geri " or "İleri
    // ".
    static const char* const names[] = {"",           "Yazılan", "Silinen",
                                        "Düzenlenen", "Kesilen", "Yapıştırılan"};
    if (type < 0 || type >= int(std::size(names)))
        return QString();
    return QString::fromUtf8(names[type]);
}

void setDown(QToolButton* button, bool down) {
    button->setChecked(down);
}

// Clears the flag however the scope is left.
struct FlagGuard {
    // The flag ends as false whatever it was before, so two guards on one flag must not be nested:
    // the inner one would clear it early.
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

} // namespace

// With a selection the attributes are those of the selected text, otherwise those of the word at
// the caret. The setters write through to the page: callers set a value on the returned temporary
// and drop it, and that is the whole change.
richedit::TextAttributes TForm1::CurrentTextAttributes() {
    if (Yazi->selLength() > 0)
        return Yazi->selAttributes();
    return Yazi->wordAttributes();
}

void TForm1::SelectionChange() {
    // Filling the bar changes the font box and the size box, whose change handlers write to the
    // text. While Updating is set they return at once, so showing a format does not apply it.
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
    const int alignment = Yazi->paraAttributes().alignment();
    // The alignment codes do not follow the order of the buttons: 0 is left, 1 is right, 2 is
    // centre and 3 is justified.
    setDown(BtnSol, alignment == 0);
    setDown(BtnOrta, alignment == 2);
    setDown(BtnSag, alignment == 1);
    setDown(BtnYasla, alignment == 3);
    UpdateCaretStatus();
}

// Shows the name in the font box; a name that is not installed takes one
// item of its own at the top, so the box still tells what the text uses.
void TForm1::showFontName(const QString& name) {
    // The match is on the whole name and respects case. The index is looked up anew on each call
    // because inserting the extra item moves the installed fonts down by one.
    int index = ComboBox1->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0) {
        // A negative m_foreignFontItem means that the extra item has not been made yet. The first
        // unknown name inserts it at row 0; a later one renames that row, so the list grows by one
        // item at most.
        if (m_foreignFontItem < 0) {
            ComboBox1->insertItem(0, name);
            m_foreignFontItem = 0;
        } else {
            ComboBox1->setItemText(m_foreignFontItem, name);
        }
        index = m_foreignFontItem;
    }
    ComboBox1->setCurrentIndex(index);
}

void TForm1::UpdateCaretStatus() {
    const richedit::LineCounter::Position caret = Yazi->caretPos();
    setPanelText(2, QStringLiteral("  ") + QString::asprintf("Satır: %3d  Karakter: %3d",
                                                             caret.line + 1, caret.column + 1));
    const bool selected = Yazi->selLength() > 0;
    BtnKopya->setEnabled(selected);
    // The copy and cut commands take their state from one another in a chain, so they all follow
    // the selection test above.
    Kopyala1->setEnabled(BtnKopya->isEnabled());
    Kes1->setEnabled(BtnKopya->isEnabled());
    BtnKes->setEnabled(Kes1->isEnabled());
    ResimOzellikleri1->setEnabled(Yazi->selectionType() == richedit::SelectionObject);
}

void TForm1::ShowModifiedMark(bool modified) {
    setPanelText(2, modified ? QStringLiteral("  E - K İ T A P") : QString());
}

void TForm1::YaziChange() {
    ShowModifiedMark(Yazi->modified());
    updateUndoCommands();
    setAlignmentChecks(Yazi->paraAttributes().alignment());
}

void TForm1::updateUndoCommands() {
    Geri1->setEnabled(Yazi->canUndo());
    BtnGeri->setEnabled(Geri1->isEnabled());
    Geri1->setText(QStringLiteral("Geri ") + undoName(Yazi->undoType()));
    Ileri1->setEnabled(Yazi->canRedo());
    BtnIleri->setEnabled(Ileri1->isEnabled());
    Ileri1->setText(QStringLiteral("İleri ") + undoName(Yazi->redoType()));
}

void TForm1::setAlignmentChecks(int alignment) {
    setDown(BtnSol, alignment == 0);
    SolaHizala1->setChecked(alignment == 0);
    setDown(BtnOrta, alignment == 2);
    Ortala1->setChecked(alignment == 2);
    setDown(BtnSag, alignment == 1);
    SagaHizala1->setChecked(alignment == 1);
    setDown(BtnYasla, alignment == 3);
}

void TForm1::FormResize() {
    // A resize can arrive before the editor and the buttons have been created, and
    // SelectionChange() uses them all.
    if (Yazi && BtnKalin)
        SelectionChange();
}

void TForm1::setCharacterStyleFlag(int flag, bool on) {
    if (Updating)
        return;
    // The whole style is read, one flag is changed and the result is written back, so the others
    // survive: clearing italic on bold italic text leaves it bold.
    richedit::TextAttributes attributes = CurrentTextAttributes();
    const int style = attributes.style();
    attributes.setStyle(on ? style | flag : style & ~flag);
}

void TForm1::BtnKalinClick() {
    setCharacterStyleFlag(richedit::StyleBold, BtnKalin->isChecked());
}

void TForm1::BtnItalicClick() {
    setCharacterStyleFlag(richedit::StyleItalic, BtnItalic->isChecked());
}

void TForm1::BtnCizgiClick() {
    setCharacterStyleFlag(richedit::StyleUnderline, BtnCizgi->isChecked());
}

// Both script buttons apply one rule: superscript wins over subscript.
void TForm1::BtnUstClick() {
    if (Updating)
        return;
    // The script is worked out from both buttons, not from the one clicked, so releasing BtnAlt
    // while BtnUst is down keeps the superscript.
    const int script = BtnUst->isChecked()   ? richedit::ScriptSuper
                       : BtnAlt->isChecked() ? richedit::ScriptSub
                                             : richedit::ScriptNone;
    CurrentTextAttributes().setScript(script);
}

void TForm1::BtnAltClick() {
    BtnUstClick();
}

void TForm1::BtnMaddeClick() {
    if (Updating)
        return;
    Yazi->paraAttributes().setNumbering(BtnMadde->isChecked() ? richedit::NumberingBullet
                                                              : richedit::NumberingNone);
}

void TForm1::BtnSolClick() {
    Yazi->paraAttributes().setAlignment(richedit::AlignLeftCode);
}

void TForm1::BtnOrtaClick() {
    Yazi->paraAttributes().setAlignment(richedit::AlignCenterCode);
}

void TForm1::BtnSagClick() {
    Yazi->paraAttributes().setAlignment(richedit::AlignRightCode);
}

void TForm1::BtnYaslaClick() {
    Yazi->paraAttributes().setAlignment(richedit::AlignJustifyCode);
}

QColorDialog* TForm1::colorDialog1() {
    // The dialog is made on first use and then kept; the window is its parent and deletes it.
    if (!ColorDialog1) {
        ColorDialog1 = new QColorDialog(this);
        ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    }
    return ColorDialog1;
}

// The dialog opens on the colour chosen last time, not on the text's.
void TForm1::BtnRenkClick() {
    if (Updating)
        return;
    QColorDialog* dialog = colorDialog1();
    dialog->setCurrentColor(m_lastColor);
    // Cancelling leaves both the text and the remembered colour as they were.
    if (dialog->exec() != QDialog::Accepted)
        return;
    m_lastColor = dialog->currentColor();
    CurrentTextAttributes().setColor(m_lastColor);
}

void TForm1::BtnGeriClick() {
    Yazi->undo();
    // The captions and enabled states depend on the undo stack and the bar on the formatting at
    // the caret, and one undo can change both, so both are read again.
    YaziChange();
    SelectionChange();
}

void TForm1::BtnIleriClick() {
    Yazi->redo();
    YaziChange();
    SelectionChange();
}

void TForm1::BtnKesClick() {
    Yazi->cut();
}

void TForm1::BtnKopyaClick() {
    Yazi->copy();
}

void TForm1::BtnYapistirClick() {
    Yazi->paste();
}

void TForm1::TumunuSec1Click() {
    Yazi->selectAll();
}

void TForm1::ComboBox1Change() {
    if (Updating)
        return;
    // SelectionChange() also gets here when it selects the font in the box; the test above stops
    // that call.
    CurrentTextAttributes().setName(ComboBox1->currentText());
}

void TForm1::Edit1Change() {
    if (Updating)
        return;
    const int size = Edit1->value();
    // A size of zero is not applied, so the text keeps the size it has.
    if (size > 0)
        CurrentTextAttributes().setSize(size);
}
