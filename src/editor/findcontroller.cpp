/*
 * Connects the search commands and the editor's FindReplace object with the user's feedback. The
 * commands pass the editor's selection to the dialogs or repeat the last search, while signals
 * coming back from FindReplace lead to a message, a beep or the return of the focus. Searching
 * itself is left to FindReplace, so the handlers here hold no search state.
 */
#include "editor/findcontroller.h"

#include "editor/findreplace.h"
#include "platform/beep.h"
#include "platform/commands.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "richedit/richedit.h"

#include <QAction>

FindController::FindController(richedit::RichEdit* editor, QObject* parent)
    : QObject(parent), Yazi(editor) {
    setObjectName(QStringLiteral("FindController"));
    // FindReplace makes the editor its parent, so it lives as long as the editor and is not
    // deleted by this controller.
    m_findReplace = new FindReplace(Yazi);
    using platform::guarded;
    connect(m_findReplace, &FindReplace::dialogClosed, this,
            guarded(this, &FindController::EditFindDialogClose));
    connect(m_findReplace, &FindReplace::textNotFound, this,
            guarded(this, &FindController::YaziTextNotFound));
    // Refusing a change on a read-only page only beeps; no message box interrupts the user.
    connect(m_findReplace, &FindReplace::readOnlyRefused, this, &platform::messageBeep);

    using platform::makeCommand;
    QAction* find = makeCommand(
        this, {"Bul1", "Bul ...", QKeySequence(Qt::CTRL | Qt::Key_F), 24, "Metin içerisinde ara"});
    QAction* findNext = makeCommand(
        this, {"SonrakiniBul1", "Sonrakini Bul", QKeySequence(Qt::Key_F3), -1, "Aramayı sürdür"});
    QAction* replace =
        makeCommand(this, {"BulDegistir1", "Bul Değiştir ...", QKeySequence(Qt::CTRL | Qt::Key_D),
                           -1, "Bul ve değiştir"});
    connect(find, &QAction::triggered, this, guarded(this, &FindController::Bul1Click));
    connect(findNext, &QAction::triggered, this,
            guarded(this, &FindController::SonrakiniBul1Click));
    connect(replace, &QAction::triggered, this, guarded(this, &FindController::BulDegistir1Click));
}

void FindController::Bul1Click() {
    // Without a selection the text is empty, and openFind() then keeps what the dialog already
    // holds.
    m_findReplace->openFind(Yazi->textCursor().selectedText());
}

// An empty replacement leaves the dialog's own, so one typed earlier is
// offered again.
void FindController::BulDegistir1Click() {
    m_findReplace->openReplace(Yazi->textCursor().selectedText(), QString());
}

// When the search itself found nothing, its message has been shown already:
// the beep follows it.
void FindController::SonrakiniBul1Click() {
    // False also covers the case of no earlier search: no message was shown then, and the beep is
    // the only answer.
    if (!m_findReplace->findNext())
        platform::messageBeep();
    platform::focusIfShown(Yazi);
}

void FindController::EditFindDialogClose(QDialog*) {
    platform::focusIfShown(Yazi);
}

// Reached from the dialogs' buttons and from find-next alike, since both report through
// textNotFound.
void FindController::YaziTextNotFound(const QString& text) {
    platform::messageDlg(QStringLiteral("Arama tamamlandı. \"") + text +
                             QStringLiteral("\" adlı öğe bulunamadı."),
                         platform::MsgDlgType::Warning, platform::mbOK);
}
