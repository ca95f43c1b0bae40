// The main window's part in finding and replacing: it opens the editor's
// Find and Replace dialogs with the selected text, repeats the last search
// on F3, gives the keyboard back to the editor and words the message when
// nothing is found.
#include "app/kitap.h"

#include "bound/dbrichedit.h"
#include "editor/findreplace.h"
#include "platform/beep.h"
#include "platform/messagedlg.h"

#include <QAction>
#include <QToolButton>

void TForm1::createFindCommands() {
    m_findReplace = new FindReplace(Yazi);
    connect(m_findReplace, &FindReplace::dialogClosed, this, &TForm1::EditFindDialogClose);
    connect(m_findReplace, &FindReplace::textNotFound, this, &TForm1::YaziTextNotFound);
    connect(m_findReplace, &FindReplace::readOnlyRefused, this, &platform::messageBeep);

    auto command = [this](const char* name, void (TForm1::*handler)()) {
        QAction* action = findChild<QAction*>(QLatin1String(name));
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    };
    command("Bul1", &TForm1::Bul1Click);
    command("SonrakiniBul1", &TForm1::SonrakiniBul1Click);
    command("BulDegistir1", &TForm1::BulDegistir1Click);
    if (auto* button = findChild<QToolButton*>(QStringLiteral("BtnBul"))) {
        button->setEnabled(true);
        connect(button, &QToolButton::clicked, this, &TForm1::Bul1Click);
    }
}

void TForm1::Bul1Click() {
    m_findReplace->openFind(Yazi->textCursor().selectedText());
}

// An empty replacement leaves the dialog's own, so one typed earlier is
// offered again.
void TForm1::BulDegistir1Click() {
    m_findReplace->openReplace(Yazi->textCursor().selectedText(), QString());
}

// When the search itself found nothing, its message has been shown already:
// the beep follows it.
void TForm1::SonrakiniBul1Click() {
    if (!m_findReplace->findNext())
        platform::messageBeep();
    FocusEditor();
}

void TForm1::EditFindDialogClose(QDialog*) {
    FocusEditor();
}

void TForm1::YaziTextNotFound(const QString& text) {
    platform::messageDlg(QStringLiteral("Arama tamamlandı. \"") + text +
                             QStringLiteral("\" adlı öğe bulunamadı."),
                         platform::MsgDlgType::Warning, platform::mbOK);
}
