#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace search {

// The text of a page as the book's search reads it: what the page shows,
// read with the program's RTF reader (tables, list labels and hidden text
// included), followed by the text of its footnotes, endnotes and
// annotations. Pictures and objects give nothing.
QString pageText(const QByteArray& rtf);

// The same for a page already read into a document.
QString pageText(const QTextDocument* document);

} // namespace search
