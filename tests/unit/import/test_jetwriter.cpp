// The test writer of Jet 4 files, proven against an independent reader: the
// mdbtools programs list its table, describe its columns and export its rows
// as they were given.

#include "jetwriter.h"
#include "testsupport.h"

#include <QProcess>

using testsupport::JetColumn;
using testsupport::JetOptions;

namespace {

// Returns the tool's standard output read as UTF-8. A tool that cannot start, runs longer than 60
// seconds or exits with a non-zero code gives "<failed>" instead, so the caller's comparison fails
// on that text while the log carries the tool's own error output.
QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << program << args << process.readAllStandardError();
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A text of the given length that is not one repeated character.
QString longText(int length, const QString& seed) {
    // The running number makes each stretch of the text differ from the others, so a lost,
    // repeated or swapped piece of a long value shows in the comparison. For length 10 and seed
    // "orta" the loop builds "orta0 orta1 " and the cut leaves "orta0 orta".
    QString text;
    text.reserve(length);
    for (int i = 0; text.size() < length; ++i)
        text += seed + QString::number(i) + QLatin1Char(' ');
    text.truncate(length);
    return text;
}

// The rows cover Turkish letters, a short value, values of 3000 and 100000 characters, a null, and
// a last row that repeats both names of the first one with other content. Their order matters,
// because the export is compared row by row.
QList<QVariantList> sampleRows() {
    return {
        {QStringLiteral("Giriş"), QStringLiteral("Önsöz"), QStringLiteral("{\\rtf1 kısa}")},
        {QStringLiteral("Çalışma Şekli"), QStringLiteral("İlk adım"),
         longText(3000, QStringLiteral("orta"))},
        {QStringLiteral("Uzun"), QStringLiteral("Sayfa"), longText(100000, QStringLiteral("uzun"))},
        {QStringLiteral("Boş"), QString(), QVariant()},
        {QStringLiteral("Giriş"), QStringLiteral("Önsöz"), QStringLiteral("ikinci")},
    };
}

} // namespace

class TestJetWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each data row changes how the file is stored, by text compression or by a page key, while
    // the expected output stays the same for all three.
    void independentReaderSeesTheRows_data() {
        QTest::addColumn<bool>("compress");
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << false << 0u << QString();
        QTest::newRow("compressed text") << true << 0u << QStringLiteral("Sayfa;Kilit");
        QTest::newRow("encoded pages") << false << 0x1234abcdu << QStringLiteral("şifre");
    }
    void independentReaderSeesTheRows() {
        QFETCH(bool, compress);
        QFETCH(quint32, key);
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Data.mdb"));
        JetOptions options;
        options.compressText = compress;
        options.encodingKey = key;
        options.password = password;
        const QList<QVariantList> rows = sampleRows();
        testsupport::writeJetFile(file, options, rows);

        // The tools end their output with a line break, which trimmed() takes off before the
        // comparison.
        QCOMPARE(run(QStringLiteral("mdb-ver"), {file}).trimmed(), QStringLiteral("JET4"));
        QCOMPARE(run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}).trimmed(),
                 QStringLiteral("Sarmalkent"));
        const QString schema = run(QStringLiteral("mdb-schema"), {file});
        QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE [Sarmalkent]")), qPrintable(schema));
        // The three tabs between name and type are part of the tool's output, so these fragments
        // match to the character.
        QVERIFY(schema.contains(QStringLiteral("[Konu]\t\t\tText (255)")));
        QVERIFY(schema.contains(QStringLiteral("[Altkonu]\t\t\tText (255)")));
        QVERIFY(schema.contains(QStringLiteral("[Aciklama]\t\t\tMemo")));

        // Fields and rows split by characters no value holds.
        const QString exported =
            run(QStringLiteral("mdb-export"),
                {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"),
                 QStringLiteral("\x01"), QStringLiteral("-R"), QStringLiteral("\x02"), file,
                 QStringLiteral("Sarmalkent")});
        // Each row ends with the separator, the last one included, so five rows split into six
        // pieces. The empty sixth piece is taken off and checked before the rows are counted.
        QStringList lines = exported.split(QChar(2));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), rows.size());
        // A null value is expected as an empty field, which is what toString() gives for an empty
        // QVariant.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QStringList fields = lines[i].split(QChar(1));
            QCOMPARE(fields.size(), 3);
            for (int c = 0; c < 3; ++c)
                QCOMPARE(fields[c], rows[i][c].toString());
        }
    }

    void otherColumnsAndDeletedRows() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("other.mdb"));
        JetOptions options;
        options.table = QStringLiteral("Tablo");
        options.columns = {{QStringLiteral("No"), JetColumn::Long},
                           {QStringLiteral("Ad"), JetColumn::Text},
                           {QStringLiteral("Veri"), JetColumn::Ole}};
        options.deletedRows = {{99, QStringLiteral("silindi"), QVariant()}};
        // The length is passed with the bytes, so the column's content does not depend on a
        // closing nul.
        testsupport::writeJetFile(file, options,
                                  {{1, QStringLiteral("bir"), QByteArray("\x01\x02", 2)},
                                   {2, QStringLiteral("iki"), QVariant()}});
        const QString schema = run(QStringLiteral("mdb-schema"), {file});
        QVERIFY2(schema.contains(QStringLiteral("[No]\t\t\tLong Integer")), qPrintable(schema));
        QVERIFY(schema.contains(QStringLiteral("[Veri]\t\t\tOLE")));
        const QString exported =
            run(QStringLiteral("mdb-export"),
                {QStringLiteral("-b"), QStringLiteral("hex"), file, QStringLiteral("Tablo")});
        // With hex output the two bytes 01 02 appear as 0102. Quoting is left on here, so the text
        // stands in quotes and the number does not.
        QVERIFY2(exported.contains(QStringLiteral("1,\"bir\",\"0102\"")), qPrintable(exported));
        // The null in the last column leaves nothing after the final comma.
        QVERIFY(exported.contains(QStringLiteral("2,\"iki\",")));
    }
};

// A core application is enough here, since the tests only write files and start programs.
QTEST_GUILESS_MAIN(TestJetWriter)
#include "test_jetwriter.moc"
