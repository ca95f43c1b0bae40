#pragma once

namespace platform {
class Application;
}

// The program from its start to the end of its main loop: splash, the
// long-lived windows, the main window, the start-up password gate.
int runProgram(int argc, char** argv);

// The same on an application object that already exists (tests use it).
int runStartup(platform::Application& app);
