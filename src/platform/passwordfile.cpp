/*
 * Keeps passwords by key in an INI-like text file, with one escaped key=password line for each
 * entry. Changes go through rewrite(), which tries for the lock, parses the file into Entries,
 * lets a callback alter them and has writeEntries() put a whole new file in place. Lookups only
 * parse and take no lock; as the new file arrives by a rename, they open either the old file or
 * the new one.
 */
#include "platform/passwordfile.h"

#include "platform/wipe.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace platform {

namespace {

const QString kFileName = QStringLiteral("sifreler.ini");
// A few books' passwords take a few hundred bytes; anything far larger is
// not this program's file.
constexpr qint64 kMaxFileBytes = 1 << 20;
constexpr int kLockWaitMs = 3000;

const QByteArray kHeader = QByteArrayLiteral(
    "; Sarmalkent: hatırlanan kitap şifreleri. Bu dosyayı yalnızca sahibi okuyabilir.\n"
    "[Sifreler]\n");

struct Entry {
    QString key;
    QString password;
};

// The entries of the file, their passwords wiped when they go.
struct Entries {
    std::vector<Entry> list;
    Entries() = default;
    // Not copyable, so that the destructor of one object answers for wiping the passwords in its
    // list.
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    ~Entries() {
        for (Entry& e : list)
            wipe(e.password);
    }
    // Drops the entries under key; true when there were some.
    bool drop(const QString& key) {
        bool dropped = false;
        for (auto it = list.begin(); it != list.end();) {
            if (it->key == key) {
                // Wiped before the erase, which by itself would release the text without
                // overwriting it.
                wipe(it->password);
                it = list.erase(it);
                dropped = true;
            } else {
                ++it;
            }
        }
        return dropped;
    }
};

// Picks the bytes that would upset the line format: line ends, the separator, comment and section
// marks, and the escape sign itself. Bytes from 0x80 up pass unchanged, so Turkish letters stay as
// UTF-8.
bool escaped(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f || c == '%' || c == '=' || c == ';' || c == '#' || c == '[' ||
           c == ']' || c == '\\' || c == '"';
}

void appendEscaped(QByteArray& out, QByteArrayView text) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        if (escaped(c)) {
            const auto u = static_cast<unsigned char>(c);
            // For '=' (0x3D) the high half is 3 and the low half 13, which gives "%3D".
            out.append('%').append(hex[u >> 4]).append(hex[u & 0xf]);
        } else {
            out.append(c);
        }
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The text of one escaped field; nullopt for a broken escape or bytes that
// are not UTF-8.
std::optional<QString> unescaped(QByteArrayView field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    bool broken = false;
    for (qsizetype i = 0; i < field.size() && !broken; ++i) {
        if (field[i] != '%') {
            bytes.append(field[i]);
            continue;
        }
        // Both digits must lie inside the field: "%3D" passes with i + 2 = 2 below the size 3,
        // while "%3" counts as broken.
        const int high = i + 2 < field.size() ? hexValue(field[i + 1]) : -1;
        const int low = i + 2 < field.size() ? hexValue(field[i + 2]) : -1;
        broken = high < 0 || low < 0;
        if (!broken)
            bytes.append(char(high * 16 + low));
        i += 2;
    }
    std::optional<QString> text;
    if (!broken) {
        // Stateless, so a UTF-8 sequence cut off at the end of the field is an error and is not
        // held back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8.decode(bytes);
        if (!utf8.hasError())
            text = std::move(decoded);
        else
            wipe(decoded);
    }
    wipe(bytes);
    return text;
}

enum class FileState { Missing, Read, Unreadable };

FileState readEntries(const QString& fileName, Entries& entries) {
    const QFileInfo info(fileName);
    // A link whose target is gone does not count as missing. It fails the isFile() test below and
    // is reported as unreadable, so rewrite() leaves it alone.
    if (!info.exists() && !info.isSymLink())
        return FileState::Missing;
    QFile file(fileName);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return FileState::Unreadable;
    // Asks for one byte over the limit, to notice a file that grew after its size was checked.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError) {
        wipe(bytes);
        return FileState::Unreadable;
    }
    const QByteArrayView all(bytes);
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf('=');
        // Skips blank, comment and section lines, and those with no '=' or nothing before it.
        // Skipped and broken lines do not make the file unreadable, but they are not kept when it
        // is next written.
        if (line.isEmpty() || line.front() == ';' || line.front() == '#' || line.front() == '[' ||
            equals <= 0)
            continue;
        std::optional<QString> key = unescaped(line.first(equals));
        std::optional<QString> password = unescaped(line.sliced(equals + 1));
        if (key && password) {
            // When a key occurs twice, the later line wins.
            entries.drop(*key);
            entries.list.push_back({std::move(*key), std::move(*password)});
        } else if (password) {
            wipe(*password);
        }
    }
    wipe(bytes);
    return FileState::Read;
}

// Writes the entries to a new owner-only file in the folder, which then
// takes the file's name in one step (replacing the old one). Without
// entries the file goes.
bool writeEntries(const QString& fileName, const Entries& entries) {
    if (entries.list.empty())
        return QFile::remove(fileName) || !QFileInfo(fileName).exists();
    QByteArray bytes = kHeader;
    for (const Entry& e : entries.list) {
        QByteArray key = e.key.toUtf8();
        QByteArray password = e.password.toUtf8();
        appendEscaped(bytes, key);
        bytes.append('=');
        appendEscaped(bytes, password);
        bytes.append('\n');
        wipe(password);
    }
    // QTemporaryFile makes its file owner-only (and new) from the start.
    QTemporaryFile file(fileName + QStringLiteral(".XXXXXX"));
    // The data must be on the disk before the rename, or a crash could leave the file's name on
    // incomplete contents. If a step fails, the temporary file removes itself.
    const bool written = file.open() && file.write(bytes) == bytes.size() && file.flush() &&
                         ::fsync(file.handle()) == 0;
    wipe(bytes);
    if (!written)
        return false;
    file.setAutoRemove(false);
    file.close();
    // std::rename() replaces an existing file, which QFile::rename() refuses to do. The temporary
    // file lies in the same folder because a rename cannot cross file systems.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(fileName).constData()) != 0) {
        file.remove();
        return false;
    }
    return true;
}

// Reads the file, lets change alter its entries, and writes it back when
// change says it altered them. Two copies of the program take turns.
template <typename Change> bool rewrite(Change change) {
    const QString fileName = passwordFileName();
    const QString folder = QFileInfo(fileName).absolutePath();
    // The folder comes first, since the lock file and the temporary file are both created in it.
    if (!QDir().mkpath(folder))
        return false;
    QLockFile lock(fileName + QStringLiteral(".lock"));
    lock.tryLock(kLockWaitMs); // a lock that cannot be had does not stop the change
    Entries entries;
    // An unreadable file stops the change, so it is never replaced by a file lacking its entries.
    // A missing one simply starts with no entries.
    if (readEntries(fileName, entries) == FileState::Unreadable)
        return false;
    // Nothing to alter counts as success, and the file is not touched.
    if (!change(entries))
        return true;
    return writeEntries(fileName, entries);
}

} // namespace

QString passwordFileName() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(kFileName);
}

std::optional<QString> passwordInFile(const QString& key) {
    Entries entries;
    // An unreadable file gives the same result as a key that is not there.
    if (readEntries(passwordFileName(), entries) != FileState::Read)
        return std::nullopt;
    for (const Entry& e : entries.list) {
        if (e.key == key)
            return QString(e.password.constData(), e.password.size());
    }
    return std::nullopt;
}

bool putPasswordInFile(const QString& key, const QString& password, const QStringList& drop) {
    return rewrite([&](Entries& entries) {
        for (const QString& other : drop)
            entries.drop(other);
        entries.drop(key);
        // Copies the characters into a buffer of its own, so that wiping the entry later cannot
        // reach the caller's password.
        entries.list.push_back({key, QString(password.constData(), password.size())});
        return true;
    });
}

bool removePasswordsFromFile(const QStringList& keys) {
    // Returning here also avoids creating the folder and the lock file for nothing.
    if (!QFileInfo::exists(passwordFileName()))
        return true;
    return rewrite([&](Entries& entries) {
        bool changed = false;
        for (const QString& key : keys)
            changed = entries.drop(key) || changed;
        return changed;
    });
}

} // namespace platform
