/*
 * Hands an address to the desktop or, while g_recording is set, appends it to one list that the
 * test functions read and clear.
 */
#include "about/weblink.h"

#include <QDesktopServices>
#include <QUrl>

namespace weblink {
namespace {

bool g_recording = false;

QStringList& recorded() {
    static QStringList list;
    return list;
}

} // namespace

QString forumSiteAddress() {
    return QString::fromUtf8(SK_FORUM_SITE_ADDRESS);
}

QString secondSiteAddress() {
    return QString::fromUtf8(SK_SECOND_SITE_ADDRESS);
}

QString withoutScheme(const QString& address) {
    const qsizetype slashes = address.indexOf(QLatin1String("//"));
    return slashes < 0 ? address : address.mid(slashes + 2);
}

void openAddress(const QString& address) {
    if (g_recording) {
        recorded().append(address);
        return;
    }
    // The result is not looked at: a desktop without a browser opens nothing.
    (void)QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

// Switching does not empty the list; clearRecordedAddresses does.
void setRecordingForTests(bool recording) {
    g_recording = recording;
}

QStringList recordedAddresses() {
    return recorded();
}

void clearRecordedAddresses() {
    recorded().clear();
}

} // namespace weblink
