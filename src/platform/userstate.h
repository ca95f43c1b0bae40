#pragma once

#include <QString>
#include <QStringList>

// What the program keeps for the user across runs, apart from any book's
// settings file: the books opened last and the notes shown only once. It is
// a file of its own in the user's configuration folder ("kitaplar.ini"), so
// that a portable copy's settings file beside a book never gets it.
namespace platform {

// The most books the list keeps.
constexpr int RecentBookLimit = 9;

// The books opened last, the last one first, as absolute paths.
QStringList recentBooks();
// Puts the book at the head of the list (once), dropping the oldest past
// the limit.
void addRecentBook(const QString& bookFile);
void removeRecentBook(const QString& bookFile);
void clearRecentBooks();

// True the first time it is asked for the name, then false for good: for a
// note the user is to be given once.
bool firstTimeFor(const QString& name);

// The file the state is kept in; tests point it into their own folder.
QString userStateFile();
void setUserStateFileForTests(const QString& fileName);

} // namespace platform
