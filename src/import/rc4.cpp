/*
 * Mixes a byte stream derived from the key into the buffer in place, by XOR; every call starts
 * afresh from the key.
 */
#include "import/rc4.h"

#include <array>
#include <utility>

namespace import {

void rc4(const QByteArray& key, char* data, qsizetype length) {
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats over the 256 steps: with 5 bytes, i = 7 uses key[2]. It must not be
        // empty.
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    unsigned a = 0;
    j = 0;
    for (qsizetype n = 0; n < length; ++n) {
        a = (a + 1) & 0xFF;
        j = (j + s[a]) & 0xFF;
        std::swap(s[a], s[j]);
        data[n] = static_cast<char>(data[n] ^ s[(s[a] + s[j]) & 0xFF]);
    }
}

} // namespace import
