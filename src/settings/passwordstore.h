#pragma once

#include <QString>

// The start-up password store in the user's win.ini, section "Sarmalkent 2.3":
// "Active" (protection switched on) and "SSifre" (the password record). The
// record the program writes is libsodium's Argon2id string; any other
// non-empty record is a password kept as plain text by an older version.

bool ReadProtectionActive();
// A failed write passes the profile layer's error on.
void WriteProtectionActive(bool active);
// The stored record, empty when none is set.
QString ReadPassword();
// Stores a fresh digest record (new salt each time). Raises "Şifre yazılamadı"
// when the write fails; the old value stays.
void WritePassword(const QString& password);
// Digest records match by digest; any other record by exact text.
bool MatchPassword(const QString& typed, const QString& record);

namespace passwordstore {
// True for a record that claims the digest form but is not one this program
// checks (malformed, or with a cost out of bounds): no password matches it.
bool isUnusableRecord(const QString& record);
// What the user can do about such a record: which file, section and key to
// remove. Never contains the record.
QString unusableRecordAdvice();
// Tests use the cheapest Argon2id cost so that hashing is fast.
void setFastHashingForTests(bool fast);
// The file the store reads and writes (win.ini, unless a test points elsewhere).
QString fileName();
void setFileNameForTests(const QString& fileName);
} // namespace passwordstore
