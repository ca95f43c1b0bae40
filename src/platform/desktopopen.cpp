/*
 * Opens a file through the replacement function when one is set, else through QDesktopServices;
 * the replacement sits in a static that starts out empty.
 */
#include "platform/desktopopen.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {

std::function<bool(const QString&)>& opener() {
    static std::function<bool(const QString&)> value;
    return value;
}

} // namespace

bool openInDesktop(const QString& path) {
    if (opener())
        return opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setDesktopOpener(std::function<bool(const QString&)> replacement) {
    opener() = std::move(replacement);
}

} // namespace platform
