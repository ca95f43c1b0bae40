// The reader gives the same plain text as LibreOffice for the same files (list
// labels, hidden text and footnote marks included; headers and notes left
// out), and LibreOffice reads the writer's output to that text too. Every file goes
// through one LibreOffice run, which is the slow part.
#include "rtftest.h"

#include "rtf/rtf.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// Puts both sides into one form before they are compared: a leading byte order mark goes, CRLF
// becomes LF, each line is trimmed and blank lines at the end are dropped. Blank lines in between
// still count, so "a \r\n\r\nb\r\n\r\n" gives "a", "" and "b".
QStringList lines(const QString& text) {
    QString t = text;
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList result;
    for (const QString& line : t.split(QLatin1Char('\n')))
        result.append(line.trimmed());
    while (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

bool sameLine(const QString& libreOffice, const QString& ours) {
    return libreOffice == ours;
}

// Returns an empty string when the lists agree, otherwise a message for the first difference. The
// sizes are compared first, so the loop can index both lists by the same i. The texts go in
// through the two-argument arg(), which fills both places in one pass, so a "%1" inside a line is
// left alone.
QString compare(const QStringList& libreOffice, const QStringList& ours) {
    if (libreOffice.size() != ours.size())
        return QStringLiteral("%1 lines from LibreOffice, %2 from the reader:\n%3\n---\n%4")
            .arg(libreOffice.size())
            .arg(ours.size())
            .arg(libreOffice.join(QLatin1Char('\n')), ours.join(QLatin1Char('\n')));
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (!sameLine(libreOffice[i], ours[i]))
            return QStringLiteral("line %1: LibreOffice \"%2\", reader \"%3\"")
                .arg(i + 1)
                .arg(libreOffice[i], ours[i]);
    return {};
}

} // namespace

class TestRtfLibreOffice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameText_data();
    void sameText();

private:
    QTemporaryDir m_dir;
    // Expected lines by file name without ".rtf"; one entry serves both the original and its
    // ".written" copy.
    QHash<QString, QStringList> m_ours;
};

void TestRtfLibreOffice::initTestCase() {
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    // A skip here, in initTestCase, skips the data rows too.
    if (office.isEmpty())
        QSKIP("LibreOffice is not installed");
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(QStringLiteral("home")) && dir.mkpath(QStringLiteral("in")) &&
            dir.mkpath(QStringLiteral("out")));

    QStringList inputs;
    const QStringList names =
        QDir(rtftest::fixtureDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    // Without this, an empty fixture folder would pass with nothing compared.
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        const QString base = name.chopped(4);
        const QByteArray original = rtftest::fixture(name);
        QTextDocument doc;
        rtf::read(original, &doc);
        m_ours.insert(base, lines(rtf::plainText(&doc)));
        const QByteArray written = rtf::write(&doc);
        // "list.rtf" goes in as "list.rtf" and "list.written.rtf". Each QFile closes at the end of
        // its turn, so the bytes are on disk before LibreOffice starts.
        for (const auto& [file, bytes] :
             {std::pair{base, original}, std::pair{base + QStringLiteral(".written"), written}}) {
            QFile out(dir.filePath(QStringLiteral("in/") + file + QStringLiteral(".rtf")));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            inputs.append(out.fileName());
        }
    }

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A home of its own keeps the run away from the user's LibreOffice profile.
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(office,
                  QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                              QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
                              QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                              dir.filePath(QStringLiteral("out"))} +
                      inputs);
    // Five minutes for all the files together; this is also false when the program could not be
    // started.
    QVERIFY2(process.waitForFinished(300000), "LibreOffice did not finish");
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());
}

void TestRtfLibreOffice::sameText_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("converted");
    // A QHash has no fixed order, so the keys are sorted to keep the rows in the same order on
    // each run.
    QStringList bases = m_ours.keys();
    bases.sort();
    for (const QString& base : bases) {
        QTest::newRow(qPrintable(base)) << base << base;
        QTest::newRow(qPrintable(base + QStringLiteral(" as written")))
            << base << base + QStringLiteral(".written");
    }
}

void TestRtfLibreOffice::sameText() {
    QFETCH(QString, base);
    QFETCH(QString, converted);
    QFile file(
        QDir(m_dir.path()).filePath(QStringLiteral("out/") + converted + QStringLiteral(".txt")));
    // A file LibreOffice left unconverted shows up here, as a failure of its own row.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // The ".written" rows are also held against the reading of the original, so text lost in
    // writing shows as a difference.
    const QString problem = compare(lines(QString::fromUtf8(file.readAll())), m_ours.value(base));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_MAIN(TestRtfLibreOffice)
#include "tst_rtf_libreoffice.moc"
