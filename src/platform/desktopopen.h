#pragma once

#include <QString>

#include <functional>

// Opening a file in the desktop's default program for its type, with a hook
// so that tests record what would be opened instead of starting programs.
namespace platform {

// Hands the file to the desktop. Returns false when the desktop could not
// open it (no program for the type, or the file is missing).
bool openInDesktop(const QString& path);

// Test hook: the opener used instead of the desktop's; an empty function
// brings the desktop's back.
void setDesktopOpener(std::function<bool(const QString&)> opener);

} // namespace platform
