/*
 * Builds the book files, RTF pages and images that tests work on, reads book files back below the
 * database engine, and damages them on purpose. A workspace object surrounds a test with temporary
 * folders: its constructor redirects process-wide state (current folder, XDG variables, keyring,
 * settings file names) before the test opens anything, and its destructor puts the folder, the
 * variables and the keyring back. Because that state belongs to the whole process, two workspaces
 * should be nested, not interleaved. Page layout constants from the header tie the deciphering and
 * the damage to the same file format.
 */
#include "testsupport.h"

#include "platform/keyring.h"
#include "platform/userguide.h"
#include "platform/userstate.h"

#include "data/bookkey.h"
#include "data/bookwriter.h"
#include "data/sqlite.h"
#include "platform/programpaths.h"
#include "settings/passwordstore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <grp.h>
#include <unistd.h>

#include <nettle/aes.h>
#include <nettle/cbc.h>

#include <cstring>

namespace testsupport {

QByteArray rtfPage(const QString& text) {
    QByteArray body;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            body += '\\' + QByteArray(1, char(u));
        else if (u < 128)
            body += char(u);
        else
            body += "\\u" + QByteArray::number(short(u)) + '?';
    }
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset162 Arial;}}"
           "\\viewkind4\\uc1\\pard\\f0\\fs20 " +
           body + "\\par\n}";
}

// A failed open marks the running test as failed, but QVERIFY2 returns only from this function, so
// the caller carries on.
void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
    file.write(bytes);
}

QByteArray fileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QByteArray imageBytes(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray imageBytes(const char* format, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return imageBytes(image, format);
}

QByteArray pngBytes(QSize size, QColor colour) {
    return imageBytes("PNG", size, colour);
}

// Returns an empty list both when no key can be derived and when the file cannot be opened.
QList<QByteArray> decipheredPages(const QString& fileName, const QString& password) {
    const data::BookKey key = data::BookKey::forFile(fileName, password.toUtf8());
    if (key.isEmpty())
        return {};
    // The key's text is x'<64 hex digits>'.
    const QByteArray raw = QByteArray::fromHex(QByteArray(key.text() + 2, key.size() - 3));
    aes256_ctx aes;
    aes256_set_decrypt_key(&aes, reinterpret_cast<const uint8_t*>(raw.constData()));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    QList<QByteArray> pages;
    // 1024 - 48 = 976 bytes of ciphertext per page, which is 61 whole AES blocks, as CBC needs.
    constexpr int content = BookPageBytes - BookPageReserve;
    // A partial page at the end of the file is left out.
    for (qsizetype at = 0; at + BookPageBytes <= all.size(); at += BookPageBytes) {
        // The first page starts with the salt, stored in the clear, so deciphering begins after
        // it.
        const int skip = at == 0 ? data::BookKey::SaltBytes : 0;
        const auto* page = reinterpret_cast<const uint8_t*>(all.constData() + at);
        uint8_t iv[AES_BLOCK_SIZE];
        // The IV opens the reserved area. It is copied because cbc_decrypt overwrites the IV it is
        // given.
        std::memcpy(iv, page + content, sizeof iv);
        QByteArray plain(content - skip, '\0');
        cbc_decrypt(&aes, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt), AES_BLOCK_SIZE, iv,
                    size_t(plain.size()), reinterpret_cast<uint8_t*>(plain.data()), page + skip);
        pages << plain;
    }
    return pages;
}

QByteArray bigPageTail() {
    return QByteArray(300, 'Z');
}

QByteArray bigPage() {
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QChar(u'a' + i % 26);
    QByteArray page = rtfPage(text);
    // The last "\\par" is the closing one; a search from the front would stop at \pard in the
    // header. The Z run thus follows all the letters, with only the closing few bytes behind it.
    page.insert(page.lastIndexOf("\\par"), bigPageTail());
    return page;
}

qint64 appendPage(const QString& fileName, const QString& password, const Page& page,
                  qint64 rowid) {
    data::SqliteDb db;
    if (db.open(fileName) != 0)
        return 0;
    db.key(password.toUtf8());
    data::SqliteStatement insert(
        db, "INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES (?, ?, ?, ?)");
    // A null rowid lets SQLite choose one, normally the highest plus one.
    insert.bind(1, rowid > 0 ? QVariant(rowid) : QVariant());
    insert.bind(2, page.konu);
    insert.bind(3, page.altkonu);
    insert.bind(4, page.aciklama);
    insert.step();
    return db.lastInsertRowId();
}

void damageLastPage(const QString& fileName, Damage damage) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return;
    // Assumes at least one whole page. With five pages, 5120 bytes, the last starts at 4096.
    const qint64 last = file.size() - BookPageBytes;
    switch (damage) {
    case Damage::ChangedByte: {
        file.seek(last + 100);
        const char byte = file.read(1).at(0);
        // Reading moved the position on by one, so it has to go back to overwrite the same byte.
        file.seek(last + 100);
        // XOR with a nonzero mask changes the byte whatever it held: 0x41 becomes 0x45.
        file.write(QByteArray(1, char(byte ^ 0x04)));
        break;
    }
    case Damage::CutShort:
        // Leaves 512 bytes of the last page, so the file size is no longer a multiple of the page
        // size.
        file.resize(last + BookPageBytes / 2);
        break;
    case Damage::Zeroed:
        file.seek(last);
        file.write(QByteArray(BookPageBytes, '\0'));
        break;
    }
}

void makeBook(const QString& fileName, const QString& password, const QList<Page>& pages) {
    data::BookWriter writer(fileName, password);
    for (const Page& page : pages)
        writer.addPage(page.konu, page.altkonu, page.aciklama);
    writer.finish();
}

namespace {

// A desktop without a password store, as every test machine is: the keeper
// keeps remembered passwords in its own file.
class NoKeyring : public platform::Keyring {
public:
    bool answers() override { return false; }
    void start(const platform::KeyringRequest&,
               std::function<void(platform::KeyringAnswer)> done) override {
        // Answers at once, inside start(), with a default answer, so no event loop is needed.
        done(platform::KeyringAnswer{});
    }
};

} // namespace

Workspace::Workspace(const QString& databasePassword) : m_password(databasePassword) {
    m_oldCurrent = QDir::currentPath();
    // Remembered passwords go to the workspace's own configuration folder,
    // never to the desktop's store or the user's real settings.
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userPath(QStringLiteral("config"))));
    // Drafts go to the workspace's own data folder.
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(userPath(QStringLiteral("data"))));
    platform::setKeyringForTests(std::make_shared<NoKeyring>());
    // The search index and other caches stay in the workspace too.
    m_oldCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(userPath(QStringLiteral("cache"))));
    QDir::setCurrent(m_dir.path());
    setIniFileNameForTests(iniPath());
    // The recent list and the guide's copy stay in the workspace's own
    // user folder.
    platform::setUserStateFileForTests(userPath(QStringLiteral("kitaplar.ini")));
    platform::setGuideFoldersForTests(userPath(QStringLiteral("ornek-kitap")),
                                      userPath(QStringLiteral("veri/kilavuz")));
    passwordstore::setFileNameForTests(winIniPath());
    passwordstore::setFastHashingForTests(true);
    QFile ini(iniPath());
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Veritabani]\nSifre=" + databasePassword.toUtf8() + "\n");
}

// Runs before the temporary folder members are destroyed, so the process has left the folder by
// the time it is deleted.
Workspace::~Workspace() {
    QDir::setCurrent(m_oldCurrent);
    platform::setKeyringForTests(nullptr);
    // A null value means the variable was unset; it is removed again instead of being left set but
    // empty.
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    if (m_oldCacheHome.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", m_oldCacheHome);
    if (m_oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_oldDataHome);
}

void Workspace::makeBook(const QList<Page>& pages) const {
    testsupport::makeBook(bookPath(), m_password, pages);
}

bool dropRootPrivileges() {
    if (geteuid() != 0)
        return true;
    const gid_t nogroup = 65534;
    const uid_t nobody = 65534;
    // The order matters: groups and gid can be changed only while still root, so setuid comes
    // last. The first failure stops the chain.
    return setgroups(0, nullptr) == 0 && setgid(nogroup) == 0 && setuid(nobody) == 0;
}

} // namespace testsupport
