#pragma once

#include <QString>

namespace platform {

// Copies `from` to the new file `to`, readable and writable by its owner
// only from its first byte on: the bytes go into a temporary file, which
// QTemporaryFile creates with those permissions, and that file takes the
// name once it is complete and on disk (a rename that never replaces a file
// that appeared meanwhile). No step ever widens the file's mode. False when
// the copy could not be made; nothing is left behind then.
bool copyPrivately(const QString& from, const QString& to);

} // namespace platform
