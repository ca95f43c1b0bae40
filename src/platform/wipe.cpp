#include "platform/wipe.h"

#include <sodium.h>

namespace platform {

void wipe(QString& text) {
    if (!text.isDetached()) {
        text = QString();
        return;
    }
    // The whole allocation: a string that was longer once keeps its old
    // characters beyond its size. The emptied buffer stays with the string
    // until it goes.
    sodium_memzero(text.data(), size_t(text.capacity()) * sizeof(QChar));
    text.resize(0);
}

void wipe(QByteArray& bytes) {
    if (!bytes.isDetached()) {
        bytes = QByteArray();
        return;
    }
    sodium_memzero(bytes.data(), size_t(bytes.capacity()));
    bytes.resize(0);
}

} // namespace platform
