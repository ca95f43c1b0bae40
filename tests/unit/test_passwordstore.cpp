// The start-up password store in win.ini: digest and plain records, the
// protection switch, failed writes.
#include "platform/error.h"
#include "platform/profile.h"
#include "settings/passwordstore.h"

#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include <sodium.h>

namespace {

// The tests use this name to write win.ini directly through the profile functions and then read it
// back with ReadPassword or ReadProtectionActive. It must therefore equal the section the store
// itself uses, or those tests would see nothing but defaults.
const QString kSection = QStringLiteral("Sarmalkent 2.3");

// A file that cannot be opened gives an empty array, just as an empty file does, so a test that
// cares about the difference asks QFile::exists instead.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record exactly as libsodium makes it, with the given cost.
QString sodiumRecord(const QByteArray& password, unsigned long long passes, size_t memory) {
    // crypto_pwhash_STRBYTES includes the terminating zero, so the record can be read back as a C
    // string.
    char record[crypto_pwhash_STRBYTES];
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and repeated calls do no harm. The hashing itself fails when it cannot get its
    // memory; both failures give a null string.
    if (sodium_init() < 0 ||
        crypto_pwhash_str(record, password.constData(), password.size(), passes, memory) != 0)
        return QString();
    return QString::fromLatin1(record);
}

// "$argon2id$v=19$m=8,t=1,p=1$<salt>$<digest>" for "abc" at the cheapest cost.
QString cheapRecord() {
    // Made once and then shared, so the tests that call this see the same salt and digest. The
    // memory limit is passed in bytes but recorded in KiB: 8192 bytes become m=8.
    static const QString record = sodiumRecord("abc", crypto_pwhash_argon2id_OPSLIMIT_MIN,
                                               crypto_pwhash_argon2id_MEMLIMIT_MIN);
    return record;
}

} // namespace

// The tests share one temporary folder and the store's process-wide test settings. Each starts
// without a win.ini, and whatever a test changes in the store must be undone by init() or by the
// test itself.
class TestPasswordStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_ini;

private Q_SLOTS:
    // Runs once, before the first test. init() does not repeat it, so a test that turns fast
    // hashing off has to turn it on again.
    void initTestCase() { passwordstore::setFastHashingForTests(true); }
    // Runs before each test and each data row. Setting the file name again also undoes the tests
    // that point the store at another path.
    void init() {
        m_ini = m_dir.filePath(QStringLiteral("win.ini"));
        QFile::remove(m_ini);
        passwordstore::setFileNameForTests(m_ini);
    }

    void digestRecordMatchesOnlyThePassword() {
        WritePassword(QStringLiteral("Gizli Şifre"));
        const QString record = ReadPassword();
        QVERIFY(record.startsWith(QStringLiteral("$argon2id$")));
        // Only the ASCII part of the password is searched for, because its bytes are the same in
        // UTF-8 and in Windows-1254.
        QVERIFY(!readAll(m_ini).contains("Gizli"));
        QVERIFY(MatchPassword(QStringLiteral("Gizli Şifre"), record));
        QVERIFY(!MatchPassword(QStringLiteral("gizli şifre"), record));
        QVERIFY(!MatchPassword(QStringLiteral("GİZLİ ŞİFRE"), record));
        QVERIFY(!MatchPassword(QStringLiteral("Gizli Şifre "), record));
        QVERIFY(!MatchPassword(QString(), record));
        // Typing in the record itself must fail, or the text in win.ini would serve as the
        // password.
        QVERIFY(!MatchPassword(record, record));
    }

    void twoWritesGiveTwoRecordsThatBothMatch() {
        WritePassword(QStringLiteral("abc"));
        const QString first = ReadPassword();
        WritePassword(QStringLiteral("abc"));
        const QString second = ReadPassword();
        // Each record carries its own salt, so equal passwords give unequal records. Code must
        // compare through MatchPassword and not compare two records.
        QVERIFY(first != second);
        QVERIFY(MatchPassword(QStringLiteral("abc"), first));
        QVERIFY(MatchPassword(QStringLiteral("abc"), second));
    }

    void recordIsOneLineOfItsOwn() {
        // The record survives the profile reading rules (no blanks, no quotes)
        // and the rest of win.ini is kept.
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[windows]\nload=\n\n[Sarmalkent 2.3]\nActive=1\nSSifre=eski\n");
        // Closing flushes the buffered bytes, so that WritePassword finds the complete old file.
        f.close();
        WritePassword(QStringLiteral("yeni"));
        const QByteArray text = readAll(m_ini);
        // The comparison stops at the digest marker because the salt and digest after it differ
        // from run to run.
        QVERIFY(
            text.startsWith("[windows]\nload=\n\n[Sarmalkent 2.3]\nActive=1\nSSifre=$argon2id$"));
        QVERIFY(text.endsWith('\n'));
        // Six line ends as before: two lines and a blank one for [windows], then the section line,
        // Active and SSifre. A seventh would mean that the record was added beside the old one or
        // broken over two lines.
        QCOMPARE(text.count('\n'), 6);
        QVERIFY(MatchPassword(QStringLiteral("yeni"), ReadPassword()));
        QVERIFY(!MatchPassword(QStringLiteral("eski"), ReadPassword()));
    }

    void plainRecords_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("same") << "Gizli"
                              << "Gizli" << true;
        QTest::newRow("other case") << "Gizli"
                                    << "gizli" << false;
        QTest::newRow("longer") << "Gizli"
                                << "Gizli1" << false;
        QTest::newRow("shorter") << "Gizli"
                                 << "Gizl" << false;
        QTest::newRow("turkish letters") << "Şifreİ"
                                         << "Şifreİ" << true;
        // The strings differ only in the last letter, İ against i, which a comparison ignoring
        // case by Turkish rules would take as equal.
        QTest::newRow("dotted and dotless i") << "şifreİ"
                                              << "şifrei" << false;
        // ReadPassword gives an empty record when nothing is stored, so a store without a password
        // is matched by an empty entry.
        QTest::newRow("empty record, empty entry") << ""
                                                   << "" << true;
        QTest::newRow("empty record, some entry") << ""
                                                  << "x" << false;
        QTest::newRow("record, empty entry") << "x"
                                             << "" << false;
        // Both strings are the same and still do not match: the marker alone makes the record a
        // digest, and a digest that cannot be parsed does not fall back to text comparison.
        QTest::newRow("broken digest is no plain text") << "$argon2id$bozuk"
                                                        << "$argon2id$bozuk" << false;
    }
    void plainRecords() {
        QFETCH(QString, record);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        QCOMPARE(MatchPassword(typed, record), match);
    }

    // Digest records of any other shape, or with a cost out of bounds, match
    // nothing and are never handed to the hashing (a huge cost would hang it).
    void uncheckableDigestRecords_data() {
        QTest::addColumn<QString>("record");
        const QString good = cheapRecord();
        // The rows below edit this exact text, so another cost or layout would leave them without
        // effect. A failed check also returns here, before the parts are indexed.
        QVERIFY(good.startsWith(QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$")));
        // The leading "$" makes part 0 empty; then come the algorithm, the version, the costs, the
        // salt as part 4 and the digest as part 5.
        const QStringList parts = good.split('$');
        const QString salt = parts[4];
        const QString digest = parts[5];
        // Changes a copy and leaves the good record alone. The patterns for version and costs
        // contain "=", which unpadded base64 does not, so they cannot hit the salt or digest by
        // chance.
        const auto with = [&](const QString& from, const QString& to) {
            QString r = good;
            return r.replace(from, to);
        };
        QTest::newRow("huge memory") << with("m=8,", "m=4294967295,");
        // Memory is counted in KiB: 262144, which is 256 MiB, is the bound, and this is one more.
        QTest::newRow("memory just above bound") << with("m=8,", "m=262145,");
        QTest::newRow("memory below minimum") << with("m=8,", "m=7,");
        QTest::newRow("huge passes") << with("t=1,", "t=4294967295,");
        // The bound is 8 passes, four times libsodium's interactive limit of 2.
        QTest::newRow("passes just above bound") << with("t=1,", "t=9,");
        QTest::newRow("no passes") << with("t=1,", "t=0,");
        QTest::newRow("two lanes") << with("p=1$", "p=2$");
        QTest::newRow("version 16") << with("v=19", "v=16");
        QTest::newRow("no version") << with("v=19$", "");
        // 08 has the same value as the good record's 8, so only the spelling can be the reason for
        // refusal. The signed cost below is the same case.
        QTest::newRow("leading zero") << with("m=8,", "m=08,");
        QTest::newRow("signed cost") << with("t=1,", "t=+1,");
        QTest::newRow("costs reordered") << with("m=8,t=1,", "t=1,m=8,");
        // Eleven base64 characters hold 8 bytes, while a libsodium salt has 16 bytes and takes 22
        // characters.
        QTest::newRow("short salt") << with(salt, "c2FsdHNhbHQ"); // 8 bytes
        QTest::newRow("short digest") << with(digest, "aGFzaGhhc2g");
        QTest::newRow("garbage salt") << with(salt, "!!!!!!!!!!!!!!!!!!!!!!");
        QTest::newRow("padded digest") << good + "=";
        QTest::newRow("truncated digest") << good.left(good.size() - 10);
        QTest::newRow("truncated at the cost") << QStringLiteral("$argon2id$v=19$m=8,t=1");
        QTest::newRow("marker only") << QStringLiteral("$argon2id$");
        QTest::newRow("extra part") << good + "$x";
        QTest::newRow("blank inside") << with("t=1,", "t=1, ");
        // The dotless ı is U+0131, whose low byte is 0x31, the digit 1. Cutting characters down to
        // 8 bits would turn this into the valid p=1.
        QTest::newRow("letter beyond ASCII") << with("p=1", "p=ı");
    }
    void uncheckableDigestRecords() {
        QFETCH(QString, record);
        QVERIFY(passwordstore::isUnusableRecord(record));
        QVERIFY(!MatchPassword(QStringLiteral("abc"), record));
        // As with the broken digest among the plain records, identical text must not count as a
        // match.
        QVERIFY(!MatchPassword(record, record));
    }

    void checkableDigestRecords() {
        // The cheapest and the dearest cost accepted still match.
        QVERIFY(MatchPassword(QStringLiteral("abc"), cheapRecord()));
        // Four times 2 gives 8 passes, exactly the bound. The smallest memory keeps the hashing
        // quick.
        const QString dearest = sodiumRecord("abc", 4 * crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                             crypto_pwhash_argon2id_MEMLIMIT_MIN);
        QVERIFY(!passwordstore::isUnusableRecord(dearest));
        QVERIFY(MatchPassword(QStringLiteral("abc"), dearest));
        QVERIFY(!MatchPassword(QStringLiteral("abd"), dearest));
        // One pass more is refused, although the hashing itself would match.
        const QString tooDear =
            sodiumRecord("abc", 4 * crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE + 1,
                         crypto_pwhash_argon2id_MEMLIMIT_MIN);
        QVERIFY(passwordstore::isUnusableRecord(tooDear));
        QVERIFY(!MatchPassword(QStringLiteral("abc"), tooDear));
        // The record written at the program's real cost is within bounds.
        passwordstore::setFastHashingForTests(false);
        WritePassword(QStringLiteral("Gerçek"));
        // Switched back before the first check, because a failing QVERIFY leaves the function at
        // once and later tests would run at the real cost.
        passwordstore::setFastHashingForTests(true);
        QVERIFY(!passwordstore::isUnusableRecord(ReadPassword()));
        QVERIFY(MatchPassword(QStringLiteral("Gerçek"), ReadPassword()));
        // Plain and empty records are never "unusable".
        QVERIFY(!passwordstore::isUnusableRecord(QStringLiteral("argon2id")));
        QVERIFY(!passwordstore::isUnusableRecord(QString()));
    }

    void plainRecordIsReadAndReplacedByDigest() {
        // The outer blanks are lost by the profile reading rules, while the blank between the
        // words stays.
        platform::writePrivateProfileString(kSection, "SSifre", "  Eski Şifre  ", m_ini);
        QCOMPARE(ReadPassword(), QStringLiteral("Eski Şifre"));
        QVERIFY(MatchPassword(QStringLiteral("Eski Şifre"), ReadPassword()));
        WritePassword(QStringLiteral("Yeni"));
        QVERIFY(ReadPassword().startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(MatchPassword(QStringLiteral("Yeni"), ReadPassword()));
    }

    void missingStoreGivesDefaults() {
        QVERIFY(!ReadProtectionActive());
        QCOMPARE(ReadPassword(), QString());
        QVERIFY(!QFile::exists(m_ini)); // reading never creates the file
    }

    // A whole number other than zero turns protection on, so 0x1F (31) and -1 count. Words such as
    // "yes" are not numbers and give the default, which is off.
    void activeRule_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("active");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("hex") << "0x1F" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("true") << "true" << false;
        QTest::newRow("empty") << "" << false;
    }
    void activeRule() {
        QFETCH(QString, value);
        QFETCH(bool, active);
        platform::writePrivateProfileString(kSection, "Active", value, m_ini);
        QCOMPARE(ReadProtectionActive(), active);
    }

    void writeProtectionActive() {
        WriteProtectionActive(true);
        QCOMPARE(platform::getPrivateProfileString(kSection, "Active", "", m_ini), "1");
        QVERIFY(ReadProtectionActive());
        WriteProtectionActive(false);
        QCOMPARE(platform::getPrivateProfileString(kSection, "Active", "", m_ini), "0");
        QVERIFY(!ReadProtectionActive());
        // init() removed the file, so this one was made by the store itself, and group and others
        // must have no access to it.
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(!(QFile::permissions(m_ini) & others));
    }

    void failedWritePasswordKeepsTheOldRecord() {
        platform::writePrivateProfileString(kSection, "SSifre", "eski", m_ini);
        const QByteArray before = readAll(m_ini);
        try {
            // The old file has 29 bytes, so the limit is 37. A digest record is far longer than
            // "eski" and cannot fit.
            testsupport::FileSizeLimit limit(before.size() + 8);
            WritePassword(QStringLiteral("yeni"));
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            // WritePassword reports its own message, while WriteProtectionActive lets the one with
            // the path through, as the next test shows.
            QCOMPARE(e.text(), QStringLiteral("Şifre yazılamadı"));
        }
        QCOMPARE(readAll(m_ini), before);
        QCOMPARE(ReadPassword(), QStringLiteral("eski"));
    }

    void failedWritesRaiseTheirErrors() {
        // A win.ini whose folder is a file cannot be written at all.
        QFile f(m_dir.filePath("dosya"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A path below a plain file fails for root too, which a test based on permission bits
        // would not.
        const QString impossible = m_dir.filePath("dosya/win.ini");
        passwordstore::setFileNameForTests(impossible);
        QVERIFY_THROWS_EXCEPTION(platform::Error, WritePassword("x"));
        try {
            WriteProtectionActive(true);
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            QCOMPARE(e.text(), QStringLiteral("Unable to write to %1").arg(impossible));
        }
    }

    void winIniIsInTheConfigFolder() {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // An empty name takes the store back to its normal place, which follows XDG_CONFIG_HOME;
        // the variable is set first so that the user's own win.ini is not touched.
        passwordstore::setFileNameForTests(QString());
        QCOMPARE(passwordstore::fileName(), config.filePath("win.ini"));
        WriteProtectionActive(true);
        QVERIFY(ReadProtectionActive());
        QVERIFY(QFile::exists(config.filePath("win.ini")));
        // The variable belongs to the whole process and would go on naming a folder that is
        // deleted when this test ends.
        qunsetenv("XDG_CONFIG_HOME");
    }
};

// The guiless main makes a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestPasswordStore)
#include "test_passwordstore.moc"
