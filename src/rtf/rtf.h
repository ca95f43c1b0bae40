#pragma once

#include <QByteArray>

class QTextDocument;

// RTF reader and writer for QTextDocument. Knows nothing of books or windows.
namespace rtf {

// Replaces the document's content with what the bytes hold. Bytes that are
// not RTF are read as plain text. Never throws, whatever the input.
void read(const QByteArray& bytes, QTextDocument* document);

// The document as RTF in the form the Windows rich edit control writes.
QByteArray write(const QTextDocument* document);

} // namespace rtf
