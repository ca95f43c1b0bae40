#include "settings/passwordstore.h"

#include "platform/error.h"
#include "platform/profile.h"

#include <QDir>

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
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The digest record of a password: libsodium's Argon2id string, with a fresh
// 16-byte salt from the system's random source each time.
QString digestRecord(const QString& password) {
    if (!sodiumReady())
        throw platform::Error(QStringLiteral("Şifre yazılamadı"));
    const unsigned long long ops =
        g_fastHashing ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem =
        g_fastHashing ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    QByteArray utf8 = password.toUtf8();
    char record[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(record, utf8.constData(), utf8.size(), ops, mem);
    sodium_memzero(utf8.data(), utf8.size());
    if (rc != 0)
        throw platform::Error(QStringLiteral("Şifre yazılamadı"));
    return QString::fromLatin1(record);
}

// Cost bounds of a record we agree to check: from libsodium's minimum up to
// four times the cost we write. A record asking for more (made by hand, or
// altered) would make the check take minutes or all memory.
constexpr qulonglong kMinMemoryKiB = crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024;
constexpr qulonglong kMaxMemoryKiB = 4ULL * (crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE / 1024);
constexpr qulonglong kMinPasses = crypto_pwhash_argon2id_OPSLIMIT_MIN;
constexpr qulonglong kMaxPasses = 4ULL * crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
constexpr qsizetype kMinSaltAndDigestBytes = 16;

// "<name>=<decimal>" with the value within [low, high]; no sign, no leading
// zeros, so that nothing unusual reaches the library's own parser.
bool parseCost(const QByteArray& text, const char* name, qulonglong low, qulonglong high) {
    const QByteArray prefix = QByteArray(name) + '=';
    if (!text.startsWith(prefix))
        return false;
    const QByteArray digits = text.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    const qulonglong value = digits.toULongLong();
    return value >= low && value <= high;
}

// Standard base64 without padding, as libsodium writes it, decoding to at
// least the given number of bytes.
bool isBase64Of(const QByteArray& text, qsizetype minBytes) {
    if (text.isEmpty())
        return false;
    QByteArray bin(text.size() * 3 / 4 + 1, '\0');
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bin.data()), size_t(bin.size()),
                          text.constData(), size_t(text.size()), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0)
        return false;
    return end == text.constData() + text.size() && qsizetype(length) >= minBytes;
}

// Only records of the exact shape this program writes are checked:
// "$argon2id$v=19$m=<KiB>,t=<passes>,p=1$<salt>$<digest>" with the costs
// within bounds. Anything else is never handed to the library.
bool isCheckableDigest(const QString& record) {
    for (const QChar c : record)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    const QList<QByteArray> parts = record.toLatin1().split('$');
    if (parts.size() != 6 || !parts[0].isEmpty() || parts[1] != "argon2id" || parts[2] != "v=19")
        return false;
    const QList<QByteArray> costs = parts[3].split(',');
    return costs.size() == 3 && parseCost(costs[0], "m", kMinMemoryKiB, kMaxMemoryKiB) &&
           parseCost(costs[1], "t", kMinPasses, kMaxPasses) && costs[2] == "p=1" &&
           isBase64Of(parts[4], kMinSaltAndDigestBytes) &&
           isBase64Of(parts[5], kMinSaltAndDigestBytes);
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
    if (!isCheckableDigest(record) || !sodiumReady())
        return false;
    const QByteArray stored = record.toLatin1();
    QByteArray utf8 = typed.toUtf8();
    const bool match =
        crypto_pwhash_str_verify(stored.constData(), utf8.constData(), utf8.size()) == 0;
    sodium_memzero(utf8.data(), utf8.size());
    return match;
}

namespace passwordstore {

bool isUnusableRecord(const QString& record) {
    return record.startsWith(kDigestMarker) && !isCheckableDigest(record);
}

QString unusableRecordAdvice() {
    return QStringLiteral("Kayıtlı şifre bozuk ya da geçersiz olduğu için hiçbir şifre kabul "
                          "edilemiyor. Şifreyi kaldırmak için %1 dosyasının [%2] bölümündeki "
                          "\"%3\" anahtarını silin; ardından yeni bir şifre koyabilirsiniz.")
        .arg(QDir::toNativeSeparators(fileName()), kSection, kPassword);
}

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
