#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace data {

// PBKDF2 with HMAC-SHA1 (RFC 8018), as the book file's cipher derives its
// key: the same result as Nettle's pbkdf2_hmac_sha1, in about two thirds of
// its time. Nettle's goes through its general HMAC, which buffers and pads
// every message; here each round's two messages are one 20-byte digest,
// so each is one padded block compressed straight from the password's
// inner and outer states. The compression itself is Nettle's.
void pbkdf2HmacSha1(QByteArrayView password, QByteArrayView salt, unsigned rounds, uint8_t* out,
                    size_t length);

} // namespace data
