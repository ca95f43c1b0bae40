#include "settings/settingscontroller.h"

#include "platform/commands.h"
#include "platform/guard.h"
#include "settings/ayar.h"

#include <QAction>

SettingsController::SettingsController(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("SettingsController"));
    QAction* settings =
        platform::makeCommand(this, {"GenelAyarlar1",
                                     "Genel Ayarlar ...",
                                     {},
                                     -1,
                                     "Görünüm ve başlangıç ayarları penceresini aç"});
    connect(settings, &QAction::triggered, this,
            platform::guarded(this, &SettingsController::BtnAyarClick));
}

// The option pages show the window as it is now; the password page keeps
// its state from the last showing. The dialog's result is not needed: its
// pages apply themselves.
void SettingsController::BtnAyarClick() {
    if (!AyarFrm)
        return;
    AyarFrm->FillFromMainWindow();
    AyarFrm->exec();
}
