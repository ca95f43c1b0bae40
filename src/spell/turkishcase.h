#pragma once

#include <QString>

// Case changes by the Turkish rules whatever the locale: I and ı, İ and i
// are pairs of their own.
namespace spell {

QString turkishLower(const QString& text);
QString turkishUpper(const QString& text);
// The first letter upper case, the rest lower case.
QString turkishTitle(const QString& text);
// True when the text has letters and none of them is lower case.
bool isAllUpper(const QString& text);

} // namespace spell
