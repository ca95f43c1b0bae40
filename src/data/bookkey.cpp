/*
 * Turns a password and a file's salt into the engine's raw-key text, and makes further keys out of
 * that text. forFile() reads the salt and leaves the derivation to forSalt(); forSalt() and
 * derived() both format their bytes with writeKeyText(). A missing salt or an empty password gives
 * an empty key, which derived() passes on as empty.
 */
#include "data/bookkey.h"

#include <QFile>

#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#include <sodium.h>

namespace data {

BookKey::~BookKey() {
    clear();
}

// Each copy holds its own text and wipes it in its own destructor. With no move constructor
// declared, a move copies too.
BookKey::BookKey(const BookKey& other) : m_text(other.m_text), m_valid(other.m_valid) {}

BookKey& BookKey::operator=(const BookKey& other) {
    if (&other != this) {
        m_text = other.m_text;
        m_valid = other.m_valid;
    }
    return *this;
}

void BookKey::clear() {
    // Unlike a plain memset, this wipe is not optimised away when the object is about to go.
    sodium_memzero(m_text.data(), m_text.size());
    m_valid = false;
}

BookKey BookKey::forFile(const QString& fileName, const QByteArray& password) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file shorter than one page holds no database yet; the engine makes
    // its salt when it first writes.
    if (file.size() < 1024)
        return {};
    const QByteArray salt = file.read(SaltBytes);
    if (salt.size() != SaltBytes)
        return {};
    return forSalt(salt, password);
}

namespace {

// The raw-key text the engine takes for these key bytes: x'<hex>'.
void writeKeyText(const unsigned char* key, char* text, size_t textSize) {
    static constexpr char digits[] = "0123456789ABCDEF";
    text[0] = 'x';
    text[1] = '\'';
    for (int i = 0; i < BookKey::KeyBytes; ++i) {
        // High half first: a first byte of 0x3A puts '3' at index 2 and 'A' at index 3.
        text[2 + 2 * i] = digits[key[i] >> 4];
        text[3 + 2 * i] = digits[key[i] & 15];
    }
    // For 32 bytes the digits end at index 65 and this quote is at 66. No terminating null
    // follows, so the text must be passed on with its size.
    text[textSize - 1] = '\'';
}

} // namespace

BookKey BookKey::derived(const QByteArray& purpose) const {
    if (!m_valid)
        return {};
    static_assert(SHA256_DIGEST_SIZE == KeyBytes);
    hmac_sha256_ctx context;
    // The HMAC key is the whole 67-character text, with x and quotes, not the 32 raw bytes;
    // changing the text's form would change every derived key.
    hmac_sha256_set_key(&context, m_text.size(), reinterpret_cast<const uint8_t*>(m_text.data()));
    hmac_sha256_update(&context, size_t(purpose.size()),
                       reinterpret_cast<const uint8_t*>(purpose.data()));
    unsigned char key[KeyBytes];
    hmac_sha256_digest(&context, sizeof key, key);
    // The context still holds state computed from the book's key.
    sodium_memzero(&context, sizeof context);
    BookKey result;
    writeKeyText(key, result.m_text.data(), result.m_text.size());
    result.m_valid = true;
    sodium_memzero(key, sizeof key);
    return result;
}

BookKey BookKey::forSalt(const QByteArray& salt, const QByteArray& password) {
    if (salt.size() != SaltBytes || password.isEmpty())
        return {};
    unsigned char key[KeyBytes];
    pbkdf2_hmac_sha1(size_t(password.size()), reinterpret_cast<const uint8_t*>(password.data()),
                     Rounds, size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.data()),
                     sizeof key, key);
    BookKey result;
    writeKeyText(key, result.m_text.data(), result.m_text.size());
    result.m_valid = true;
    sodium_memzero(key, sizeof key);
    return result;
}

} // namespace data
