#pragma once

#include <QString>
#include <QStringList>

// The program's command line: at most one book file, and --help / --version.
struct CommandLine {
    enum class Action { Run, Help, Version, Invalid };
    Action action = Action::Run;
    QString book;  // the book named on the command line, or empty
    QString error; // why the command line is invalid
};

// Reads the arguments that follow the program's name (Qt's own options such
// as -platform are taken out by the application object before this runs).
CommandLine parseCommandLine(const QStringList& arguments);

// True when the raw arguments ask only for help or the version: these are
// answered before any window system is touched.
bool asksForHelpOrVersion(int argc, char** argv);

QString helpText();
QString versionText();

// Exit codes of the program.
enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };
