#include "data/bookkey.h"

#include <QFile>

#include <nettle/pbkdf2.h>
#include <sodium.h>

namespace data {

BookKey::~BookKey() {
    clear();
}

BookKey::BookKey(const BookKey& other) : m_text(other.m_text), m_valid(other.m_valid) {}

BookKey& BookKey::operator=(const BookKey& other) {
    if (&other != this) {
        m_text = other.m_text;
        m_valid = other.m_valid;
    }
    return *this;
}

void BookKey::clear() {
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

BookKey BookKey::forSalt(const QByteArray& salt, const QByteArray& password) {
    if (salt.size() != SaltBytes || password.isEmpty())
        return {};
    unsigned char key[KeyBytes];
    pbkdf2_hmac_sha1(size_t(password.size()), reinterpret_cast<const uint8_t*>(password.data()),
                     Rounds, size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.data()),
                     sizeof key, key);
    static constexpr char digits[] = "0123456789ABCDEF";
    BookKey result;
    result.m_text[0] = 'x';
    result.m_text[1] = '\'';
    for (int i = 0; i < KeyBytes; ++i) {
        result.m_text[size_t(2 + 2 * i)] = digits[key[i] >> 4];
        result.m_text[size_t(3 + 2 * i)] = digits[key[i] & 15];
    }
    result.m_text[result.m_text.size() - 1] = '\'';
    result.m_valid = true;
    sodium_memzero(key, sizeof key);
    return result;
}

} // namespace data
