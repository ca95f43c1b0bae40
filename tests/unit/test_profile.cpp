// The private-profile functions: reading, writing, whole numbers, failures.
#include "platform/error.h"
#include "platform/profile.h"

#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using namespace platform;

namespace {

// A file that cannot be opened gives an empty array, so comparing with expected bytes also shows
// that the file is there.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A failing check leaves only this helper: the test is marked as failed, but the caller goes on
// with its next line. The file is closed on return, so the bytes are on disk before the tested
// function opens it.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

// The functions under test take the file's path as an argument and the tests keep no state but
// that path. The temporary folder is shared, so what a test leaves there under another name stays
// for the tests after it.
class TestProfile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;

private Q_SLOTS:
    // Runs before each data row too, so a row without a file of its own really starts with none.
    void init() {
        m_file = m_dir.filePath(QStringLiteral("test.ini"));
        QFile::remove(m_file);
    }

    void readRules_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // One file serves all rows but the last. It has a key before any section, a key given
        // twice (A1), and a second section equal to the first but for its case.
        const QByteArray ini = "; yorum A1=9\r\n"
                               "top=0\r\n"
                               "[Araclar]\r\n"
                               "A1=1\r\n"
                               "  A2  =   iki kelime  \r\n"
                               "A4=\r\n"
                               "Q1=\"  tırnak \"\r\n"
                               "Q2='tek'\r\n"
                               "Q3=\"karışık'\r\n"
                               "Q4=\"\"iki\"\"\r\n"
                               "Q5=\"\r\n"
                               "E=a=b\r\n"
                               ";A3=7\r\n"
                               "A1=ikinci\r\n"
                               "[Salt Okunur]\r\n"
                               "Alan=5\r\n"
                               "[araclar]\r\n"
                               "A5=ikinci bölüm\r\n";
        // The file's text is UTF-8, so names go through fromUtf8 as well to keep the Turkish
        // letters comparable.
        auto row = [&](const char* name, const char* s, const char* k, const QString& want) {
            QTest::newRow(name) << ini << QString::fromUtf8(s) << QString::fromUtf8(k) << want;
        };
        // A1 occurs twice in the section, and the first one counts, not "ikinci".
        row("plain", "Araclar", "A1", "1");
        row("section case", "ARACLAR", "a1", "1");
        row("blanks stripped", "Araclar", "A2", "iki kelime");
        row("empty value", "Araclar", "A4", "");
        // Blanks are stripped outside the quotes only, so quoting is the way to keep blanks at the
        // ends of a value.
        row("double quotes", "Araclar", "Q1", "  tırnak ");
        row("single quotes", "Araclar", "Q2", "tek");
        row("unmatched quotes kept", "Araclar", "Q3", "\"karışık'");
        // Of the two quotes on each side only the outer one goes: ""iki"" gives "iki" with its
        // quotes.
        row("one pair only", "Araclar", "Q4", "\"iki\"");
        // A single quote is both the first and the last character. Removing a pair needs a length
        // of at least two, or this value would be damaged.
        row("lone quote", "Araclar", "Q5", "\"");
        // The line is split at its first "=", and later ones belong to the value.
        row("equals in value", "Araclar", "E", "a=b");
        row("comment is no key", "Araclar", "A3", "yok");
        row("section with blank", "salt okunur", "ALAN", "5");
        // The search does not go on to the later [araclar], although its name is equal when case
        // is ignored, so A5 is not found.
        row("first section wins", "Araclar", "A5", "yok");
        row("key before any section", "Araclar", "top", "yok");
        row("missing key", "Araclar", "B1", "yok");
        row("missing section", "Grid", "B5", "yok");
        row("key of another section", "Salt Okunur", "A1", "yok");
        QTest::newRow("missing file") << QByteArray() << "A"
                                      << "x"
                                      << "yok";
    }
    void readRules() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A null array means that no file is made, which is not the same as an empty file.
        if (!file.isNull())
            writeAll(m_file, file);
        // "yok" is the default passed in and no value in the file, so getting it back proves that
        // the key was not found.
        QCOMPARE(getPrivateProfileString(section, key, "yok", m_file), expected);
    }

    void writeRules_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // A new file gets plain "\n" line ends and no blank line before its first section.
        QTest::newRow("new file") << QByteArray() << "Araclar"
                                  << "A1"
                                  << "1" << QByteArray("[Araclar]\nA1=1\n");
        QTest::newRow("replace in place") << QByteArray("; baş\r\n[A]\r\nx=1\r\ny=2\r\n") << "A"
                                          << "x"
                                          << "5" << QByteArray("; baş\r\n[A]\r\nx=5\r\ny=2\r\n");
        // Everything up to the value stays as it was, with the file's spelling of the name and not
        // the caller's. The blanks after the old value go with it.
        QTest::newRow("replace keeps spelling and blanks")
            << QByteArray("[araclar]\n  A1 =  1  \n") << "ARACLAR"
            << "a1"
            << "0" << QByteArray("[araclar]\n  A1 =  0\n");
        // The new key goes after the section's last line that is not blank, here a comment, so the
        // blank line still separates it from [B].
        QTest::newRow("append key at end of its section")
            << QByteArray("[A]\nx=1\n; not\n\n[B]\ny=2\n") << "A"
            << "z"
            << "3" << QByteArray("[A]\nx=1\n; not\nz=3\n\n[B]\ny=2\n");
        // The missing line end is added first, or the result would be "x=1y=2".
        QTest::newRow("append key to last section without newline")
            << QByteArray("[A]\nx=1") << "a"
            << "y"
            << "2" << QByteArray("[A]\nx=1\ny=2\n");
        // A new section is set off by a blank line and takes over the file's "\r\n" line ends.
        QTest::newRow("append section at end")
            << QByteArray("; yorum\r\n[A]\r\nx=1\r\n") << "Salt Okunur"
            << "Alan"
            << "1" << QByteArray("; yorum\r\n[A]\r\nx=1\r\n\r\n[Salt Okunur]\r\nAlan=1\r\n");
        QTest::newRow("comment is not replaced") << QByteArray("[A]\n;x=1\n") << "A"
                                                 << "x"
                                                 << "2" << QByteArray("[A]\n;x=1\nx=2\n");
        QTest::newRow("same key in two sections")
            << QByteArray("[Araclar]\nA1=1\n[Onay]\nA1=1\n") << "Onay"
            << "A1"
            << "0" << QByteArray("[Araclar]\nA1=1\n[Onay]\nA1=0\n");
        QTest::newRow("first of two equal sections")
            << QByteArray("[A]\nx=1\n[B]\n[A]\nx=2\n") << "A"
            << "x"
            << "9" << QByteArray("[A]\nx=9\n[B]\n[A]\nx=2\n");
        // With nothing but blank lines in the section, the key goes directly below the section
        // line.
        QTest::newRow("empty section") << QByteArray("[A]\n\n\n[B]\n") << "A"
                                       << "k"
                                       << "v" << QByteArray("[A]\nk=v\n\n\n[B]\n");
        // The value has the "$", "=" and "," of a digest record, which must reach the file
        // unchanged for the password store to work.
        QTest::newRow("value with equals")
            << QByteArray("[S]\nSSifre=eski\n") << "S"
            << "SSifre"
            << "$a$m=1,t=2$x" << QByteArray("[S]\nSSifre=$a$m=1,t=2$x\n");
    }
    void writeRules() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeAll(m_file, before);
        writePrivateProfileString(section, key, value, m_file);
        QCOMPARE(readAll(m_file), after);
        // Reading back checks that the writer and the reader agree on where the key is, also with
        // duplicate sections.
        QCOMPARE(getPrivateProfileString(section, key, "yok", m_file), value);
    }

    void integerRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "2" << true << 2;
        QTest::newRow("negative") << "-1" << true << -1;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("zero") << "0" << true << 0;
        // "$" is a second hex prefix beside 0x: 1F is 16 + 15 = 31.
        QTest::newRow("dollar hex") << "$1F" << true << 31;
        QTest::newRow("0x hex") << "0x1F" << true << 31;
        QTest::newRow("0X hex") << "0X1f" << true << 31;
        // Hex may use all 32 bits and is taken as a bit pattern, so FFFFFFFF becomes -1. Decimal
        // numbers get no such wrapping: 2147483648 below is refused.
        QTest::newRow("full 32 bits") << "$FFFFFFFF" << true << -1;
        QTest::newRow("int max") << "2147483647" << true << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
        // not part of the literal.
        QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("0x alone") << "0x" << false << 0;
        QTest::newRow("dollar alone") << "$" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("yes") << "yes" << false << 0;
        QTest::newRow("true") << "true" << false << 0;
        QTest::newRow("trailing letters") << "12abc" << false << 0;
        QTest::newRow("exponent") << "1e3" << false << 0;
        QTest::newRow("hex digits without prefix") << "1F" << false << 0;
        QTest::newRow("too big") << "2147483648" << false << 0;
        QTest::newRow("far too big") << "99999999999999999999999" << false << 0;
        // Unicode counts these characters as digits, so a test with QChar::isDigit would let them
        // in; only ASCII digits make a number here.
        QTest::newRow("arabic digits") << QString::fromUtf8("١٢") << false << 0;
    }
    void integerRules() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(int, value);
        writePrivateProfileString("Grid", "B5", text, m_file);
        // 193 is no row's value, so getting it shows that the text was refused and the default was
        // used.
        QCOMPARE(getPrivateProfileInt("Grid", "B5", 193, m_file), isNumber ? value : 193);
        // Asked with both defaults: a number decides by itself, zero being false and -1 true,
        // while other text gives back whichever default was passed.
        QCOMPARE(getPrivateProfileBool("Grid", "B5", true, m_file), isNumber ? value != 0 : true);
        QCOMPARE(getPrivateProfileBool("Grid", "B5", false, m_file), isNumber && value != 0);
    }

    void booleansAreWrittenAsOneAndZero() {
        writePrivateProfileBool("Onay", "A1", true, m_file);
        writePrivateProfileBool("Onay", "A2", false, m_file);
        QCOMPARE(readAll(m_file), QByteArray("[Onay]\nA1=1\nA2=0\n"));
        QCOMPARE(getPrivateProfileInt("Onay", "A9", 7, m_file), 7);
    }

    void windows1254FileIsReadAndKeptInItsEncoding() {
        // "Konu" = "İşğ" in Windows-1254: not valid UTF-8.
        const QByteArray before = "[Gorunum]\r\nKonu=\xdd\xfe\xf0\r\n";
        writeAll(m_file, before);
        // The three bytes are not valid UTF-8, which is why the file is read as Windows-1254.
        QCOMPARE(getPrivateProfileString("Gorunum", "Konu", "", m_file), QString::fromUtf8("İşğ"));
        writePrivateProfileString("Gorunum", "Yeni", QString::fromUtf8("Çay"), m_file);
        // The old bytes stay and Ç is written as the single byte C7, since a UTF-8 value would
        // leave two encodings in one file. The literal is split because "a" is a hex digit and
        // would be drawn into the escape.
        QCOMPARE(readAll(m_file), before + "Yeni=\xc7"
                                           "ay\r\n");
    }

    void utf8FileKeepsTurkishText() {
        writeAll(m_file, "[Gorunum]\nKonu=İşğ\n");
        writePrivateProfileString("Gorunum", "Konu", QString::fromUtf8("Ağaç"), m_file);
        QCOMPARE(readAll(m_file), QByteArray("[Gorunum]\nKonu=Ağaç\n"));
    }

    void failedWriteThrowsAndKeepsTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("parent is a file") << "parent";
        QTest::newRow("path is a folder") << "folder";
        QTest::newRow("disk refuses the bytes") << "size";
    }
    void failedWriteThrowsAndKeepsTheFile() {
        QFETCH(QString, kind);
        const QByteArray old = "[A]\nx=1\n";
        QString path = m_file;
        if (kind == "parent") {
            writeAll(m_file, old);
            // The parent is a plain file, so nothing can be made below it, and that file must come
            // out unchanged.
            path = m_file + "/alt.ini";
        } else if (kind == "folder") {
            path = m_dir.filePath("klasor.ini");
            QVERIFY(QDir().mkpath(path));
        } else {
            writeAll(m_file, old);
        }
        try {
            // Optional, so that the limit can be set in one row only and still hold during the
            // write. It ends with the try block, before the file is read back.
            std::optional<testsupport::FileSizeLimit> limit;
            if (kind == "size")
                limit.emplace(old.size() + 4);
            // The old file has 8 bytes and the limit is 12; with 200 letters the new text needs
            // 207.
            writePrivateProfileString("A", "x", QString(200, 'z'), path);
            QFAIL("no error raised");
        } catch (const Error& e) {
            QCOMPARE(e.text(), QStringLiteral("Unable to write to %1").arg(path));
        }
        if (kind != "folder")
            QCOMPARE(readAll(m_file), old);
        // No temporary file named after the target, such as test.ini.abc, may remain after a
        // failure.
        QCOMPARE(QDir(m_dir.path()).entryList({"*.ini.*"}, QDir::Files), QStringList());
    }

    void readOnlyFileIsNotReplaced() {
        // Root is not bound by the permission bits, so the write would succeed and the test would
        // prove nothing.
        if (geteuid() == 0)
            QSKIP("root may write anywhere");
        writeAll(m_file, "[A]\nx=1\n");
        QFile::setPermissions(m_file, QFile::ReadOwner);
        // Renaming a new file over the old one needs write permission for the folder only, which
        // is given here. The function must therefore respect the mode of the file itself.
        QVERIFY_THROWS_EXCEPTION(Error, writePrivateProfileString("A", "x", "2", m_file));
        QCOMPARE(readAll(m_file), QByteArray("[A]\nx=1\n"));
    }

    void winIniIsPrivateInTheConfigFolder() {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString path = winIniPath();
        QCOMPARE(path, config.filePath("win.ini"));
        // The file is made private before anything is written to it.
        ensurePrivateFile(path);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(!(QFile::permissions(path) & others));
        writePrivateProfileString("Sarmalkent 2.3", "Active", "1", path);
        // Checked again after the write, because a writer that replaces the file could give the
        // new one wider permissions.
        QVERIFY(!(QFile::permissions(path) & others));
        // A missing file has no permissions at all and would pass the two checks above; this one
        // shows that the file exists.
        QVERIFY(QFile::permissions(path) & QFile::WriteOwner);
        qunsetenv("XDG_CONFIG_HOME");
    }
};

// The included moc file is needed because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
