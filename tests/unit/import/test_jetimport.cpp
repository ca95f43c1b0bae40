// Converting old books: the header and password check, reading every record
// whole, writing and checking the new book, keeping the old file safe, and
// the command-line tool.

#include "jetwriter.h"
#include "testsupport.h"

#include "data/booktable.h"
#include "import/jetheader.h"
#include "import/jetimport.h"
#include "import/jetreader.h"
#include "platform/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using testsupport::JetOptions;
using testsupport::Page;

namespace {

// Joins the name to the jet folder under the directory that SK_TEST_DATA names. With the variable
// unset the path resolves against the working directory, so the fixture test needs it in its
// environment.
QString fixture(const QString& name) {
    return QDir(qEnvironmentVariable("SK_TEST_DATA")).filePath(QStringLiteral("jet/") + name);
}

// An unreadable file and an empty one both give an empty array, so a missing file shows up in a
// comparison only when the expected bytes are not empty.
QByteArray fileBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY leaves only this helper: the test is marked as failed, but the caller runs on.
// The bytes are flushed when the QFile goes out of scope, so the file is complete once the call
// returns.
void writeBytes(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The mask keeps the permission bits along with setuid, setgid and sticky. A path that cannot be
// examined gives -1, which equals no real mode, so a missing file fails a mode check.
int modeOf(const QString& fileName) {
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Lists files only, hidden ones included; a test that cares about folders asks for
// QDir::AllEntries itself. Sorting by character code fixes the order for the expected lists:
// "Data.jet-yedek-2.mdb" comes before "Data.jet-yedek.mdb" because '-' sorts before '.'.
QStringList folderEntries(const QString& dir) {
    QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(names.begin(), names.end());
    return names;
}

// The records of a book, read the way the program reads them.
QList<Page> readBook(const QString& fileName, const QString& password) {
    // File name and password are set before open. Errors are not caught here: the conversion test
    // reads a book with an empty password and expects the platform::Error to come through.
    data::BookTable table;
    table.setFileName(fileName);
    table.setPassword(password);
    table.open();
    QList<Page> pages;
    // Records keep the order in which the table gives them, which compareBooks relies on. The page
    // text is taken as bytes, not decoded, so a change in a single byte is seen.
    for (table.first(); !table.eof(); table.next())
        pages.append({table.fieldText(QStringLiteral("Konu")),
                      table.fieldText(QStringLiteral("Altkonu")),
                      table.fieldValue(QStringLiteral("Aciklama")).toByteArray()});
    return pages;
}

// An RTF page as the old program wrote it: Windows-1254 bytes, Turkish
// letters as raw bytes, and one byte the code page leaves unused.
QByteArray turkishRtf(const QByteArray& body) {
    // A \x escape takes in every hex digit that follows it. Each one here is followed by a
    // backslash, a space or a letter beyond f; text added after one must keep to that or split the
    // literal.
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fcharset162 Tahoma;}}\\pard\\f0 "
           "G\xfcne\xfe \xc7\xf0\xfd\xdd\xd6\xdc \x81 " +
           body + "\\par}";
}

// Adds whole numbered lines until the body has at least the given size, so it can run over by part
// of a line, and the RTF wrapper comes on top. The numbers make the lines differ, so pieces joined
// in the wrong order show in a comparison.
QByteArray bigRtf(int size) {
    QByteArray body;
    for (int i = 0; body.size() < size; ++i)
        body += "Sat\xfdr " + QByteArray::number(i) + " \\b kal\xfdn\\b0\\par\r\n";
    return turkishRtf(body);
}

// The pages of a test book and the rows the old database held for them.
struct OldBook {
    // pages[i] is what the new book must give back for rows[i]. Both lists grow together in add,
    // so their sizes and order always match.
    QList<Page> pages;
    QList<QVariantList> rows;
    // Takes the stored value and the expected bytes apart, for rows where one does not follow from
    // the other, such as a null that must come back as an empty page.
    void add(const QString& konu, const QString& altkonu, const QVariant& stored,
             const QByteArray& expected) {
        pages.append({konu, altkonu, expected});
        rows.append({konu, altkonu, stored});
    }
    // The usual case: the bytes go into the old file as the text that code page 1254 gives for
    // them, and the conversion has to turn that text back into the same bytes.
    void add(const QString& konu, const QString& altkonu, const QByteArray& rtf) {
        add(konu, altkonu, testsupport::jetText1254(rtf), rtf);
    }
};

// Eight records whose make-up the tests count on: "8 kayıt" in the messages, one pair of names
// used twice, two records with an empty name. Adding or removing a record means changing those
// expected numbers too.
OldBook sampleBook() {
    OldBook book;
    book.add(QStringLiteral("Giriş"), QStringLiteral("Önsöz"), turkishRtf("k\xfdsa"));
    book.add(QStringLiteral("Çalışma Şekli"), QStringLiteral("İlk adım"), bigRtf(3000));
    // Even at one byte per character 200000 bytes fill more than 48 pages of 4096, so this page
    // can only come back right if many pieces are joined in order.
    book.add(QStringLiteral("Uzun sayfalar"), QStringLiteral("64 KB üstü"), bigRtf(200000));
    // A null value and, below, an empty string: both must arrive as an empty page and still count
    // as records.
    book.add(QStringLiteral("Uzun sayfalar"), QStringLiteral("Boş sayfa"), QVariant(),
             QByteArray());
    book.add(QStringLiteral("Uzun sayfalar"), QStringLiteral("Boş metin"), QString(), QByteArray());
    // Same names as the first record but other text. Both must survive as separate records, in
    // their places, and be reported as duplicates.
    book.add(QStringLiteral("Giriş"), QStringLiteral("Önsöz"), turkishRtf("ikinci kay\xfdt"));
    // The empty Konu here and the empty Altkonu in the next record are the two that
    // summary.emptyNames must count.
    book.add(QString(), QStringLiteral("Adsız konu"), turkishRtf("ads\xfdz"));
    book.add(QStringLiteral("Son"), QString(), turkishRtf("son"));
    return book;
}

// The size check comes first because a failed QCOMPARE returns from here, which keeps actual[i]
// within range. Like writeBytes, a failure marks the test but does not stop the caller.
void compareBooks(const QList<Page>& actual, const QList<Page>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(actual[i].konu, expected[i].konu);
        QCOMPARE(actual[i].altkonu, expected[i].altkonu);
        // Compared with == so that a failure names the page index instead of printing up to 200000
        // bytes of content.
        QVERIFY2(actual[i].aciklama == expected[i].aciklama,
                 qPrintable(QStringLiteral("page %1 differs").arg(i)));
    }
}

// Returns the text of a platform::Error, or an empty string when the call went through, so
// comparing with an empty string is the check for success. Other exceptions are not caught and end
// the test.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::Error& error) {
        return error.text();
    }
    return QString();
}

struct ToolRun {
    // Stays apart from the real exit codes 0, 1 and 2: runTool gives -1 when the tool was ended by
    // a signal.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end with the given standard input. The output is decoded as UTF-8 because
// the tests look for Turkish words in it.
ToolRun runTool(const QStringList& args, const QByteArray& input) {
    QProcess process;
    process.start(QStringLiteral(SK_IMPORT_TOOL), args);
    process.write(input);
    // Input still queued is sent first, then the tool sees the end of its input. Without this a
    // tool that goes on reading would wait until the timeout.
    process.closeWriteChannel();
    // Has to come before the results are read: exit status and exit code mean something only once
    // the process has ended. Output is collected meanwhile, so a full pipe cannot block the tool.
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// QtTest calls the private slots one after another; a slot with a twin ending in _data runs once
// for each row that twin adds. Tests that write files do so in a temporary folder of their own, so
// they do not depend on each other. The one thing that could carry over is the hook set in
// inPlaceSwapFailures, which that test takes out again.
class TestJetImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // oldPassword locks the old file and password is what the conversion is given. They differ
    // only in the first row, where the old file has none and the new book must still be locked
    // with the given one.
    void convertsEveryPageByteForByte_data() {
        QTest::addColumn<bool>("compress");
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("inlineLimit");
        QTest::addColumn<int>("moveEvery");
        const QString kilit = QStringLiteral("Sayfa;Kilit");
        // An old book without a password gets the one given.
        QTest::newRow("plain, no password")
            << false << 0u << QString() << QStringLiteral("yeni şifre") << 64 << 0;
        QTest::newRow("password") << false << 0u << kilit << kilit << 64 << 0;
        QTest::newRow("compressed text")
            << true << 0u << QStringLiteral("şifre") << QStringLiteral("şifre") << 64 << 0;
        QTest::newRow("encoded pages") << false << 0xC0FFEEu << QStringLiteral("gizli")
                                       << QStringLiteral("gizli") << 4000 << 0;
        QTest::newRow("moved and deleted rows")
            << true << 0u << QStringLiteral("x") << QStringLiteral("x") << 0 << 3;
    }
    // Writes an old file in the layout of the row, converts it and reads the new book back. The
    // expected pages are the same for every layout, so how the old file stores its rows must not
    // show in the result.
    void convertsEveryPageByteForByte() {
        QFETCH(bool, compress);
        QFETCH(quint32, key);
        QFETCH(QString, oldPassword);
        QFETCH(QString, password);
        QFETCH(int, inlineLimit);
        QFETCH(int, moveEvery);
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("eski.mdb"));
        const QString book = dir.filePath(QStringLiteral("yeni.mdb"));
        const OldBook old = sampleBook();
        JetOptions options;
        options.password = oldPassword;
        options.compressText = compress;
        options.encodingKey = key;
        options.inlineLimit = inlineLimit;
        options.moveEvery = moveEvery;
        // The deleted row is not part of old.pages. If the reader brought it back, the book would
        // have nine records and compareBooks would fail on the size.
        if (moveEvery)
            options.deletedRows = {{QStringLiteral("Silinmiş"), QStringLiteral("kayıt"),
                                    QStringLiteral("{\\rtf1 eski}")}};
        testsupport::writeJetFile(jet, options, old.rows);
        const QByteArray before = fileBytes(jet);

        // Both start at 0, so a conversion that never reports progress fails the check against 2 *
        // 8 = 16 further down.
        qint64 lastDone = 0;
        qint64 lastTotal = 0;
        const import::ImportSummary summary =
            import::convertJetBook(jet, password, book, [&](qint64 done, qint64 total) {
                // Returning true lets the conversion go on; false cancels it, as
                // cancellingLeavesEverythingAsItWas shows.
                lastDone = done;
                lastTotal = total;
                return true;
            });
        compareBooks(readBook(book, password), old.pages);
        // The new book must refuse an empty password. This matters most in the row where the old
        // file had none.
        QVERIFY(!errorOf([&] { readBook(book, QString()); }).isEmpty());
        QCOMPARE(summary.records, old.pages.size());
        // The pair is listed once although two records carry it, while duplicateRecords counts the
        // records: one pair, 2 records.
        QCOMPARE(summary.duplicatePairs, (QList<QPair<QString, QString>>{
                                             {QStringLiteral("Giriş"), QStringLiteral("Önsöz")}}));
        QCOMPARE(summary.duplicateRecords, 2);
        QCOMPARE(summary.emptyNames, 2);
        QCOMPARE(summary.recodedPages, 0);
        // Each record counts twice towards the total, so 8 records make 16 steps, and the last
        // report must reach the total exactly.
        QCOMPARE(lastTotal, 2 * old.pages.size());
        QCOMPARE(lastDone, lastTotal);
        QVERIFY(summary.text().contains(QStringLiteral("8 kayıt dönüştürüldü")));
        QCOMPARE(fileBytes(jet), before);
        QCOMPARE(folderEntries(dir.path()),
                 (QStringList{QStringLiteral("eski.mdb"), QStringLiteral("yeni.mdb")}));
    }

    // A page another program filled with characters outside the Turkish code
    // page keeps them: as \uN? in RTF, as UTF-8 in plain text.
    void charactersOutsideTheCodePageAreKept() {
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("eski.mdb"));
        const QString book = dir.filePath(QStringLiteral("yeni.mdb"));
        // The texts are stored as Unicode directly, not through jetText1254, since Ω has no place
        // in code page 1254.
        testsupport::writeJetFile(
            jet, JetOptions(),
            {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("{\\rtf1 Ωmega ş}")},
             {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("düz Ωmega")}});
        const import::ImportSummary summary =
            import::convertJetBook(jet, QStringLiteral("x"), book);
        QCOMPARE(summary.recodedPages, 2);
        const QList<Page> pages = readBook(book, QStringLiteral("x"));
        // Ω is U+03A9, decimal 937; the question mark after it is what a reader without Unicode
        // support shows instead. The ş exists in code page 1254 and stays the single byte FE.
        QCOMPARE(pages[0].aciklama, QByteArray("{\\rtf1 \\u937?mega \xfe}"));
        // Plain text has no escape for single characters, so the whole page turns into UTF-8 with
        // a byte order mark in front; the ü becomes two bytes as well.
        QCOMPARE(pages[1].aciklama,
                 QByteArray("\xEF\xBB\xBF") + QStringLiteral("düz Ωmega").toUtf8());
    }

    void refusesAWrongOrMissingPassword_data() {
        QTest::addColumn<QString>("given");
        // Differs from the real password only in the case of the k, so a comparison that ignores
        // case would let it through.
        QTest::newRow("wrong") << QStringLiteral("Sayfa;kilit");
        QTest::newRow("missing") << QString();
    }
    // Both ways of converting must refuse with the same message. The folder and the old file are
    // checked after both attempts, so traces of either one would be found.
    void refusesAWrongOrMissingPassword() {
        QFETCH(QString, given);
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("Data.mdb"));
        JetOptions options;
        options.password = QStringLiteral("Sayfa;Kilit");
        testsupport::writeJetFile(jet, options, sampleBook().rows);
        const QByteArray before = fileBytes(jet);
        const QString error = errorOf(
            [&] { import::convertJetBook(jet, given, dir.filePath(QStringLiteral("yeni.mdb"))); });
        QVERIFY2(error.contains(QStringLiteral("veritabanı şifresi yanlış ya da eksik")),
                 qPrintable(error));
        const QString inPlace = errorOf([&] { import::convertJetBookInPlace(jet, given); });
        QCOMPARE(inPlace, error);
        QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(jet), before);
    }

    // Every book written is encrypted: no password, no book.
    void refusesToWriteABookWithoutPassword() {
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("Data.mdb"));
        // The old file has no password, so an empty one opens it. The refusal therefore has to
        // come from the rule for the new book, not from the password check.
        testsupport::writeJetFile(jet, JetOptions(), sampleBook().rows);
        const QByteArray before = fileBytes(jet);
        const QString error = errorOf([&] {
            import::convertJetBook(jet, QString(), dir.filePath(QStringLiteral("yeni.mdb")));
        });
        QVERIFY2(error.contains(QStringLiteral("yeni kitap her zaman şifreyle korunur")),
                 qPrintable(error));
        QCOMPARE(errorOf([&] { import::convertJetBookInPlace(jet, QString()); }), error);
        QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(jet), before);
    }

    // The new book gets the old file's mode; while it is written it lies in
    // a folder that only its owner can enter, so nobody can read it half
    // written or slip another file in under its name.
    void newBookHasTheOldModeAndIsPrivateWhileWritten_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("inPlace");
        for (const int mode : {0600, 0640, 0644}) {
            // Base 8 puts the mode into the row name as it is usually written, so 0640 appears as
            // 640.
            const QByteArray octal = QByteArray::number(mode, 8);
            QTest::newRow("new name, " + octal) << mode << false;
            QTest::newRow("in place, " + octal) << mode << true;
        }
    }
    // Uses the progress callback to look into the folder while the conversion is still running,
    // and checks the final mode afterwards.
    void newBookHasTheOldModeAndIsPrivateWhileWritten() {
        QFETCH(int, mode);
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("Data.mdb"));
        // In place the new book ends up under the old name, so the checks on book at the end hold
        // for both cases.
        const QString book = inPlace ? jet : dir.filePath(QStringLiteral("yeni.mdb"));
        testsupport::writeJetFile(jet, JetOptions(), sampleBook().rows);
        // Set explicitly so that the mode does not depend on the umask the tests run under.
        QCOMPARE(::chmod(QFile::encodeName(jet).constData(), mode_t(mode)), 0);

        // Shows that the callback ran at all; without it an empty problem list would prove
        // nothing.
        int looks = 0;
        // Problems are collected and checked after the conversion, because QCOMPARE and QVERIFY
        // contain a plain return and cannot stand in a lambda that returns bool.
        QStringList problems;
        auto lookAtTheFolder = [&](qint64, qint64) {
            ++looks;
            const QFileInfoList entries =
                QDir(dir.path())
                    .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            // During the conversion there are exactly two entries: the old file under its own name
            // and the private folder. The new name must not exist yet, and no backup either.
            if (entries.size() != 2)
                problems << QStringLiteral("%1 entries").arg(entries.size());
            for (const QFileInfo& entry : entries) {
                if (entry.fileName() == QLatin1String("Data.mdb"))
                    continue;
                // Our own folder, closed to everybody else, with the book in
                // it readable and writable by us alone.
                const QString inside = QDir(entry.filePath()).filePath(QFileInfo(book).fileName());
                // modeOf gives -1 for a path that does not exist, so a book missing from the
                // folder is reported here as well, not only one with a wrong mode.
                if (!entry.isDir() || modeOf(entry.filePath()) != 0700 || modeOf(inside) != 0600)
                    problems << QStringLiteral("%1: %2, %3")
                                    .arg(entry.fileName())
                                    .arg(modeOf(entry.filePath()), 0, 8)
                                    .arg(modeOf(inside), 0, 8);
            }
            return true;
        };
        if (inPlace)
            import::convertJetBookInPlace(jet, QStringLiteral("x"), lookAtTheFolder);
        else
            import::convertJetBook(jet, QStringLiteral("x"), book, lookAtTheFolder);
        QCOMPARE(problems, QStringList());
        QVERIFY(looks >= 2);
        // While being written the book had mode 0600; once finished it must have the mode set on
        // the old file.
        QCOMPARE(modeOf(book), mode);
        QCOMPARE(readBook(book, QStringLiteral("x")).size(), sampleBook().pages.size());
        // Two files in both cases: the old file and the new book, or, in place, the new book and
        // the backup.
        QCOMPARE(folderEntries(dir.path()).size(), 2);
    }

    // Reads files from the fixture folder instead of ones made by writeJetFile, so a mistake
    // shared by the test writer and the reader cannot hide here.
    void readsThePublicFixtures() {
        const QString withPassword = fixture(QStringLiteral("V2000_with-password.mdb"));
        const import::JetHeader first = import::readJetHeader(withPassword);
        QCOMPARE(first.kind, import::JetKind::Jet4);
        QCOMPARE(first.password, QStringLiteral("password"));
        QCOMPARE(first.encodingKey, 0u);
        import::checkJetPassword(first, QStringLiteral("password"), withPassword);
        // The same word with a capital P must be refused: the check distinguishes case.
        QVERIFY(!errorOf([&] {
                     import::checkJetPassword(first, QStringLiteral("Password"), withPassword);
                 }).isEmpty());

        QList<QStringList> rows;
        // Shared by both reads below, which is why rows is cleared between them. Values arrive as
        // texts, so numbers are compared as strings such as "42".
        auto collect = [&](const import::JetRow& row) {
            rows << row.texts;
            return true;
        };
        import::JetReader reader(withPassword);
        QCOMPARE(reader.tableNames(), QStringList{QStringLiteral("Table1")});
        reader.readRows(QStringLiteral("Table1"), {QStringLiteral("ID"), QStringLiteral("Data")},
                        QString(), collect);
        // Guards the access to rows[2] below. The fixture may hold more rows than the two that are
        // compared.
        QVERIFY(rows.size() >= 3);
        QCOMPARE(rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("One")}));
        QCOMPARE(rows[2], (QStringList{QStringLiteral("3"), QStringLiteral("Three")}));

        const QString encoded = fixture(QStringLiteral("db-enc.mdb"));
        const import::JetHeader second = import::readJetHeader(encoded);
        // A key other than 0 means the pages are encoded, so the rows read below also show that
        // the reader decodes them.
        QVERIFY(second.encodingKey != 0);
        QCOMPARE(second.password, QString());
        rows.clear();
        import::JetReader(encoded).readRows(
            QStringLiteral("Table1"),
            {QStringLiteral("ID"), QStringLiteral("col1"), QStringLiteral("col2")}, QString(),
            collect);
        QCOMPARE(rows, (QList<QStringList>{
                           {QStringLiteral("1"), QStringLiteral("hello"), QStringLiteral("0")},
                           {QStringLiteral("2"), QStringLiteral("world"), QStringLiteral("42")}}));

        // Neither holds a book: refused, nothing written.
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("yeni.mdb"));
        // The right password is given, so the conversion gets past the password check and fails on
        // the missing table.
        QVERIFY(errorOf([&] {
                    import::convertJetBook(withPassword, QStringLiteral("password"), book);
                }).contains(QStringLiteral("\"Sarmalkent\" tablosu yok")));
        // This file has no password; "x" would only be the one for the new book, and again the
        // missing table decides.
        QVERIFY(errorOf([&] {
                    import::convertJetBook(encoded, QStringLiteral("x"), book);
                }).contains(QStringLiteral("\"Sarmalkent\" tablosu yok")));
        QVERIFY(folderEntries(dir.path()).isEmpty());
    }

    // damage names a case in the test below and message is part of the error expected for it. A
    // name that matches no case leaves the file intact, the conversion then succeeds, and the row
    // fails because the error is empty.
    void refusesDamagedAndForeignFiles_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut at a page") << "half"
                                       << "bozuk";
        QTest::newRow("cut inside a page") << "odd"
                                           << "eksik ya da bozuk";
        QTest::newRow("long value page lost") << "lval"
                                              << "bozuk";
        QTest::newRow("records missing") << "count"
                                         << "kayıt olmalı";
        QTest::newRow("Jet 3") << "jet3"
                               << "Access 97 (Jet 3)";
        QTest::newRow("newer format") << "ace"
                                      << "Access 2007";
        QTest::newRow("not a database") << "text"
                                        << "bir Access (Jet) veritabanı değil";
        QTest::newRow("empty") << "empty"
                               << "bir Access (Jet) veritabanı değil";
        // Crafted rows: every offset and length is checked against the row
        // and the file before it is read.
        QTest::newRow("value of negative length") << "negative"
                                                  << "\"Konu\" alanının yeri ya da boyu geçersiz";
        QTest::newRow("value starting past the page")
            << "past page"
            << "\"Konu\" alanının yeri ya da boyu geçersiz";
        QTest::newRow("value running past the page") << "long"
                                                     << "kayıt çözülemedi";
        QTest::newRow("long value on a page past the file")
            << "lval past file"
            << "\"Aciklama\" alanının bir parçası okunamadı";
        QTest::newRow("empty page map") << "map"
                                        << "\"Sarmalkent\" tablosunun sayfa haritası okunamadı";
        QTest::newRow("long value on the page after the last")
            << "lval at end"
            << "\"Aciklama\" alanının bir parçası okunamadı";
    }
    // Builds a whole file in memory, damages it as the row says and writes it out. Both ways of
    // converting must then refuse with the same message and leave the folder and the damaged bytes
    // alone.
    void refusesDamagedAndForeignFiles() {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("Data.mdb"));
        JetOptions options;
        options.password = QStringLiteral("p");
        const QHash<QString, testsupport::RowDamage> rowDamage = {
            {QStringLiteral("negative"), testsupport::RowDamage::NegativeLength},
            {QStringLiteral("past page"), testsupport::RowDamage::OffsetPastPage},
            {QStringLiteral("long"), testsupport::RowDamage::LengthPastPage},
            {QStringLiteral("lval past file"), testsupport::RowDamage::LongValuePastFile},
            {QStringLiteral("lval at end"), testsupport::RowDamage::LongValueAtEnd}};
        // The damaged row is made by the writer itself. Names not in the map get None and are
        // handled below on the finished bytes.
        options.damage = rowDamage.value(damage, testsupport::RowDamage::None);
        // The file claims 20 records while only 8 are in it, so nothing but the comparison of the
        // two numbers can reveal the loss.
        if (damage == QLatin1String("count"))
            options.recordedRows = 20;
        QByteArray bytes = testsupport::buildJetFile(options, sampleBook().rows);
        if (damage == QLatin1String("half")) {
            // Integer division rounds down to a page border: for 101 pages, 413696 / 2 = 206848, /
            // 4096 = 50, * 4096 = 204800. Every page that is left is whole; only later ones are
            // missing.
            bytes.truncate(bytes.size() / 2 / 4096 * 4096);
        } else if (damage == QLatin1String("odd")) {
            // 1000 is less than a page, so the last page is cut short and the size is no longer a
            // multiple of 4096.
            bytes.chop(1000);
        } else if (damage == QLatin1String("lval")) {
            // The first long-value page (after the header, map and catalog pages).
            bytes.replace(5 * 4096, 4096, QByteArray(4096, '\0'));
        } else if (damage == QLatin1String("map")) {
            // The table's usage map is the third row of page 1: make it
            // end where it starts.
            const int rows = 4096 + 14;
            // Row offsets take two bytes each and rows are stored from the end of the page
            // downwards, so a row ends where the one before it starts. With offsets 4000, 3900 and
            // 3800 the third row has 100 bytes; copying the second offset over the third makes it
            // 3900 - 3900 = 0.
            bytes.replace(rows + 4, 2, bytes.mid(rows + 2, 2));
        } else if (damage == QLatin1String("jet3")) {
            // The byte at 0x14 holds the format version; 0 stands for Jet 3.
            bytes[0x14] = 0;
        } else if (damage == QLatin1String("ace")) {
            // The new name has the same 15 characters as the space it replaces, so everything
            // behind it keeps its offset.
            bytes.replace(4, 15, "Standard ACE DB");
            bytes[0x14] = 2;
        } else if (damage == QLatin1String("text")) {
            bytes = "Bu bir kitap değil.\n";
        } else if (damage == QLatin1String("empty")) {
            bytes.clear();
        }
        writeBytes(jet, bytes);
        const QString error = errorOf(
            [&] { import::convertJetBook(jet, QStringLiteral("p"), dir.filePath("yeni.mdb")); });
        QVERIFY2(error.contains(message), qPrintable(error));
        // The in-place conversion has to fail with the same text, before it makes a backup or
        // touches the old name.
        QCOMPARE(errorOf([&] { import::convertJetBookInPlace(jet, QStringLiteral("p")); }), error);
        QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(jet), bytes);
    }

    // The plain backup name is already taken, so the conversion must find a free one and leave the
    // earlier backup as it is.
    void inPlaceKeepsTheOldFileAndNeverOverwritesABackup() {
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("Data.mdb"));
        const OldBook old = sampleBook();
        JetOptions options;
        options.password = QStringLiteral("Sayfa;Kilit");
        testsupport::writeJetFile(jet, options, old.rows);
        const QByteArray before = fileBytes(jet);
        // Takes the name the backup would get first, which forces the numbered name
        // Data.jet-yedek-2.mdb.
        writeBytes(dir.filePath(QStringLiteral("Data.jet-yedek.mdb")), "önceki yedek");

        const import::ImportSummary summary = import::convertJetBookInPlace(jet, options.password);
        QCOMPARE(summary.backupFile, dir.filePath(QStringLiteral("Data.jet-yedek-2.mdb")));
        QVERIFY(summary.text().contains(QStringLiteral("Data.jet-yedek-2.mdb")));
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("Data.jet-yedek.mdb"))),
                 QByteArray("önceki yedek"));
        QCOMPARE(fileBytes(summary.backupFile), before);
        // The old name now holds a book in the new format, and the old file lives on only as the
        // backup compared above.
        QCOMPARE(import::jetKind(jet), import::JetKind::NotJet);
        compareBooks(readBook(jet, options.password), old.pages);
        QCOMPARE(folderEntries(dir.path()),
                 (QStringList{QStringLiteral("Data.jet-yedek-2.mdb"),
                              QStringLiteral("Data.jet-yedek.mdb"), QStringLiteral("Data.mdb")}));
    }

    // Stops a conversion while it is running. The in-place form is used because there the old file
    // itself is at stake.
    void cancellingLeavesEverythingAsItWas() {
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("Data.mdb"));
        QList<QVariantList> rows;
        for (int i = 0; i < 200; ++i)
            rows.append({QStringLiteral("Konu"), QString::number(i), QStringLiteral("{\\rtf1 x}")});
        testsupport::writeJetFile(jet, JetOptions(), rows);
        const QByteArray before = fileBytes(jet);
        // Goes on while fewer than 100 steps are done and cancels at the first report of 100 or
        // more, well before all 200 records have been handled.
        auto cancelHalfway = [](qint64 done, qint64) { return done < 100; };
        const QString error = errorOf(
            [&] { import::convertJetBookInPlace(jet, QStringLiteral("x"), cancelHalfway); });
        // Compared with the text of the exception type, so the test holds when the wording
        // changes.
        QCOMPARE(error, import::ImportCancelled().text());
        QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(jet), before);
    }

    void toolConvertsWithThePasswordFromInputOrSettings() {
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("eski.mdb"));
        const OldBook old = sampleBook();
        JetOptions options;
        options.password = QStringLiteral("Sayfa;Kilit");
        testsupport::writeJetFile(jet, options, old.rows);

        const QString first = dir.filePath(QStringLiteral("bir.mdb"));
        // The line break ends the password and must not become part of it, or the check against
        // the old file would fail.
        ToolRun run = runTool({jet, first}, "Sayfa;Kilit\n");
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("8 kayıt dönüştürüldü")), qPrintable(run.out));
        compareBooks(readBook(first, options.password), old.pages);

        const QString ini = dir.filePath(QStringLiteral("Sarmalkent.ini"));
        // The password stands in the second section and contains a semicolon, which some ini
        // readers take as the start of a comment; it has to be read to the end.
        writeBytes(ini, "[Gorunum]\nx=1\n[Veritabani]\nSifre=Sayfa;Kilit\n");
        const QString second = dir.filePath(QStringLiteral("iki.mdb"));
        // The input is empty, so a success shows that the password came from the settings file.
        run = runTool({jet, second, QStringLiteral("--password-from"), ini}, QByteArray());
        QCOMPARE(run.exitCode, 0);
        compareBooks(readBook(second, options.password), old.pages);
    }

    // args hold bare file names that the test turns into paths. Exit code 1 means that the
    // conversion failed, 2 that the command line was wrong.
    void toolFailsWithATurkishMessage_data() {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString kilit = QStringLiteral("Sayfa;Kilit");
        const QString noPassword = QStringLiteral("şifresi boş. Yeni kitap her zaman şifreyle");
        QTest::newRow("wrong password") << kilit << QStringList{"eski.mdb", "yeni.mdb"}
                                        << QByteArray("x\n") << 1 << "şifresi yanlış ya da eksik";
        // The target is the old file itself. The password is right, so the refusal is due to the
        // existing name.
        QTest::newRow("target exists") << kilit << QStringList{"eski.mdb", "eski.mdb"}
                                       << QByteArray("Sayfa;Kilit\n") << 1 << "zaten var";
        QTest::newRow("missing file") << kilit << QStringList{"yok.mdb", "yeni.mdb"}
                                      << QByteArray("x\n") << 1 << "yok.mdb okunamadı";
        QTest::newRow("no settings file")
            << kilit << QStringList{"eski.mdb", "yeni.mdb", "--password-from", "yok.ini"}
            << QByteArray() << 1 << "yok.ini bulunamadı";
        QTest::newRow("no arguments") << kilit << QStringList{} << QByteArray() << 2 << "Kullanım";
        // An old book without a password still gets an encrypted new book:
        // the tool says how to give it a password.
        QTest::newRow("no password on input") << QString() << QStringList{"eski.mdb", "yeni.mdb"}
                                              << QByteArray("\n") << 1 << noPassword;
        QTest::newRow("no input at all") << QString() << QStringList{"eski.mdb", "yeni.mdb"}
                                         << QByteArray() << 1 << "--password-from AYAR.ini";
        QTest::newRow("empty settings value")
            << QString() << QStringList{"eski.mdb", "yeni.mdb", "--password-from", "bos.ini"}
            << QByteArray() << 1 << noPassword;
    }
    void toolFailsWithATurkishMessage() {
        QFETCH(QString, oldPassword);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("eski.mdb"));
        JetOptions options;
        options.password = oldPassword;
        testsupport::writeJetFile(jet, options, sampleBook().rows);
        const QString ini = dir.filePath(QStringLiteral("bos.ini"));
        writeBytes(ini, "[Veritabani]\nSifre=\n");
        const QByteArray before = fileBytes(jet);
        // args is a local copy made by QFETCH, so the changes do not reach the table. Options such
        // as --password-from start with a dash and stay as they are; everything else becomes a
        // path in the test folder.
        for (QString& arg : args) {
            if (!arg.startsWith(QLatin1Char('-')))
                arg = dir.filePath(arg);
        }
        const ToolRun run = runTool(args, input);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // The test made both of these files itself, so the failed run must have added nothing.
        QCOMPARE(folderEntries(dir.path()),
                 (QStringList{QStringLiteral("bos.ini"), QStringLiteral("eski.mdb")}));
        QCOMPARE(fileBytes(jet), before);
    }

    // The tool killed in the middle: the old file is as it was and no book
    // stands under the new name; a later run still succeeds.
    void killingTheToolLeavesNoHalfBook() {
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("eski.mdb"));
        const QString book = dir.filePath(QStringLiteral("yeni.mdb"));
        QList<QVariantList> rows;
        // One text is used for all 1500 rows. At more than 20000 bytes a page the content comes to
        // over 30 million bytes, far beyond the 1 MB limit, so the tool is sure to hit it.
        const QString page = testsupport::jetText1254(bigRtf(20000));
        for (int i = 0; i < 1500; ++i)
            rows.append({QStringLiteral("Konu %1").arg(i / 50), QString::number(i), page});
        testsupport::writeJetFile(jet, JetOptions(), rows);
        // A hash is enough to see that the file did not change, and spares keeping a second copy
        // of a large file in memory.
        const QByteArray before =
            QCryptographicHash::hash(fileBytes(jet), QCryptographicHash::Sha256);

        // The tool may write no file beyond 1 MB: past that the system ends
        // it with SIGXFSZ, in the middle of writing the new book, however
        // fast or slow the machine is.
        QProcess process;
        // Runs in the child after the fork and before the tool starts, so the limit holds for the
        // tool and not for the test. The hard limit equals the soft one, so an ordinary process
        // cannot raise it again.
        process.setChildProcessModifier([] {
            const rlimit limit{1000000, 1000000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(QStringLiteral(SK_IMPORT_TOOL), {jet, book});
        QVERIFY(process.waitForStarted());
        process.write("x\n");
        process.waitForBytesWritten();
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(120000));
        // CrashExit means that a signal ended the tool. Had it noticed an error and reported it,
        // the exit would count as normal and the test would not show what it is meant to.
        QVERIFY2(process.exitStatus() == QProcess::CrashExit,
                 qPrintable(QString::fromUtf8(process.readAllStandardError())));
        // It was writing the new book when it ended: the file is there, in
        // the tool's own folder, at the limit.
        bool writing = false;
        QStringList files;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            files << QStringLiteral("%1 (%2)").arg(info.filePath()).arg(info.size());
            // The size is compared with 900000 rather than 1000000 because the last write that
            // still fits need not end exactly at the limit.
            if (info.filePath().contains(QStringLiteral("donusum")) && info.size() >= 900000)
                writing = true;
        }
        QVERIFY2(writing, qPrintable(files.join(u' ')));

        QVERIFY(!QFileInfo::exists(book));
        QCOMPARE(QCryptographicHash::hash(fileBytes(jet), QCryptographicHash::Sha256), before);
        // Runs without the limit in the same folder, so what the killed run left behind must not
        // get in the way.
        const ToolRun again = runTool({jet, book}, "x\n");
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(readBook(book, QStringLiteral("x")).size(), rows.size());
    }

    // The swap in place with its file operations failing as they do on FAT,
    // network shares and full disks. Whatever fails, the book's name holds
    // the old file or the complete new book at every step, the backup is
    // the old file whenever the new book took its place, and the message
    // says that the old file is as it was.
    void inPlaceSwapFailures_data() {
        // The errors are given as errno values, which the hook in the test sets as a failing
        // system call would.
        QTest::addColumn<int>("linkError");   // errno of every link, 0: works
        QTest::addColumn<bool>("fullDisk");   // the backup copy hits a size limit
        QTest::addColumn<int>("renameError"); // errno of the rename, 0: works
        QTest::addColumn<QString>("message"); // "" when the conversion succeeds
        // The whole message is compared, not just a part, so the system's text for the error has
        // to appear in it too.
        const QString moved = QStringLiteral(
            "Yeni kitap Data.mdb adına taşınamadı: %1. Eski dosya olduğu gibi duruyor.");
        // Here and in the next row the link fails in two ways a file system may answer when it has
        // no hard links. Both must lead to a copy instead of an error.
        QTest::newRow("no hard links") << EPERM << false << 0 << QString();
        QTest::newRow("hard links not supported") << int(ENOTSUP) << false << 0 << QString();
        QTest::newRow("linked, rename fails")
            << 0 << false << EXDEV << moved.arg(QString::fromLocal8Bit(std::strerror(EXDEV)));
        // The backup is already a complete copy when the rename fails, so it has to be removed
        // again.
        QTest::newRow("no hard links, rename fails")
            << EPERM << false << EIO << moved.arg(QString::fromLocal8Bit(std::strerror(EIO)));
        // EFBIG is what a write past the file size limit returns when SIGXFSZ does not end the
        // process.
        QTest::newRow("no hard links, backup copy fails")
            << EPERM << true << 0
            << QStringLiteral("Eski dosya Data.jet-yedek.mdb adıyla saklanamadı: %1. Eski dosya "
                              "olduğu gibi duruyor.")
                   .arg(QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    // Puts a hook in place of the link, copy and rename of the swap, which notes each step and
    // either fails it or passes it on to the real operation. Afterwards the steps, the message and
    // the folder are compared with what the row calls for.
    void inPlaceSwapFailures() {
        QFETCH(int, linkError);
        QFETCH(bool, fullDisk);
        QFETCH(int, renameError);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString jet = dir.filePath(QStringLiteral("Data.mdb"));
        const OldBook old = sampleBook();
        JetOptions options;
        options.password = QStringLiteral("Sayfa;Kilit");
        testsupport::writeJetFile(jet, options, old.rows);
        ::chmod(QFile::encodeName(jet).constData(), 0640);
        const QByteArray before = fileBytes(jet);

        // Order matters here: on success the list must be exactly link, copy, rename.
        QStringList steps;
        // Holds the number of each step, counted from 0, at whose start the book's name did not
        // hold the old bytes. It must stay empty.
        QStringList notTheOldBook;
        import::setSwapOperationForTests([&](import::SwapStepForTests step, const char* from,
                                             const char* to) {
            // Until the rename, the book's name must hold the old file.
            if (fileBytes(jet) != before)
                notTheOldBook << QString::number(steps.size());
        using S = import::SwapStepForTests;
        steps << (step == S::Link   ? QStringLiteral("link")
                  : step == S::Copy ? QStringLiteral("copy")
                                    : QStringLiteral("rename"));
        // Setting errno and returning -1 is how a failed system call looks to its caller; the real
        // link is not tried.
        if (step == S::Link && linkError != 0) {
            errno = linkError;
            return -1;
        }
        if (step == S::Rename && renameError != 0) {
            errno = renameError;
            return -1;
        }
        // The limit object lives until the block is left, so it is in force for the whole copy.
        // Half the old size lets the copy begin and then fail, leaving a partial file to clean up.
        if (step == S::Copy && fullDisk) {
            // A real copy that runs out of room half way.
            testsupport::FileSizeLimit limit(rlim_t(before.size() / 2));
            return import::realSwapOperationForTests(step, from, to);
        }
        return import::realSwapOperationForTests(step, from, to);
    });
    import::ImportSummary summary;
    // errorOf catches the failure, so the line that takes out the hook is reached in the failing
    // rows too. It has to be: the hook refers to local variables of this test.
    const QString error =
        errorOf([&] { summary = import::convertJetBookInPlace(jet, options.password); });
    import::setSwapOperationForTests({});

    QCOMPARE(notTheOldBook, QStringList());
    QCOMPARE(error, message);
    // Folders are listed as well, unlike in folderEntries, so a working folder left behind would
    // show.
    const QStringList allEntries =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    if (message.isEmpty()) {
        // The rows that succeed are those where the link fails, so the copy always stands between
        // link and rename.
        QCOMPARE(steps, (QStringList{QStringLiteral("link"), QStringLiteral("copy"),
                                     QStringLiteral("rename")}));
        QCOMPARE(allEntries,
                 (QStringList{QStringLiteral("Data.jet-yedek.mdb"), QStringLiteral("Data.mdb")}));
        QCOMPARE(summary.backupFile, dir.filePath(QStringLiteral("Data.jet-yedek.mdb")));
        QCOMPARE(fileBytes(summary.backupFile), before);
        // A hard link would share the mode of the old file, but a copy is a new file, so the 0640
        // has to be carried over.
        QCOMPARE(modeOf(summary.backupFile), 0640);
        QCOMPARE(modeOf(jet), 0640);
        compareBooks(readBook(jet, options.password), old.pages);
    } else {
        // Nothing changed: no backup, no half copy, no new book left.
        QCOMPARE(allEntries, QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(jet), before);
        // The name still holds a Jet 4 file, so the conversion can be tried again.
        QCOMPARE(import::jetKind(jet), import::JetKind::Jet4);
    }
}
}
;

// Makes a main function without a GUI application, so no display is needed. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestJetImport)
#include "test_jetimport.moc"
