// "sarmalkent --export" as a script runs it: without a display, the
// password on standard input or from a settings file, Turkish messages on
// standard error, and exit status 0 only for a complete target.

#include "exportbook.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Starts out as a failed run: code stays -1 and err empty unless the program ends by itself, so a
// row expecting 0, 1 or 2 can't pass by accident.
struct Result {
    int code = -1;
    QString err;
};

// Runs the program once with "--export" put before the arguments and input as its whole standard
// input, and blocks until it ends. The exit status and standard error come back together, so a
// failed check can print what the program said.
Result exportRun(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is inherited. These three go so that a run started from a
    // desktop, or with a Qt platform already chosen, still meets the program as a script without a
    // display would.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SK_PROGRAM), QStringList{QStringLiteral("--export")} + arguments);
    process.write(input);
    // Gives the program end of file once the input is written. Without it, a program reading on
    // for more input would wait until the timeout below.
    process.closeWriteChannel();
    Result r;
    // Two minutes at most. This is also the way out when the program could not be started, and
    // code is then still -1.
    if (!process.waitForFinished(120000))
        return r;
    // After a crash the exit code means nothing, so a crash counts as -1 as well.
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

} // namespace

// The tests share one temporary folder, and one book that they only export from; each run writes
// to a target name of its own, so no test depends on another's output.
class TestExportCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_book;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Qt Test calls this once, before the other slots, so the book and both settings files exist
    // for every row. The two files differ only in the password under Sifre.
    void initTestCase() {
        m_book = path(QStringLiteral("kitap.mdb"));
        testsupport::makeBook(m_book, exportbook::password, exportbook::pages());
        testsupport::writeFile(path(QStringLiteral("ayar.ini")),
                               "[Veritabani]\nSifre=" + exportbook::password.toUtf8() + "\n");
        testsupport::writeFile(path(QStringLiteral("yanlis.ini")), "[Veritabani]\nSifre=yanlis\n");
    }

    // Expected status is 1 where the command line is well formed but the export can't be done
    // (wrong password, missing book or topic), and 2 where the command line itself is wrong
    // (unknown format, no target).
    void runs_data() {
        QTest::addColumn<QStringList>("arguments"); // KITAP and HEDEF are filled in
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // part of stderr
        QTest::addColumn<QString>("written"); // a text the target holds; empty: no target
        const QByteArray right = exportbook::password.toUtf8() + "\n";
        QTest::newRow("password on stdin")
            << QStringList{"txt", "KITAP", "HEDEF"} << right << 0 << "5 sayfa"
            << "Kitabın son sözü.";
        QTest::newRow("password from a settings file")
            << QStringList{"md", "--password-from", "INI", "KITAP", "HEDEF"} << QByteArray() << 0
            << ""
            << "## Nesne";
        QTest::newRow("one page") << QStringList{"html", "--page", "Giriş/Son söz", "KITAP",
                                                 "HEDEF"}
                                  << right << 0 << "1 sayfa"
                                  << "Kitabın son sözü.";
        // Text inside a PDF is usually compressed, so the row looks for the file signature instead
        // of page text.
        QTest::newRow("one topic as PDF")
            << QStringList{"pdf", "--topic", "Ekler", "KITAP", "HEDEF"} << right << 0 << "2 sayfa"
            << "%PDF";
        QTest::newRow("HTML as a folder")
            << QStringList{"html-klasor", "--topic", "Ekler", "KITAP", "HEDEF"} << right << 0
            << "2 sayfa"
            << "Boş sayfa";
        QTest::newRow("wrong password") << QStringList{"txt", "KITAP", "HEDEF"}
                                        << QByteArray("yanlış\n") << 1 << "Kitabın şifresi yanlış"
                                        << "";
        QTest::newRow("wrong password in the settings file")
            << QStringList{"txt", "--password-from", "BADINI", "KITAP", "HEDEF"} << QByteArray()
            << 1 << "Kitabın şifresi yanlış"
            << "";
        QTest::newRow("missing book")
            << QStringList{"txt", "yok.mdb", "HEDEF"} << right << 1 << "Kitap dosyası bulunamadı"
            << "";
        QTest::newRow("unknown format")
            << QStringList{"doc", "KITAP", "HEDEF"} << right << 2 << "bilinmeyen biçim: doc"
            << "";
        QTest::newRow("unknown topic") << QStringList{"txt", "--topic", "Yok", "KITAP", "HEDEF"}
                                       << right << 1 << "Kitapta \"Yok\" konusu yok."
                                       << "";
        QTest::newRow("no target") << QStringList{"txt", "KITAP"} << right << 2 << "Kullanım:"
                                   << "";
    }
    void runs() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, written);
        // Named after the row, as in "hedef-one page", so a file left by an earlier row can
        // neither cause a refusal nor pass for this row's output. The name has no extension; the
        // format comes from the first argument alone.
        const QString target = path(QStringLiteral("hedef-%1").arg(QTest::currentDataTag()));
        for (QString& a : arguments) {
            if (a == QLatin1String("KITAP"))
                a = m_book;
            else if (a == QLatin1String("HEDEF"))
                a = target;
            else if (a == QLatin1String("INI"))
                a = path(QStringLiteral("ayar.ini"));
            else if (a == QLatin1String("BADINI"))
                a = path(QStringLiteral("yanlis.ini"));
            else if (a == QLatin1String("yok.mdb"))
                a = path(a);
        }
        const Result r = exportRun(arguments, input);
        QVERIFY2(r.code == code, qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        if (written.isEmpty()) {
            // A failed run must leave nothing behind, not even a partial file.
            QVERIFY(!QFileInfo::exists(target));
        } else {
            // A folder is read through its contents page.
            const QString file =
                QFileInfo(target).isDir() ? target + QStringLiteral("/index.html") : target;
            QVERIFY(QString::fromUtf8(testsupport::fileBytes(file)).contains(written));
        }
    }

    // An existing target is refused unless --force.
    void existingTarget() {
        const QString target = path(QStringLiteral("var.txt"));
        testsupport::writeFile(target, "eski");
        const QByteArray input = exportbook::password.toUtf8() + "\n";
        const Result refused = exportRun({QStringLiteral("txt"), m_book, target}, input);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("zaten var")), qPrintable(refused.err));
        // The refusal must come before the target is opened for writing, so the old bytes are
        // still there.
        QCOMPARE(testsupport::fileBytes(target), QByteArray("eski"));
        const Result forced =
            exportRun({QStringLiteral("txt"), QStringLiteral("--force"), m_book, target}, input);
        QCOMPARE(forced.code, 0);
        QVERIFY(QString::fromUtf8(testsupport::fileBytes(target)).contains(exportbook::turkish));
    }
};

// Runs the tests under QCoreApplication, so the test program needs no display either.
QTEST_GUILESS_MAIN(TestExportCli)
#include "test_export_cli.moc"
