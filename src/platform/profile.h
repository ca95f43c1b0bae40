#pragma once

#include <QString>

// The Windows private-profile functions on a file path, with their rules:
// section and key names match without regard to ASCII case; a read strips
// blanks and one pair of enclosing quotes; a write replaces a value in place,
// appends a missing key at the end of its section and a missing section at the
// end of the file, and keeps everything else byte for byte. Writes are atomic
// (temporary file in the same folder, then rename). Files are UTF-8; a file
// that is not valid UTF-8 is read as Windows-1254.
namespace platform {

// The value, or def when the file, section or key is missing.
QString getPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                const QString& fileName);

// Throws platform::Error("Unable to write to <path>") when the file cannot be written.
void writePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName);

// A whole number: decimal, hexadecimal after "$", or after "0x"/"0X" when the
// text is longer than two characters. Anything else (missing key, empty value,
// not a number) gives def.
int getPrivateProfileInt(const QString& section, const QString& key, int def,
                         const QString& fileName);

// Any non-zero number is true; missing, empty or not a number gives def.
bool getPrivateProfileBool(const QString& section, const QString& key, bool def,
                           const QString& fileName);

// Writes "1" or "0".
void writePrivateProfileBool(const QString& section, const QString& key, bool value,
                             const QString& fileName);

// The integer rule alone, for a text already read: true and the number when
// the text is a whole number by the rules above.
bool parseProfileInt(const QString& text, int* value);

// The user's win.ini: "win.ini" in the generic configuration folder
// (QStandardPaths::GenericConfigLocation). The folder is created when missing.
QString winIniPath();

// Makes sure win.ini exists with owner-only permissions before it is written.
void ensurePrivateFile(const QString& fileName);

} // namespace platform
