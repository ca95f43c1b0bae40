// The start-up password store in win.ini: digest and plain records, the
// protection switch, failed writes.
#include "app/passwordstore.h"
#include "platform/error.h"
#include "platform/profile.h"

#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString kSection = QStringLiteral("Sarmalkent 2.3");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPasswordStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_ini;

private Q_SLOTS:
    void initTestCase() { passwordstore::setFastHashingForTests(true); }
    void init() {
        m_ini = m_dir.filePath(QStringLiteral("win.ini"));
        QFile::remove(m_ini);
        passwordstore::setFileNameForTests(m_ini);
    }

    void digestRecordMatchesOnlyThePassword() {
        WritePassword(QStringLiteral("Gizli Şifre"));
        const QString record = ReadPassword();
        QVERIFY(record.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!readAll(m_ini).contains("Gizli"));
        QVERIFY(MatchPassword(QStringLiteral("Gizli Şifre"), record));
        QVERIFY(!MatchPassword(QStringLiteral("gizli şifre"), record));
        QVERIFY(!MatchPassword(QStringLiteral("GİZLİ ŞİFRE"), record));
        QVERIFY(!MatchPassword(QStringLiteral("Gizli Şifre "), record));
        QVERIFY(!MatchPassword(QString(), record));
        QVERIFY(!MatchPassword(record, record));
    }

    void twoWritesGiveTwoRecordsThatBothMatch() {
        WritePassword(QStringLiteral("abc"));
        const QString first = ReadPassword();
        WritePassword(QStringLiteral("abc"));
        const QString second = ReadPassword();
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
        f.close();
        WritePassword(QStringLiteral("yeni"));
        const QByteArray text = readAll(m_ini);
        QVERIFY(
            text.startsWith("[windows]\nload=\n\n[Sarmalkent 2.3]\nActive=1\nSSifre=$argon2id$"));
        QVERIFY(text.endsWith('\n'));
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
        QTest::newRow("dotted and dotless i") << "şifreİ"
                                              << "şifrei" << false;
        QTest::newRow("empty record, empty entry") << ""
                                                   << "" << true;
        QTest::newRow("empty record, some entry") << ""
                                                  << "x" << false;
        QTest::newRow("record, empty entry") << "x"
                                             << "" << false;
        QTest::newRow("broken digest is no plain text") << "$argon2id$bozuk"
                                                        << "$argon2id$bozuk" << false;
    }
    void plainRecords() {
        QFETCH(QString, record);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        QCOMPARE(MatchPassword(typed, record), match);
    }

    void plainRecordIsReadAndReplacedByDigest() {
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
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(!(QFile::permissions(m_ini) & others));
    }

    void failedWritePasswordKeepsTheOldRecord() {
        platform::writePrivateProfileString(kSection, "SSifre", "eski", m_ini);
        const QByteArray before = readAll(m_ini);
        try {
            testsupport::FileSizeLimit limit(before.size() + 8);
            WritePassword(QStringLiteral("yeni"));
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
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
        passwordstore::setFileNameForTests(QString());
        QCOMPARE(passwordstore::fileName(), config.filePath("win.ini"));
        WriteProtectionActive(true);
        QVERIFY(ReadProtectionActive());
        QVERIFY(QFile::exists(config.filePath("win.ini")));
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "test_passwordstore.moc"
