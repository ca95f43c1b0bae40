#pragma once

#include <QString>

namespace platform {
class Application;
}

// The program from its start to the end of its main loop: splash, the
// long-lived windows, the main window, the start-up password gate.
int runProgram(int argc, char** argv);

// The same on an application object that already exists (tests use it).
// With startPage, a start without a book shows the main window's start page
// (as the program does); without it, the reason is reported in a box.
int runStartup(platform::Application& app, bool startPage = false);

// A second start on a book that a running copy of the same user has open:
// that copy brings its window to the front, and true is returned.
bool handedToRunningCopy(const QString& bookFile);
