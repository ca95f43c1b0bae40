#include "data/bookkey.h"

#include <QFile>

#include <gcrypt.h>
#include <sodium.h>

#include <mutex>

namespace data {

namespace {

// The library is set up once per process, from whichever thread comes first.
// It keeps no secret of ours beyond a call, so its secure memory is not used.
void setUpCryptoLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

} // namespace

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
    setUpCryptoLibrary();
    unsigned char key[KeyBytes];
    const gcry_error_t rc = gcry_kdf_derive(password.constData(), size_t(password.size()),
                                            GCRY_KDF_PBKDF2, GCRY_MD_SHA1, salt.constData(),
                                            size_t(salt.size()), Rounds, sizeof key, key);
    BookKey result;
    if (rc == 0) {
        static constexpr char digits[] = "0123456789ABCDEF";
        result.m_text[0] = 'x';
        result.m_text[1] = '\'';
        for (int i = 0; i < KeyBytes; ++i) {
            result.m_text[size_t(2 + 2 * i)] = digits[key[i] >> 4];
            result.m_text[size_t(3 + 2 * i)] = digits[key[i] & 15];
        }
        result.m_text[result.m_text.size() - 1] = '\'';
        result.m_valid = true;
    }
    sodium_memzero(key, sizeof key);
    return result;
}

} // namespace data
