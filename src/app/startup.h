#pragma once

// The program from its start to the end of its main loop: splash, the
// long-lived windows, the main window, the start-up password gate.
int runProgram(int argc, char** argv);
