/*
 * Keeps the recent books and the marks of notes already given in one INI file. Each function opens
 * the file afresh and holds nothing in memory between calls, so the file is the only state.
 * Changes to the list read it through recentBooks(), alter it and write it back whole through
 * store().
 */
#include "platform/userstate.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

QString& overrideFile() {
    static QString file;
    return file;
}

const QString kRecentKey = QStringLiteral("SonKitaplar/Liste");

// Paths are kept as given when they do not lead anywhere any more, so that
// a book on a removed disk keeps its place in the list.
QString normalised(const QString& bookFile) {
    const QFileInfo info(bookFile);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

void store(const QStringList& books) {
    QSettings settings(userStateFile(), QSettings::IniFormat);
    settings.setValue(kRecentKey, books);
    settings.sync();
}

} // namespace

QString userStateFile() {
    if (!overrideFile().isEmpty())
        return overrideFile();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("kitaplar.ini"));
}

void setUserStateFileForTests(const QString& fileName) {
    overrideFile() = fileName;
}

QStringList recentBooks() {
    const QSettings settings(userStateFile(), QSettings::IniFormat);
    QStringList books = settings.value(kRecentKey).toStringList();
    // The list is tidied on reading, so callers get no blank entry, no repeat and at most
    // RecentBookLimit books, whatever the file holds.
    books.removeAll(QString());
    books.removeDuplicates();
    return books.mid(0, RecentBookLimit);
}

void addRecentBook(const QString& bookFile) {
    if (bookFile.isEmpty())
        return;
    const QString book = normalised(bookFile);
    QStringList books = recentBooks();
    // Taking the book out before putting it in front moves it rather than doubling it: adding C to
    // A, B, C gives C, A, B. A tenth book pushes the last one out.
    books.removeAll(book);
    books.prepend(book);
    store(books.mid(0, RecentBookLimit));
}

void removeRecentBook(const QString& bookFile) {
    QStringList books = recentBooks();
    // The path is removed both as given and as resolved now, because an entry stored while the
    // file existed may resolve differently once it is gone.
    books.removeAll(bookFile);
    books.removeAll(normalised(bookFile));
    store(books);
}

void clearRecentBooks() {
    store({});
}

bool firstTimeFor(const QString& name) {
    QSettings settings(userStateFile(), QSettings::IniFormat);
    const QString key = QStringLiteral("Bilgilendirme/") + name;
    if (settings.value(key, false).toBool())
        return false;
    // Asking uses the name up: the mark is written before the caller shows anything.
    settings.setValue(key, true);
    settings.sync();
    return true;
}

} // namespace platform
