#pragma once

// The export from the command line, for scripts and batch use:
//   sarmalkent --export FORMAT [--topic NAME | --page TOPIC/SUBTOPIC]
//              [--password-from INI] [--force] [--hidden] BOOK OUT
// The book's password comes from standard input (one line, asked for
// without echo on a terminal) or from the settings file's [Veritabani]
// Sifre entry, never from the command line. Needs no display. Exit status
// 0 only when the target was written completely.
namespace bookexport {

// Whether the arguments ask for an export (the first one is --export).
bool asksForExport(int argc, char** argv);
// Runs the export the arguments describe; returns the exit status.
int runExportCommand(int argc, char** argv);

} // namespace bookexport
