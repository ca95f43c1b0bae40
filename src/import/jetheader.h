#pragma once

#include <QString>

namespace import {

// What the first page of a file says it is.
enum class JetKind {
    NotJet, // not an Access database at all (or shorter than its first page)
    Jet3,   // Access 97
    Jet4,   // Access 2000 to 2003: the only kind we convert
    Ace,    // Access 2007 and later (.accdb)
};

// Jet 4 pages are 4 KB; the header is the first one.
inline constexpr int kJetPageSize = 4096;

struct JetHeader {
    JetKind kind = JetKind::NotJet;
    // The database password as the file stores it (empty when it has none).
    QString password;
    // Non-zero when every page after the first is RC4-encoded.
    quint32 encodingKey = 0;
};

// Looks at the first bytes only; never throws. A file that cannot be read is
// NotJet.
JetKind jetKind(const QString& fileName);

// Reads and decodes the header of a Jet 4 file. Raises platform::Error with a
// Turkish message when the file cannot be read, is not a Jet 4 file (Jet 3
// and the newer format have their own messages) or is cut short.
JetHeader readJetHeader(const QString& fileName);

// Raises platform::Error unless the password opens the file: equal to the
// stored one, or anything when the file has none (a book without a password
// then gets the one the program will open it with).
void checkJetPassword(const JetHeader& header, const QString& password, const QString& fileName);

} // namespace import
