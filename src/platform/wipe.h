#pragma once

#include <QByteArray>
#include <QString>

// Secrets (passwords and their copies) are overwritten before their memory
// goes back to the allocator, so that they cannot be found later in freed
// memory or a core file.
namespace platform {

// Overwrites the characters of text with zeros, all of its allocation, and
// empties it. A buffer that other strings still share is only let go: it
// is theirs to wipe, and zeroing it would change their text.
void wipe(QString& text);
void wipe(QByteArray& bytes);

} // namespace platform
