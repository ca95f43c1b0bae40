/*
 * Classifies a database file by its first bytes and, for the one kind that can be converted,
 * decodes the password and encoding key in its first page. jetKind and readJetHeader share kindOf,
 * but the first turns an open failure into NotJet while the second throws. readJetHeader rejects
 * other kinds, checks the size, unmasks the page and only then reads fields from it. Its result
 * goes to checkJetPassword, which doesn't touch the file again.
 */
#include "import/jetheader.h"

#include "import/rc4.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace import {
namespace {

// Bytes 0x18..0x97 of the header are RC4-encoded with this fixed key.
constexpr int kMaskedStart = 0x18;
constexpr int kMaskedLength = 128;
constexpr int kVersionOffset = 0x14;
constexpr int kEncodingKeyOffset = 0x3E;
constexpr int kPasswordOffset = 0x42;
constexpr int kPasswordLength = 40; // 20 UTF-16 characters
constexpr int kCreationDateOffset = 0x72;

const char kMagic[] = "\x00\x01\x00\x00Standard Jet DB";
const char kAceMagic[] = "\x00\x01\x00\x00Standard ACE DB";
// Four leading bytes plus 15 letters and spaces, without the terminating zero. The zeros inside
// the magic rule out string comparison, hence memcmp.
constexpr int kMagicLength = 19;

QString name(const QString& fileName) {
    return QFileInfo(fileName).fileName();
}

JetKind kindOf(const QByteArray& head) {
    // The version byte is at index 20, so 21 bytes are needed; that also covers the 19 compared
    // below.
    if (head.size() <= kVersionOffset)
        return JetKind::NotJet;
    if (std::memcmp(head.constData(), kAceMagic, kMagicLength) == 0)
        return JetKind::Ace;
    if (std::memcmp(head.constData(), kMagic, kMagicLength) != 0)
        return JetKind::NotJet;
    // Any version byte above 1 counts as Ace, even after the Jet magic.
    switch (static_cast<unsigned char>(head[kVersionOffset])) {
    case 0:
        return JetKind::Jet3;
    case 1:
        return JetKind::Jet4;
    default:
        return JetKind::Ace;
    }
}

} // namespace

JetKind jetKind(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return JetKind::NotJet;
    return kindOf(file.read(kVersionOffset + 1));
}

JetHeader readJetHeader(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("%1 okunamadı: %2").arg(name(fileName), file.errorString()));
    QByteArray page = file.read(kJetPageSize);
    JetHeader header;
    header.kind = kindOf(page);
    switch (header.kind) {
    case JetKind::NotJet:
        throw platform::Error(
            QStringLiteral("%1 bir Access (Jet) veritabanı değil.").arg(name(fileName)));
    case JetKind::Jet3:
        throw platform::Error(
            QStringLiteral("%1 Access 97 (Jet 3) biçiminde; bu eski biçim dönüştürülemiyor. "
                           "Dosyayı önce Access 2000 biçimine çevirin.")
                .arg(name(fileName)));
    case JetKind::Ace:
        throw platform::Error(
            QStringLiteral("%1 Access 2007 ya da sonrasının biçiminde; yalnızca Access 2000-2003 "
                           "(Jet 4) biçimindeki kitaplar dönüştürülebilir.")
                .arg(name(fileName)));
    case JetKind::Jet4:
        break;
    }
    const qint64 size = file.size();
    // Runs after the kind check, so an older or newer format gets its own message first. A full
    // page keeps every fixed offset below in bounds; 12288 bytes pass, 12289 don't.
    if (page.size() < kJetPageSize || size < 3 * kJetPageSize || size % kJetPageSize != 0)
        throw platform::Error(
            QStringLiteral("%1 eksik ya da bozuk: dosyanın boyu (%2 bayt) bir Access "
                           "veritabanının olabileceği bir boy değil.")
                .arg(name(fileName))
                .arg(size));

    // Decodes in place, and must precede the reads below: the key, password and date all lie in
    // the masked range.
    rc4(QByteArray("\xC7\xDA\x39\x6B", 4), page.data() + kMaskedStart, kMaskedLength);
    const auto* bytes = reinterpret_cast<const uchar*>(page.constData());
    header.encodingKey = qFromLittleEndian<quint32>(bytes + kEncodingKeyOffset);

    // Each 4-byte group of the stored password is XORed with the whole-day
    // part of the creation date.
    const double created = qFromLittleEndian<double>(bytes + kCreationDateOffset);
    quint32 maskValue = 0;
    // Converting NaN or an out-of-range double to an integer is undefined, so such a date leaves
    // the mask zero. A date of 36526.75 gives 36526 (0x8EAE), mask bytes AE 8E 00 00, which
    // changes only every other character.
    if (std::isfinite(created) && std::abs(created) < 2147483647.0)
        maskValue = static_cast<quint32>(static_cast<qint32>(created));
    uchar mask[4];
    qToLittleEndian(maskValue, mask);
    char16_t chars[kPasswordLength / 2];
    for (int i = 0; i < kPasswordLength / 2; ++i) {
        const uchar lo = bytes[kPasswordOffset + 2 * i] ^ mask[(2 * i) % 4];
        const uchar hi = bytes[kPasswordOffset + 2 * i + 1] ^ mask[(2 * i + 1) % 4];
        chars[i] = char16_t(lo | (hi << 8));
    }
    int length = 0;
    // A 20-character password has no terminating zero, so the array bound must stop the scan.
    while (length < kPasswordLength / 2 && chars[length] != 0)
        ++length;
    header.password = QString::fromUtf16(chars, length);
    return header;
}

void checkJetPassword(const JetHeader& header, const QString& password, const QString& fileName) {
    // The comparison is exact, including case.
    if (header.password.isEmpty() || header.password == password)
        return;
    throw platform::Error(
        QStringLiteral("%1 için veritabanı şifresi yanlış ya da eksik; dosya dönüştürülmedi, "
                       "hiçbir şey yazılmadı.")
            .arg(name(fileName)));
}

} // namespace import
