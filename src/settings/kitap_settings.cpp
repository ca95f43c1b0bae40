// The main window's settings command: "Ayar" on the tool bar and "Genel
// Ayarlar ..." in the View menu show the settings dialog.

#include "app/kitap.h"

#include "settings/ayar.h"

#include <QAction>
#include <QToolButton>

void TForm1::createSettingsCommands() {
    if (auto* item = findChild<QAction*>(QStringLiteral("GenelAyarlar1"))) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, &TForm1::BtnAyarClick);
    }
    if (auto* button = findChild<QToolButton*>(QStringLiteral("BtnAyar"))) {
        button->setEnabled(true);
        connect(button, &QToolButton::clicked, this, &TForm1::BtnAyarClick);
    }
}

// The option pages show the window as it is now; the password page keeps
// its state from the last showing. The dialog's result is not needed: its
// pages apply themselves.
void TForm1::BtnAyarClick() {
    if (!AyarFrm)
        return;
    AyarFrm->FillFromMainWindow();
    AyarFrm->exec();
}
