#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The file that keeps remembered book passwords where no desktop password
// store answers: "sifreler.ini" in the user's configuration folder for the
// program. Only its owner can read it, from its first byte: every version
// of it is written to a new owner-only file that then takes its name.
//
// One line per book, "key=password", both with '%' escapes for what would
// break a line ('%', '=', control characters and the characters that start
// a comment or a section). Lines it cannot read are left out: a damaged
// file loses only those entries.
namespace platform {

// The full path of the file.
QString passwordFileName();

// The password kept under key; nullopt when there is none or the file
// cannot be read.
std::optional<QString> passwordInFile(const QString& key);

// Keeps password under key and drops the entries under `drop`; false when
// the file could not be written (or could not be read, as then the other
// books' entries would be lost).
bool putPasswordInFile(const QString& key, const QString& password,
                       const QStringList& drop = QStringList());

// Drops the entries under keys; false when some of them could not be dropped.
bool removePasswordsFromFile(const QStringList& keys);

} // namespace platform
