#pragma once

#include <QByteArray>

namespace import {

// RC4 as Jet uses it to hide its header fields and, in encoded files, every
// page after the first: the same call encodes and decodes.
void rc4(const QByteArray& key, char* data, qsizetype length);

} // namespace import
