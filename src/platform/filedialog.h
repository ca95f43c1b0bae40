#pragma once

#include <QString>

class QFileDialog;

// Running the program's file dialogs, with a test hook in the manner of the
// message box's: a queued answer chooses a file (or cancels) without showing
// the dialog.
namespace platform {

// Shows the dialog modally. Returns the chosen file's full path, or an empty
// text when the user cancelled. The dialog keeps its folder and file name
// for the next use.
QString runFileDialog(QFileDialog* dialog);

// Gives the dialog a filter written the Windows way, "text|patterns|text|
// patterns...", with patterns joined by ";". The dialog shows each text
// exactly as written and lists the files its patterns match. The first entry
// is selected.
void setWindowsFilter(QFileDialog* dialog, const QString& filter);

// Test hook: the next file dialog is answered at once with this path, without
// showing; an empty path cancels it. Answers queue up in call order. With no
// queued answer and the unattended mode on, a dialog is cancelled instead
// of waiting for a person.
void setNextFileName(const QString& path);
void setFileDialogsUnattended(bool unattended);
// Drops answers that were not used.
void clearFileNames();

// The name filters of the last dialog run and the one selected when it
// opened, for tests to read what a user was offered.
QStringList lastFileDialogFilters();
QString lastFileDialogSelectedFilter();

// Loads Qt's own Turkish texts (file, print and page set-up dialogs, standard
// buttons) from the Qt translations folder, when they are installed.
void installQtTranslations();

} // namespace platform
