#pragma once

#include <QByteArray>
#include <QVariant>

namespace import {

// A page as our book stores it: the RTF bytes the old program wrote.
struct PageBytes {
    QByteArray bytes;
    // True when the stored text held characters the Turkish Windows code
    // page has no byte for (possible only if another program edited the
    // page): an RTF page then carries them as \uN? escapes, a plain-text
    // page is kept as UTF-8. Nothing is lost either way; the summary counts
    // such pages.
    bool recoded = false;
};

// The old program handed its pages to the database as Windows-1254 text and
// the database kept them as Unicode; this gives back the original bytes. A
// long binary value is kept as it is; a NULL value is an empty page.
PageBytes pageBytes(const QVariant& page);

} // namespace import
