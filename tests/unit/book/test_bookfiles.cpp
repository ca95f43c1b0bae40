// The book files the program makes and checks for "Yeni Kitap" and the
// password question: whether a password opens a book, and the empty book.

#include "data/booklayout.h"
#include "data/booktable.h"
#include "platform/error.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

class TestBookFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The right password opens; another one, or none, is refused without an
    // error; a file that cannot be a book raises its reason whatever the
    // password.
    void passwordCheck_data() {
        QTest::addColumn<QString>("file"); // "book", "missing", "empty", "text"
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("result"); // "opens", "refused" or the error's start
        QTest::newRow("right") << "book"
                               << "Doğru;Şifre"
                               << "opens";
        QTest::newRow("wrong") << "book"
                               << "doğru;şifre"
                               << "refused";
        QTest::newRow("none") << "book"
                              << ""
                              << "refused";
        QTest::newRow("missing") << "missing"
                                 << "Doğru;Şifre"
                                 << "Kitap dosyası bulunamadı";
        QTest::newRow("empty file") << "empty"
                                    << "Doğru;Şifre"
                                    << "kitap dosyası değil";
        QTest::newRow("text file") << "text"
                                   << "Doğru;Şifre"
                                   << "bir kitap dosyası değil";
    }
    void passwordCheck() {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const QString name = dir.filePath(file + ".mdb");
        if (file == "book")
            testsupport::makeBook(name, "Doğru;Şifre",
                                  {{"Konu", "Sayfa", testsupport::rtfPage("bir")}});
        else if (file == "empty")
            testsupport::writeFile(name, QByteArray());
        else if (file == "text")
            testsupport::writeFile(name, "bu bir kitap değil");
        QString got;
        try {
            got = data::passwordOpensBook(name, password) ? "opens" : "refused";
        } catch (const platform::Error& error) {
            got = error.text();
        }
        QVERIFY2(got.contains(result), qPrintable(got));
    }

    // The new book: empty, in the current layout, opened by its password
    // only; a file of that name is replaced.
    void emptyBook() {
        QTemporaryDir dir;
        const QString name = dir.filePath("Yeni.mdb");
        testsupport::writeFile(name, "eski içerik");
        data::createEmptyBook(name, "Yeni;Şifre");
        QVERIFY(data::passwordOpensBook(name, "Yeni;Şifre"));
        QVERIFY(!data::passwordOpensBook(name, "Başka"));
        data::BookTable table;
        table.setFileName(name);
        table.setPassword("Yeni;Şifre");
        table.open();
        QCOMPARE(table.recordCount(), 0);
        QCOMPARE(table.layoutVersion(), data::layout::currentVersion);
        QVERIFY(table.hasNamesIndex());
        QVERIFY(table.canModify());
    }

    // A new book that cannot be written (the disk is full) leaves the file
    // the user agreed to replace as it was, and nothing else in the folder.
    void aFailedNewBookLeavesTheOldFile() {
        QTemporaryDir dir;
        const QString name = dir.filePath("Yeni.mdb");
        testsupport::writeFile(name, "eski içerik");
        {
            testsupport::FileSizeLimit limit(512);
            QVERIFY_THROWS_EXCEPTION(platform::Error, data::createEmptyBook(name, "Yeni;Şifre"));
        }
        QFile old(name);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("eski içerik"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Yeni.mdb"});
    }
};

QTEST_MAIN(TestBookFiles)
#include "test_bookfiles.moc"
