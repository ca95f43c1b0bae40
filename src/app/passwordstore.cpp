/*
 * Keeps the start-up password's two entries in a settings file: whether protection is on, and the
 * record of the password. WritePassword turns a password into a salted digest before it is stored,
 * and MatchPassword picks its way of comparing by how the record begins. CheckPassword reads the
 * record and hands it to the dialog that asks. Reads and writes alike take their file from
 * passwordstore::fileName(), so one setting redirects them together.
 */
#include "passwordstore.h"

#include "app/getpassu.h"
#include "platform/error.h"
#include "platform/profile.h"

#include <sodium.h>

namespace {

const QString kSection = QStringLiteral("Sarmalkent 2.3");
const QString kActive = QStringLiteral("Active");
const QString kPassword = QStringLiteral("SSifre");
// Records that start with this are Argon2id digests; anything else is a
// password kept as plain text.
const QString kDigestMarker = QStringLiteral("$argon2id$");

bool g_fastHashing = false;
QString g_fileName;

bool sodiumReady() {
    // sodium_init() gives 0 the first time and 1 when already done, so only a negative result is a
    // failure. The static keeps the first answer for the whole run.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The digest record of a password: libsodium's Argon2id string, with a fresh
// 16-byte salt from the system's random source each time.
QString digestRecord(const QString& password) {
    if (!sodiumReady())
        throw platform::Error(QStringLiteral("Şifre yazılamadı"));
    // The digest string carries its own limits and salt, so MatchPassword can check a record
    // without knowing which setting made it.
    const unsigned long long ops =
        g_fastHashing ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem =
        g_fastHashing ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    QByteArray utf8 = password.toUtf8();
    char record[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(record, utf8.constData(), utf8.size(), ops, mem);
    // Wiped before the result is looked at, so the copy is cleared on the failing path too.
    sodium_memzero(utf8.data(), utf8.size());
    if (rc != 0)
        throw platform::Error(QStringLiteral("Şifre yazılamadı"));
    return QString::fromLatin1(record);
}

} // namespace

bool ReadProtectionActive() {
    return platform::getPrivateProfileBool(kSection, kActive, false, passwordstore::fileName());
}

void WriteProtectionActive(bool active) {
    const QString file = passwordstore::fileName();
    platform::ensurePrivateFile(file);
    platform::writePrivateProfileBool(kSection, kActive, active, file);
}

QString ReadPassword() {
    return platform::getPrivateProfileString(kSection, kPassword, QString(),
                                             passwordstore::fileName());
}

void WritePassword(const QString& password) {
    // Made before the file is touched: if hashing fails, the old record stays.
    const QString record = digestRecord(password);
    const QString file = passwordstore::fileName();
    try {
        platform::ensurePrivateFile(file);
        platform::writePrivateProfileString(kSection, kPassword, record, file);
    } catch (const platform::Error&) {
        throw platform::Error(QStringLiteral("Şifre yazılamadı"));
    }
}

bool MatchPassword(const QString& typed, const QString& record) {
    if (!record.startsWith(kDigestMarker))
        return typed == record;
    if (!sodiumReady())
        return false;
    const QByteArray stored = record.toLatin1();
    QByteArray utf8 = typed.toUtf8();
    const bool match =
        crypto_pwhash_str_verify(stored.constData(), utf8.constData(), utf8.size()) == 0;
    sodium_memzero(utf8.data(), utf8.size());
    return match;
}

bool CheckPassword(bool atStartup) {
    // The flag matters only at start-up; other callers get the question even with protection off.
    if (atStartup && !ReadProtectionActive())
        return true;
    const QString record = ReadPassword();
    TGetPassWdFrm dialog;
    return dialog.AskPassword(record);
}

namespace passwordstore {

void setFastHashingForTests(bool fast) {
    g_fastHashing = fast;
}

QString fileName() {
    return g_fileName.isEmpty() ? platform::winIniPath() : g_fileName;
}

void setFileNameForTests(const QString& fileName) {
    g_fileName = fileName;
}

} // namespace passwordstore
