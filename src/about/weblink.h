#pragma once

#include <QString>
#include <QStringList>

// The makers' web sites, fixed when the program is built (the CMake cache
// values ForumSiteAddress and SecondSiteAddress), and handing an address to
// the desktop's web browser.
namespace weblink {

QString forumSiteAddress();
QString secondSiteAddress();

// The address without its scheme: the part after "//" (the whole address
// when it has none).
QString withoutScheme(const QString& address);

// Opens the address in the user's web browser. When nothing can open it,
// nothing is said: the program goes on.
void openAddress(const QString& address);

// Test hook: addresses are recorded instead of opened.
void setRecordingForTests(bool recording);
QStringList recordedAddresses();
void clearRecordedAddresses();

} // namespace weblink
