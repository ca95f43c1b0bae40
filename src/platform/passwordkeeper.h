#pragma once

#include <QString>

#include <optional>

namespace platform {

// Where a password the user asked the program to remember was kept.
enum class KeptIn {
    Nowhere,     // it could not be kept anywhere
    Keyring,     // the desktop's password store (Secret Service)
    SettingsFile // the user's own settings file, readable only by its owner
};

// Book passwords the user asked the program to remember ("Şifreyi
// hatırla"), one per book file (by its canonical path). They go to the
// desktop's password store; where no store answers, to a settings file in
// the user's configuration folder that only its owner can read. A password
// is never written to a log or passed on a command line.
std::optional<QString> rememberedPassword(const QString& bookFile);
KeptIn rememberPassword(const QString& bookFile, const QString& password);
void forgetPassword(const QString& bookFile);

// How long the keeper waits for the password store's answer (30 seconds).
void setKeyringTimeoutForTests(int milliseconds);

} // namespace platform
