/*
 * Decides at startup which book file and which settings file the program works with, and answers
 * later questions from that decision. setupProgramPaths gathers the candidate folders, passes them
 * with the command-line book name to chooseProgramPaths, and keeps the result in one process-wide
 * State. The accessors read that State, so they give fixed fallbacks until setup has run. The book
 * password functions go through IniFileName, and so follow the same choice.
 */
#include "platform/programpaths.h"

#include "platform/privatecopy.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kSettingsName = QStringLiteral("Sarmalkent.ini");
const QString kBookName = QStringLiteral("Data.mdb");

struct State {
    QString iniOverride;
    ProgramPaths paths;
    bool chosen = false;
    bool bookArgument = false;
};

// Built on the first call, so it can be used before setupProgramPaths has run. Access to its
// fields is not locked.
State& state() {
    static State s;
    return s;
}

bool isWritableFolder(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool isWritableFile(const QString& file) {
    const QFileInfo info(file);
    return info.isFile() && info.isWritable();
}

// The settings file of the installed layout. It holds the book's password
// entry, so the copy made here is readable by its owner only.
QString installedSettingsFile(const ProgramFolders& folders) {
    const QString file = QDir(folders.configFolder).filePath(kSettingsName);
    // An existing file is never overwritten, so the defaults are copied at most until the user has
    // settings of their own.
    if (QFileInfo::exists(file) || folders.defaultSettings.isEmpty())
        return file;
    if (QDir().mkpath(folders.configFolder))
        platform::copyPrivately(folders.defaultSettings, file);
    // The path is returned even when nothing was copied; reads from a file that is not there then
    // give their defaults.
    return file;
}

} // namespace

QString installedDataPath(const QString& name) {
    // With the executable in /usr/bin this gives /usr/share, then the application name, then the
    // file name.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                           QCoreApplication::applicationName() + QLatin1Char('/') + name);
}

ProgramFolders programFolders() {
    ProgramFolders folders;
    folders.executableFolder = QCoreApplication::applicationDirPath();
    folders.configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    folders.currentFolder = QDir::currentPath();
    const QString beside = installedDataPath(kSettingsName);
    // The defaults installed with this executable win over those in the general data folders. When
    // neither has the file, locate returns an empty string and no copy is attempted later.
    if (QFileInfo::exists(beside))
        folders.defaultSettings = beside;
    else
        folders.defaultSettings = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                         QCoreApplication::applicationName() +
                                                             QLatin1Char('/') + kSettingsName);
    return folders;
}

ProgramPaths chooseProgramPaths(const ProgramFolders& folders, const QString& bookArgument) {
    ProgramPaths paths;
    const QString executableSettings = QDir(folders.executableFolder).filePath(kSettingsName);
    paths.portable =
        QFileInfo::exists(executableSettings) && isWritableFolder(folders.executableFolder);

    const bool named = !bookArgument.isEmpty();
    // A relative argument is resolved against the current folder, while an absolute one ignores
    // it.
    paths.bookFile = named ? QFileInfo(QDir(folders.currentFolder), bookArgument).absoluteFilePath()
                           : QDir(folders.currentFolder).filePath(kBookName);

    // A book that keeps its own settings beside it uses them; the portable
    // layout without a named book keeps the executable's file, as always.
    const QString besideBook = QFileInfo(paths.bookFile).dir().filePath(kSettingsName);
    // Order matters: a named book skips this branch even in the portable layout, so that settings
    // beside it can win. If it has none, the executable's file serves without ownSettings being
    // set here. Only the last branch can create a folder and a file on disk.
    if (paths.portable && !named) {
        paths.iniFile = executableSettings;
        paths.ownSettings = true;
    } else if (isWritableFile(besideBook)) {
        paths.iniFile = besideBook;
        paths.ownSettings = true;
    } else if (paths.portable)
        paths.iniFile = executableSettings;
    else
        paths.iniFile = installedSettingsFile(folders);
    return paths;
}

void setupProgramPaths(const QString& bookArgument) {
    State& s = state();
    s.paths = chooseProgramPaths(programFolders(), bookArgument);
    s.chosen = true;
    s.bookArgument = !bookArgument.isEmpty();
}

QString IniFileName() {
    // The test override comes first, even after setup.
    const State& s = state();
    if (!s.iniOverride.isEmpty())
        return s.iniOverride;
    if (s.chosen)
        return s.paths.iniFile;
    return QDir(QCoreApplication::applicationDirPath()).filePath(kSettingsName);
}

QString BookFileName() {
    const State& s = state();
    // Before setup this is a bare name, which the system resolves against the current folder when
    // it is used.
    return s.chosen ? s.paths.bookFile : kBookName;
}

bool BookGivenOnCommandLine() {
    return state().bookArgument;
}

bool BookPasswordFromSettings() {
    const State& s = state();
    return !s.chosen || s.paths.ownSettings;
}

void setIniFileNameForTests(const QString& fileName) {
    state().iniOverride = fileName;
}

// The settings file override stays in force; an empty name given to setIniFileNameForTests lifts
// it.
void resetProgramPathsForTests() {
    State& s = state();
    s.paths = ProgramPaths();
    s.chosen = false;
    s.bookArgument = false;
}

QString withMissingBookHelp(const QString& text, const QString& bookFile) {
    if (QFileInfo::exists(bookFile))
        return text;
    return text + QStringLiteral("\n\nBir kitabı açmak için Dosya menüsündeki \"Kitap Aç ...\" "
                                 "komutunu kullanın, programı kitabın (Data.mdb) bulunduğu "
                                 "klasörde başlatın ya da kitap dosyasını programa verin "
                                 "(sarmalkent KİTAP.mdb)");
}

QString BookPassword() {
    return platform::getPrivateProfileString(QStringLiteral("Veritabani"), QStringLiteral("Sifre"),
                                             QString(), IniFileName());
}

void StoreBookPassword(const QString& password) {
    // Reading strips outer blanks and one pair of matching quotes, so a password that would lose
    // characters gets an extra pair. For example, 'x' is stored as "'x'" and comes back as 'x'. A
    // lone quote character needs none, as stripping starts at two characters.
    const bool quoted =
        password != password.trimmed() ||
        (password.size() >= 2 &&
         (password.front() == QLatin1Char('"') || password.front() == QLatin1Char('\'')) &&
         password.back() == password.front());
    platform::writePrivateProfileString(
        QStringLiteral("Veritabani"), QStringLiteral("Sifre"),
        quoted ? QLatin1Char('"') + password + QLatin1Char('"') : password, IniFileName());
}
