#pragma once

#include <QString>

// Where the program finds its book and its settings file for this run.
//
// Two layouts, chosen once at start:
// - portable: the folder of the executable holds "Sarmalkent.ini" and is
//   writable (a build folder, or a copy unpacked somewhere): the settings
//   file is that one, as it always was;
// - installed: otherwise the settings file is "Sarmalkent.ini" in the user's
//   configuration folder for the program, made on first start from the
//   default that is installed with the program.
// The book is "Data.mdb" in the current folder, or the file named on the
// command line. A book whose own folder holds a writable "Sarmalkent.ini"
// uses that settings file, so that every book keeps its own settings and
// password entry beside it.
void setupProgramPaths(const QString& bookArgument);

// The full path of the program's settings file.
QString IniFileName();
// The book file to open: "Data.mdb" unless the start-up chose another.
QString BookFileName();
// True when the book was named on the command line.
bool BookGivenOnCommandLine();
// True when the book's password is its settings file's, taken without
// asking: the book keeps a settings file beside it, or it is the portable
// layout's own book (and before any book was chosen). Any other book's
// password is one the user asked to remember, the settings file's when it
// opens the book, or else asked for.
bool BookPasswordFromSettings();

// The book's password, kept in the settings file's section "Veritabani",
// key "Sifre". Reading strips blanks and one pair of enclosing quotes; a
// password that would lose them is stored inside quotes.
QString BookPassword();
void StoreBookPassword(const QString& password);
void setIniFileNameForTests(const QString& fileName);
// Forgets the book chosen by setupProgramPaths(), so that the next test's
// window opens "Data.mdb" in its own current folder again.
void resetProgramPathsForTests();

// The folders the chooser looks at, so that tests can build both layouts.
struct ProgramFolders {
    QString executableFolder; // the running executable's folder
    QString configFolder;     // the user's configuration folder for the program
    QString defaultSettings;  // the installed default settings file, if any
    QString currentFolder;    // the working folder
};
ProgramFolders programFolders();

// Where an installed program keeps a data file or folder of its own:
// <prefix>/share/<program>/<name>, beside <prefix>/bin. The path is given
// whether or not anything is there.
QString installedDataPath(const QString& name);

// The choice itself, free of any global state.
struct ProgramPaths {
    QString bookFile;
    QString iniFile;
    bool portable = false;
    // The settings file goes with the book (see BookPasswordFromSettings()).
    bool ownSettings = false;
};
ProgramPaths chooseProgramPaths(const ProgramFolders& folders, const QString& bookArgument);

// The error text for a book that could not be opened; when the file does
// not exist it also says how to open a book.
QString withMissingBookHelp(const QString& text, const QString& bookFile);
