#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace data {

// A book file's cipher key, derived from the book's password and the salt
// in the file's first bytes exactly as the engine derives it from a
// password (PBKDF2-HMAC-SHA1, 64,000 rounds, 32 bytes), and handed to the
// engine in its raw-key form x'<64 hex digits>'.
//
// The engine's own derivation goes through a crypto library that pays a
// set-up for every round; Nettle's takes about half its time,
// and a second connection to the same file takes the key as it is instead
// of deriving it again. The number of rounds is the file format's and is
// not lowered. The key's text is wiped when the key goes.
class BookKey {
public:
    BookKey() = default;
    ~BookKey();
    BookKey(const BookKey& other);
    BookKey& operator=(const BookKey& other);

    // The key of the book in fileName, or an empty key when the file holds
    // no salt yet (a new or empty file) or cannot be read: the engine then
    // derives the key from the password itself.
    static BookKey forFile(const QString& fileName, const QByteArray& password);
    // The key for a salt as the file stores it (16 bytes).
    static BookKey forSalt(const QByteArray& salt, const QByteArray& password);
    // A key of its own for another file that belongs to this book (an index,
    // a store of drafts), made from this key and a label that names the
    // file's purpose (HMAC-SHA256): it opens nothing but that file, and
    // nothing about the book's key can be learnt from it. Empty when this
    // key is empty.
    BookKey derived(const QByteArray& purpose) const;

    bool isEmpty() const { return !m_valid; }
    // The raw-key text the engine takes, and its length.
    const char* text() const { return m_text.data(); }
    int size() const { return int(m_text.size()); }
    void clear();

    static constexpr int SaltBytes = 16;
    static constexpr int KeyBytes = 32;
    static constexpr int Rounds = 64000;

private:
    std::array<char, 3 + 2 * KeyBytes> m_text{};
    bool m_valid = false;
};

} // namespace data
