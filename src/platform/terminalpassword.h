#pragma once

#include <QString>

namespace platform {

// Reads one line from standard input, without its line end, as a password
// for a command-line tool: on a terminal the prompt goes to standard error
// and the typed characters are not echoed. The line's own copy is wiped.
QString readPasswordLine(const QString& prompt);

} // namespace platform
