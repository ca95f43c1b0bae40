#pragma once

#include <QObject>

// The settings subsystem's command: "Genel Ayarlar ..." (GenelAyarlar1),
// which the tool bar's "Ayar" follows, shows the settings dialog.
class SettingsController : public QObject {
    Q_OBJECT
public:
    explicit SettingsController(QObject* parent);

    void BtnAyarClick();
};
