#include "rtf/rtf.h"

#include <QTextDocument>

// Placeholder until the full codec lands: keeps plain text only.
namespace rtf {

void read(const QByteArray& bytes, QTextDocument* document) {
    document->setPlainText(QString::fromUtf8(bytes));
}

QByteArray write(const QTextDocument* document) {
    return document->toPlainText().toUtf8();
}

} // namespace rtf
