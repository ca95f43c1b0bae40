// The book table over an encrypted file: opening and its errors, moving,
// the record life cycle with its events, optimistic locking, durability.

#include "data/bookkey.h"
#include "data/booktable.h"
#include "data/datasource.h"
#include "data/pagecipher.h"
#include "data/readahead.h"
#include "data/sqlite.h"
#include "platform/error.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <sqlcipher/sqlite3.h>

#include <csignal>
#include <limits>

using testsupport::Page;
using testsupport::Workspace;

namespace {

const QString password = QStringLiteral("Sayfa;Kilit");

QList<Page> threePages() {
    return {{"Giriş", "Başlarken", testsupport::rtfPage("bir")},
            {"Giriş", "Kurulum", testsupport::rtfPage("iki")},
            {"Biçim", "Kalın", testsupport::rtfPage("üç")}};
}

// Records the order of the table's events as short names.
class EventLog : public QObject {
public:
    explicit EventLog(data::BookTable* table) {
        connect(table, &data::BookTable::afterInsert, this, [this] { names << "afterInsert"; });
        connect(table, &data::BookTable::beforeEdit, this, [this] { names << "beforeEdit"; });
        connect(table, &data::BookTable::afterPost, this, [this] { names << "afterPost"; });
        connect(table, &data::BookTable::beforeDelete, this, [this] { names << "beforeDelete"; });
        connect(table, &data::BookTable::afterDelete, this, [this] { names << "afterDelete"; });
        connect(table, &data::BookTable::afterScroll, this, [this] { names << "afterScroll"; });
    }
    QStringList names;
};

void openBook(data::BookTable& table, const Workspace& ws) {
    table.setFileName(ws.bookPath());
    table.setPassword(password);
    table.open();
}

// Every record as the walk over the names gives it: bookmark, topic (with
// "(null)" for a null one) and subtopic.
QStringList walkedNames(data::BookTable& table) {
    QStringList names;
    table.walkNames([&](const QString& konu, const QString& altkonu, data::Bookmark bookmark) {
        names << QStringLiteral("%1|%2|%3")
                     .arg(bookmark)
                     .arg(konu.isNull() ? QStringLiteral("(null)") : konu, altkonu);
    });
    return names;
}

// Runs SQL statements on the book through a connection of its own.
void execOnBook(const Workspace& ws, const QStringList& statements) {
    data::SqliteDb db;
    QCOMPARE(db.open(ws.bookPath()), 0);
    db.key(password.toUtf8());
    for (const QString& sql : statements)
        db.exec(sql.toUtf8().constData());
}

QString openError(data::BookTable& table) {
    try {
        table.open();
    } catch (const platform::Error& error) {
        return error.text();
    }
    return QString();
}

} // namespace

class TestBookTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Run a second time with SK_TEST_ENGINE_CIPHER set: the table then works
    // over the engine's own page cipher, the fallback on any engine version
    // ours was not written for.
    void initTestCase() {
        if (qEnvironmentVariableIsSet("SK_TEST_ENGINE_CIPHER"))
            QVERIFY(data::usePageCipher(false));
    }

    // A key for a file of the book's own: HMAC-SHA256 of the book key's
    // raw-key text under the purpose label (figure from Python's hmac), one
    // key per purpose, none without a book key.
    void derivedKeys() {
        const data::BookKey book = data::BookKey::forSalt(QByteArray(16, '\x01'), "parola");
        const data::BookKey index = book.derived("arama");
        QCOMPARE(QByteArray(index.text(), index.size()),
                 QByteArray("x'5842361A09394A218ED7A044D33329EA1C41706E44B4D30008BDBE16E3414F8F'"));
        const data::BookKey drafts = book.derived("taslak");
        QVERIFY(QByteArray(drafts.text(), drafts.size()) != QByteArray(index.text(), index.size()));
        QVERIFY(QByteArray(book.text(), book.size()) != QByteArray(index.text(), index.size()));
        QVERIFY(data::BookKey().derived("arama").isEmpty());
    }

    void openFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << "missing"
                                      << "bulunamadı";
        QTest::newRow("wrong password") << "wrong"
                                        << "şifresi yanlış";
        QTest::newRow("no password") << "none"
                                     << "şifresi yanlış";
        QTest::newRow("text file") << "text"
                                   << "bir kitap dosyası değil";
        QTest::newRow("empty file") << "empty"
                                    << "bir kitap dosyası değil";
        QTest::newRow("no Sarmalkent table") << "notable"
                                             << "\"Sarmalkent\" tablosu yok";
    }
    void openFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        Workspace ws(password);
        data::BookTable table;
        table.setFileName(ws.bookPath());
        table.setPassword(password);
        if (kind == "wrong" || kind == "none") {
            ws.makeBook(threePages());
            table.setPassword(kind == "wrong" ? QStringLiteral("Sayfa;kilit") : QString());
        } else if (kind == "text" || kind == "empty") {
            QFile file(ws.bookPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == "text")
                file.write("Bu bir kitap değil, sadece bir metin dosyası.\n");
        } else if (kind == "notable") {
            testsupport::makeBook(ws.bookPath(), password, {});
            data::SqliteDb db;
            QCOMPARE(db.open(ws.bookPath()), 0);
            db.key(password.toUtf8());
            db.exec("DROP TABLE Sarmalkent");
            db.exec("CREATE TABLE Baska (x)");
        }
        const QString message = openError(table);
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Data.mdb")), qPrintable(message));
        QVERIFY(!table.active());
        if (kind == "missing")
            QVERIFY(!QFile::exists(ws.bookPath())); // never created empty
    }

    // A book opened early (before any table exists) is taken over by the
    // table that asks for the same file and password; any other table opens
    // its own book, and an early opening's failure reads as the table's own.
    void openedEarly_data() {
        QTest::addColumn<QString>("earlyPassword");
        QTest::addColumn<QString>("tablePassword");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same book") << password << password << "3";
        QTest::newRow("early with another password") << "yanlış" << password << "3";
        QTest::newRow("both with a wrong password") << "yanlış"
                                                    << "yanlış"
                                                    << "şifresi yanlış";
    }
    void openedEarly() {
        QFETCH(QString, earlyPassword);
        QFETCH(QString, tablePassword);
        QFETCH(QString, expected);
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable::openEarly(ws.bookPath(), earlyPassword);
        data::BookTable table;
        table.setFileName(ws.bookPath());
        table.setPassword(tablePassword);
        table.openInBackground();
        const QString error = openError(table);
        data::BookTable::dropEarly();
        if (expected == "3") {
            QCOMPARE(error, QString());
            QCOMPARE(table.recordCount(), 3);
            table.first();
            QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Başlarken"));
        } else {
            QVERIFY2(error.contains(expected), qPrintable(error));
        }
    }

    void passwordWithQuotesAndSemicolon() {
        const QString odd = QStringLiteral("a;b'c\"d=e;");
        Workspace ws(odd);
        ws.makeBook(threePages());
        data::BookTable table;
        table.setFileName(ws.bookPath());
        table.setPassword(odd);
        QCOMPARE(openError(table), QString());
        QCOMPARE(table.recordCount(), 3);
    }

    void movingAndCounting() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        EventLog log(&table);
        openBook(table, ws);
        QCOMPARE(log.names, QStringList{"afterScroll"});
        QCOMPARE(table.recNo(), 1);
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Başlarken"));
        const data::Bookmark first = table.bookmark();
        table.next();
        table.next();
        QCOMPARE(table.recNo(), 3);
        QVERIFY(!table.eof());
        table.next();
        QVERIFY(table.eof());
        QCOMPARE(table.recNo(), 3);
        table.gotoBookmark(first);
        QCOMPARE(table.recNo(), 1);
        QVERIFY(table.fieldValue("Aciklama").toByteArray().contains("bir"));
        QCOMPARE(log.names.count("afterScroll"), 4);
    }

    void emptyBookOpensQuietly() {
        Workspace ws(password);
        ws.makeBook({});
        data::BookTable table;
        EventLog log(&table);
        openBook(table, ws);
        QVERIFY(log.names.isEmpty());
        QCOMPARE(table.recNo(), -1);
        QCOMPARE(table.recordCount(), 0);
        // Editing an empty book starts its first page.
        table.edit();
        QCOMPARE(table.state(), data::TableState::Insert);
        QCOMPARE(log.names, (QStringList{"afterInsert", "afterScroll"}));
    }

    void insertAndPostAppendsAtTheEnd() {
        Workspace ws(password);
        ws.makeBook(threePages());
        {
            data::BookTable table;
            EventLog log(&table);
            openBook(table, ws);
            log.names.clear();
            table.insert();
            QCOMPARE(table.recNo(), -1);
            QCOMPARE(table.recordCount(), 3);
            table.setFieldValue("Konu", QStringLiteral("Yeni"));
            table.setFieldValue("Altkonu", QStringLiteral("Sayfa"));
            table.setFieldValue("Aciklama", testsupport::rtfPage("dört"));
            table.post();
            QCOMPARE(log.names, (QStringList{"afterInsert", "afterScroll", "afterPost"}));
            QCOMPARE(table.recNo(), 4);
            QCOMPARE(table.recordCount(), 4);
            QCOMPARE(table.state(), data::TableState::Browse);
        }
        data::BookTable again;
        openBook(again, ws);
        QCOMPARE(again.recordCount(), 4);
        again.next();
        again.next();
        again.next();
        QCOMPARE(again.fieldText("Konu"), QStringLiteral("Yeni"));
        QVERIFY(again.fieldValue("Aciklama").toByteArray().contains("d\\u246?rt"));
    }

    void cancelInsertReturnsToTheRecordBefore() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        openBook(table, ws);
        table.next();
        EventLog log(&table);
        table.insert();
        table.setFieldValue("Konu", QStringLiteral("x"));
        table.cancel();
        QCOMPARE(table.recNo(), 2);
        QCOMPARE(table.recordCount(), 3);
        QCOMPARE(log.names, (QStringList{"afterInsert", "afterScroll", "afterScroll"}));
    }

    void movingWhileEditingPostsOrCancels() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        openBook(table, ws);
        EventLog log(&table);

        table.edit(); // unmodified: cancelled by the move
        table.next();
        QCOMPARE(log.names, (QStringList{"beforeEdit", "afterScroll"}));

        log.names.clear();
        table.edit();
        table.setFieldValue("Altkonu", QStringLiteral("Yükleme"));
        table.first(); // modified: posted by the move
        QCOMPARE(log.names, (QStringList{"beforeEdit", "afterPost", "afterScroll"}));
        table.next();
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Yükleme"));
    }

    void removeRunsItsEvents() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        openBook(table, ws);
        table.next();
        EventLog log(&table);
        table.remove();
        QCOMPARE(log.names, (QStringList{"beforeDelete", "afterDelete", "afterScroll"}));
        QCOMPARE(table.recordCount(), 2);
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Kalın"));

        // Deleting while inserting only drops the new record.
        log.names.clear();
        table.insert();
        table.remove();
        QCOMPARE(table.recordCount(), 2);
        QVERIFY(!log.names.contains("beforeDelete"));

        table.remove();
        table.remove();
        QCOMPARE(table.recordCount(), 0);
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.remove());
    }

    // A typed name longer than the limit is refused when stored and the
    // record stays pending; a longer name the book already holds is kept,
    // also as the topic of a new subtopic.
    void longNamesAreRefusedUnlessAlreadyStored() {
        const QString longTopic(300, QLatin1Char('k'));
        Workspace ws(password);
        ws.makeBook({{longTopic, "Eski", testsupport::rtfPage("bir")}});
        data::BookTable table;
        openBook(table, ws);

        table.edit();
        table.setFieldValue("Aciklama", testsupport::rtfPage("yeni"));
        table.post();
        QCOMPARE(table.fieldText("Konu"), longTopic);

        table.insert();
        table.setFieldValue("Konu", longTopic);
        table.setFieldValue("Altkonu", QStringLiteral("Ek"));
        table.post();
        QCOMPARE(table.recordCount(), 2);

        for (const auto& [konu, altkonu] :
             {std::pair{QString(256, QLatin1Char('y')), QStringLiteral("Ek2")},
              std::pair{QStringLiteral("Kısa"), QString(256, QLatin1Char('z'))}}) {
            table.insert();
            table.setFieldValue("Konu", konu);
            table.setFieldValue("Altkonu", altkonu);
            QVERIFY_THROWS_EXCEPTION(platform::Error, table.post());
            QCOMPARE(table.state(), data::TableState::Insert);
            table.cancel();
        }
        table.insert();
        table.setFieldValue("Konu", QString(255, QLatin1Char('y')));
        table.setFieldValue("Altkonu", QString(255, QLatin1Char('z')));
        table.post();
        QCOMPARE(table.recordCount(), 3);
    }

    // The check that comes before the delete question: nothing to delete is
    // reported without changing anything.
    void checkCanRemoveReportsFirst() {
        Workspace ws(password);
        data::BookTable closed;
        QVERIFY_THROWS_EXCEPTION(platform::Error, closed.checkCanRemove());
        ws.makeBook({});
        data::BookTable empty;
        openBook(empty, ws);
        QVERIFY_THROWS_EXCEPTION(platform::Error, empty.checkCanRemove());
    }

    void changesByAnotherProgramAreNotOverwritten() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        openBook(table, ws);
        QVERIFY(!table.fieldValue("Aciklama").toByteArray().isEmpty()); // read the page

        data::SqliteDb other;
        QCOMPARE(other.open(ws.bookPath()), 0);
        other.key(password.toUtf8());
        other.exec("UPDATE Sarmalkent SET Aciklama = 'başkası' WHERE rowid = 1");

        table.edit();
        table.setFieldValue("Aciklama", QByteArray("benim"));
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.post());
        QCOMPARE(table.state(), data::TableState::Edit);
        {
            data::SqliteStatement check(other, "SELECT Aciklama FROM Sarmalkent WHERE rowid = 1");
            QVERIFY(check.step());
            QCOMPARE(check.columnText(0), QStringLiteral("başkası"));
        }
        table.cancel();

        // A row removed by another program cannot be deleted or stored.
        table.next();
        QVERIFY(!table.fieldValue("Aciklama").isNull());
        other.exec("DELETE FROM Sarmalkent WHERE rowid = 2");
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.remove());
        QCOMPARE(table.recordCount(), 3);
    }

    // A topic is renamed on every page of it at once; the current record
    // stays, and its next post is checked against the new topic.
    void renamingATopic() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        openBook(table, ws);
        table.next(); // Giriş/Kurulum
        table.edit();
        table.setFieldValue("Aciklama", QByteArray("bekleyen"));
        EventLog log(&table);
        table.renameTopic("Giriş", "Başlangıç");
        // The pending page was stored first, as a move stores it.
        QCOMPARE(log.names, QStringList{"afterPost"});
        QCOMPARE(table.state(), data::TableState::Browse);
        QCOMPARE(table.recNo(), 2);
        QCOMPARE(table.fieldText("Konu"), QStringLiteral("Başlangıç"));
        QCOMPARE(table.find("Başlangıç", "Başlarken"), data::Bookmark(1));
        QCOMPARE(table.find("Giriş", "Başlarken"), data::Bookmark(0));
        table.edit();
        table.setFieldValue("Aciklama", QByteArray("sonra"));
        table.post();

        data::BookTable fresh;
        openBook(fresh, ws);
        QCOMPARE(walkedNames(fresh),
                 (QStringList{"1|Başlangıç|Başlarken", "2|Başlangıç|Kurulum", "3|Biçim|Kalın"}));
        fresh.gotoBookmark(2);
        QCOMPARE(fresh.fieldValue("Aciklama").toByteArray(), QByteArray("sonra"));
    }

    // A page of the topic changed by another program since it was read
    // stops the whole rename: no page is renamed.
    void renamingATopicChangedElsewhereChangesNothing_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("subtopic renamed")
            << "UPDATE Sarmalkent SET Altkonu = 'Kuruluş' WHERE rowid = 2";
        QTest::newRow("page removed") << "DELETE FROM Sarmalkent WHERE rowid = 2";
    }
    void renamingATopicChangedElsewhereChangesNothing() {
        QFETCH(QString, change);
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        openBook(table, ws);
        execOnBook(ws, {change});
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.renameTopic("Giriş", "Başlangıç"));
        QCOMPARE(table.fieldText("Konu"), QStringLiteral("Giriş"));
        QCOMPARE(table.find("Başlangıç", "Başlarken"), data::Bookmark(0));
        data::BookTable fresh;
        openBook(fresh, ws);
        QVERIFY(!walkedNames(fresh).join(' ').contains("Başlangıç"));
    }

    // A page whose piece in the file was damaged outside the program is
    // reported, every time it is read, and shows nothing of itself; it cannot
    // be edited, so nothing made of it is ever stored. The engine hands such a
    // row back with the damaged piece as zeros (and, for a page of zeros,
    // without any error). The other pages read as before.
    void damagedPageIsReportedAndNeverEdited_data() {
        QTest::addColumn<int>("damage");
        QTest::newRow("a byte changed") << int(testsupport::Damage::ChangedByte);
        QTest::newRow("the file cut inside it") << int(testsupport::Damage::CutShort);
        QTest::newRow("a page of zeros") << int(testsupport::Damage::Zeroed);
    }
    void damagedPageIsReportedAndNeverEdited() {
        QFETCH(int, damage);
        Workspace ws(password);
        ws.makeBook(threePages());
        const data::Bookmark big = testsupport::appendPage(ws.bookPath(), password,
                                                           {"Ek", "Büyük", testsupport::bigPage()});
        // The end of the big page is in the file's last page.
        const QList<QByteArray> pages = testsupport::decipheredPages(ws.bookPath(), password);
        QVERIFY(!pages.isEmpty() && pages.last().contains(testsupport::bigPageTail()));
        testsupport::damageLastPage(ws.bookPath(), testsupport::Damage(damage));

        data::BookTable table;
        openBook(table, ws);
        QCOMPARE(table.recordCount(), 4);
        table.gotoBookmark(big);
        for (int read = 0; read < 2; ++read) {
            QString error;
            try {
                table.fieldValue("Aciklama");
            } catch (const platform::Error& e) {
                error = e.text();
            }
            QVERIFY2(error.contains("Kitap dosyası bozuk") && error.contains("Ek / Büyük"),
                     qPrintable(error));
        }
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.edit());
        QCOMPARE(table.state(), data::TableState::Browse);

        table.first();
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), testsupport::rtfPage("bir"));
        table.edit();
        table.setFieldValue("Aciklama", testsupport::rtfPage("bir bir"));
        table.post();
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), testsupport::rtfPage("bir bir"));
    }

    // Zero bytes in a page are a sign of damage only outside the raw data of
    // \bin, where a picture's bytes may hold any value.
    void zerosInsideRawDataAreNoDamage() {
        Workspace ws(password);
        ws.makeBook(threePages());
        const QByteArray raw("{\\rtf1{\\pict\\bin6 \0\0\0\0\0\0}\\par}", 30);
        QVERIFY(raw.endsWith("\\par}"));
        const data::Bookmark row =
            testsupport::appendPage(ws.bookPath(), password, {"Ek", "Resim", raw});
        data::BookTable table;
        openBook(table, ws);
        table.gotoBookmark(row);
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), raw);
    }

    // A post that meets a damaged piece of the file says so, and stores
    // nothing. Here the page was read whole before the damage; another
    // program's write since then has the post compare the stored page with
    // the one read, and the comparison meets the damaged piece.
    void postMeetingDamageReportsIt() {
        // The engine's own cipher does not say which check failed during a
        // write: the post is refused all the same (as a change by another
        // program), and nothing is written.
        if (qEnvironmentVariableIsSet("SK_TEST_ENGINE_CIPHER"))
            QSKIP("only our page cipher tells a damaged page during a write");
        Workspace ws(password);
        ws.makeBook(threePages());
        const data::Bookmark big = testsupport::appendPage(ws.bookPath(), password,
                                                           {"Ek", "Büyük", testsupport::bigPage()});
        data::BookTable table;
        openBook(table, ws);
        table.gotoBookmark(big);
        QVERIFY(table.fieldValue("Aciklama").toByteArray().endsWith("\\par\n}"));
        execOnBook(ws, {"UPDATE Sarmalkent SET Konu = 'Giriş' WHERE rowid = 1"});
        testsupport::damageLastPage(ws.bookPath(), testsupport::Damage::ChangedByte);

        table.edit();
        table.setFieldValue("Aciklama", testsupport::rtfPage("yeni"));
        QString error;
        try {
            table.post();
        } catch (const platform::Error& e) {
            error = e.text();
        }
        QVERIFY2(error.startsWith("Kitap dosyası bozuk"), qPrintable(error));
        QCOMPARE(table.state(), data::TableState::Edit);
        table.cancel();
        table.first();
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), testsupport::rtfPage("bir"));
    }

    // The engine's errors read in Turkish, with its own text in brackets.
    void engineErrorsReadInTurkish() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::SqliteDb db;
        QCOMPARE(db.open(ws.bookPath()), 0);
        db.key(password.toUtf8());
        const auto failure = [&](const char* sql) {
            try {
                db.exec(sql);
            } catch (const platform::Error& e) {
                return e.text();
            }
            return QString();
        };
        QCOMPARE(failure("SELECT * FROM Yok"),
                 QStringLiteral("Kitap dosyasında bir işlem yapılamadı (no such table: Yok)."));
        QCOMPARE(failure("SELECT abs(-9223372036854775807 - 1)"),
                 QStringLiteral("Kitap dosyasında bir işlem yapılamadı (integer overflow)."));
    }

    // What a post replaces and what a delete removes, names and text, is
    // gone from the file: nowhere in its pages, deciphered with the key,
    // neither in the pages freed nor in the free space of the pages kept.
    void replacedAndRemovedTextIsWiped_data() {
        QTest::addColumn<bool>("remove");
        QTest::newRow("post") << false;
        QTest::newRow("delete") << true;
    }
    void replacedAndRemovedTextIsWiped() {
        QFETCH(bool, remove);
        Workspace ws(password);
        const QByteArray oldText = testsupport::rtfPage(QString("ESKIMETIN ").repeated(200));
        ws.makeBook({{"Giriş", "EskiAltKonu", oldText},
                     {"Giriş", "Kalan", testsupport::rtfPage("KALANMETIN")}});
        {
            data::BookTable table;
            openBook(table, ws);
            QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("EskiAltKonu"));
            if (remove) {
                table.remove();
            } else {
                table.edit();
                table.setFieldValue("Altkonu", QStringLiteral("YeniAltKonu"));
                table.setFieldValue("Aciklama", testsupport::rtfPage("YENIMETIN"));
                table.post();
            }
        }
        const QByteArray file = testsupport::decipheredPages(ws.bookPath(), password).join();
        QVERIFY(file.contains("KALANMETIN"));
        QCOMPARE(file.contains("YENIMETIN"), !remove);
        QVERIFY(!file.contains("EskiAltKonu"));
        QVERIFY(!file.contains("ESKIMETIN"));
    }

    // Books converted by other tools may keep pages (and names) as TEXT in the
    // Windows code page, which is not valid UTF-8. Such a row is still the
    // row that was read: it can be stored and deleted, its bytes reach the
    // editor unchanged, and a real change by another program is still caught.
    void textInAnotherEncodingIsComparedAsStored() {
        Workspace ws(password);
        ws.makeBook(threePages());
        // "Kaşık €" in Windows-1254: ş is 0xFE, € is 0x80.
        const QByteArray page = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 "
                                "Ka\xFE\xFDk \x80\\par\n}";
        const QByteArray name = "Giri\xFE";
        data::SqliteDb other;
        QCOMPARE(other.open(ws.bookPath()), 0);
        other.key(password.toUtf8());
        {
            data::SqliteStatement set(other, "UPDATE Sarmalkent SET Aciklama = CAST(? AS TEXT)");
            set.bind(1, page);
            set.step();
            data::SqliteStatement konu(
                other, "UPDATE Sarmalkent SET Konu = CAST(? AS TEXT) WHERE rowid = 2");
            konu.bind(1, name);
            konu.step();
        }
        const auto stored = [&](qint64 rowid, const char* column) {
            data::SqliteStatement row(
                other, QByteArray("SELECT typeof(") + column + "), CAST(" + column +
                           " AS BLOB) FROM Sarmalkent WHERE rowid = " + QByteArray::number(rowid));
            return row.step() ? row.columnText(0).toLatin1() + ':' +
                                    row.columnValue(1).toByteArray().toHex()
                              : QByteArray();
        };
        const QByteArray textPage = "text:" + page.toHex();
        QCOMPARE(stored(1, "Aciklama"), textPage);

        data::BookTable table;
        openBook(table, ws);
        // The page reaches the editor as its bytes.
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), page);

        // Edited and stored.
        table.edit();
        table.setFieldValue("Aciklama", testsupport::rtfPage("yeni"));
        table.post();
        QCOMPARE(stored(1, "Aciklama"), "blob:" + testsupport::rtfPage("yeni").toHex());

        // A rename leaves the page's bytes and storage class alone, and a name
        // left as it was keeps its own bytes.
        table.next();
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), page);
        table.edit();
        table.setFieldValue("Altkonu", QStringLiteral("Yeni ad"));
        table.post();
        QCOMPARE(stored(2, "Aciklama"), textPage);
        QCOMPARE(stored(2, "Konu"), "text:" + name.toHex());
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Yeni ad"));

        // Deleted.
        table.remove();
        QCOMPARE(table.recordCount(), 2);
        QCOMPARE(stored(2, "Aciklama"), QByteArray());

        // A real change by another program, also from one TEXT to another,
        // is still refused, and what that program stored stays.
        QCOMPARE(table.bookmark(), data::Bookmark(3));
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), page);
        const auto changeByOther = [&](const QByteArray& bytes) {
            data::SqliteStatement set(
                other, "UPDATE Sarmalkent SET Aciklama = CAST(? AS TEXT) WHERE rowid = 3");
            set.bind(1, bytes);
            set.step();
        };
        const QByteArray theirs = QByteArray(page).replace('\x80', '\xA4');
        changeByOther(theirs);
        table.edit();
        table.setFieldValue("Aciklama", testsupport::rtfPage("benim"));
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.post());
        QCOMPARE(stored(3, "Aciklama"), "text:" + theirs.toHex());
        // Cancelling shows what is stored now; changed once more, it cannot
        // be deleted either.
        table.cancel();
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), theirs);
        changeByOther(page);
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.remove());
        QCOMPARE(stored(3, "Aciklama"), textPage);
        QCOMPARE(table.recordCount(), 2);
    }

    // The text is compared only when another program wrote to the file since
    // the page was read; the table's own posts do not hide such a write.
    void otherProgramsAreSeenAfterOwnPosts() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        openBook(table, ws);
        data::SqliteDb other;
        QCOMPARE(other.open(ws.bookPath()), 0);
        other.key(password.toUtf8());
        const auto post = [&](const QByteArray& text) {
            table.edit();
            table.setFieldValue("Aciklama", text);
            table.post();
        };
        post("bir");
        post("iki");
        // Another row changed elsewhere: this page is as read, the post goes on.
        other.exec("UPDATE Sarmalkent SET Altkonu = 'öteki' WHERE rowid = 2");
        post("üç");
        // This page's text changed elsewhere after the posts: not overwritten.
        other.exec("UPDATE Sarmalkent SET Aciklama = 'başkası' WHERE rowid = 1");
        table.edit();
        table.setFieldValue("Aciklama", QByteArray("benim"));
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.post());
        table.cancel();
        {
            data::SqliteStatement check(other, "SELECT Aciklama FROM Sarmalkent WHERE rowid = 1");
            QVERIFY(check.step());
            QCOMPARE(check.columnText(0), QStringLiteral("başkası"));
        }
        // Read again, the page can be stored.
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), QByteArray("başkası"));
        post("dört");
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), QByteArray("dört"));
        // Coming back to the page shows what another program stored meanwhile.
        table.next();
        table.first();
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), QByteArray("dört"));
        other.exec("UPDATE Sarmalkent SET Aciklama = 'beşinci' WHERE rowid = 1");
        table.next();
        table.first();
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), QByteArray("beşinci"));
    }

    // Connections key a book with the key derived here from the file's
    // salt; the file was keyed by the engine's own derivation from the
    // password. Passwords of HMAC's edge lengths (64 bytes is one block,
    // longer ones are hashed first) and with multi-byte letters.
    void derivedKeyOpensWhatTheEngineKeyed_data() {
        QTest::addColumn<QByteArray>("secret");
        QTest::newRow("short") << QByteArray("k");
        QTest::newRow("Turkish letters") << QStringLiteral("Şifre;İğüÖç").toUtf8();
        QTest::newRow("63 bytes") << QByteArray(63, 'a');
        QTest::newRow("64 bytes") << QByteArray(64, 'b');
        QTest::newRow("65 bytes") << QByteArray(65, 'c');
        QTest::newRow("200 bytes") << QByteArray(200, 'd');
    }
    void derivedKeyOpensWhatTheEngineKeyed() {
        QFETCH(QByteArray, secret);
        Workspace ws(password);
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open_v2(ws.bookPath().toUtf8().constData(), &raw,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_key(raw, secret.constData(), int(secret.size())), SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw, "CREATE TABLE t (x); INSERT INTO t VALUES ('yazı')", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(raw);
        }
        QVERIFY(!data::BookKey::forFile(ws.bookPath(), secret).isEmpty());
        const auto readBack = [&](const std::function<void(data::SqliteDb&)>& key) {
            data::SqliteDb db;
            if (db.open(ws.bookPath()) != SQLITE_OK)
                return QStringLiteral("(not opened)");
            key(db);
            try {
                data::SqliteStatement row(db, "SELECT x FROM t");
                return row.step() ? row.columnText(0) : QStringLiteral("(no row)");
            } catch (const platform::Error&) {
                return QStringLiteral("(error %1)").arg(db.lastErrorCode());
            }
        };
        QCOMPARE(readBack([&](data::SqliteDb& db) { db.key(secret); }), QStringLiteral("yazı"));
        // A second connection takes the first one's key as it is.
        data::SqliteDb first;
        QCOMPARE(first.open(ws.bookPath()), SQLITE_OK);
        first.key(secret);
        QCOMPARE(readBack([&](data::SqliteDb& db) { db.keyLike(first, QByteArray("yanlış")); }),
                 QStringLiteral("yazı"));
        // One byte off is a wrong password, as with the engine's derivation.
        QByteArray wrong = secret;
        wrong[wrong.size() - 1] = char(wrong.back() ^ 1);
        QCOMPARE(readBack([&](data::SqliteDb& db) { db.key(wrong); }),
                 QStringLiteral("(error %1)").arg(SQLITE_NOTADB));
    }

    // A connection reading ahead sees what another connection changed
    // between its reads, and what it wrote itself; its reads give exactly
    // what a connection without read-ahead gives.
    void readAheadServesNothingStale() {
        Workspace ws(password);
        ws.makeBook(threePages());
        execOnBook(ws, {"INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) WITH RECURSIVE n(i) AS "
                        "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) SELECT 'Konu ' || "
                        "(i / 100), 'Sayfa ' || i, zeroblob(i % 700) FROM n"});
        const auto names = [](data::SqliteDb& db) {
            QStringList all;
            data::SqliteStatement rows(db, "SELECT rowid, Konu, Altkonu, length(Aciklama) FROM "
                                           "Sarmalkent ORDER BY rowid");
            while (rows.step())
                all << QStringLiteral("%1|%2|%3|%4")
                           .arg(rows.columnInt64(0))
                           .arg(rows.columnText(1), rows.columnText(2))
                           .arg(rows.columnInt64(3));
            return all;
        };
        data::SqliteDb plain;
        QCOMPARE(plain.open(ws.bookPath()), SQLITE_OK);
        plain.key(password.toUtf8());
        data::SqliteDb reader;
        QCOMPARE(reader.open(ws.bookPath()), SQLITE_OK);
        reader.key(password.toUtf8());
        const data::ReadAhead ahead(reader);
        QCOMPARE(names(reader), names(plain));
        QCOMPARE(names(reader).size(), 3003);

        execOnBook(ws, {"UPDATE Sarmalkent SET Altkonu = 'Değişti' WHERE rowid = 1500",
                        "DELETE FROM Sarmalkent WHERE rowid = 2"});
        QStringList afterOther = names(reader);
        QCOMPARE(afterOther, names(plain));
        QVERIFY(afterOther.contains(QStringLiteral("1500|Konu 14|Değişti|97")));

        reader.exec("UPDATE Sarmalkent SET Altkonu = 'Kendisi' WHERE rowid = 2500");
        QCOMPARE(names(reader), names(plain));
        QVERIFY(names(plain).contains(QStringLiteral("2500|Konu 24|Kendisi|397")));
    }

    // The names are read in batches, made on a second thread; a big book
    // without an index of the names is read by two connections, each taking
    // half of the rowids. Either way the records must come out exactly as
    // the file holds them: all of them, once, in rowid order, with topics
    // shared between pages but still as stored (a null topic stays null).
    // With the names index, the names come in the order of topic and
    // subtopic; the table still walks the pages in rowid order.
    void recordsWalkInRowidOrderWithTheNamesIndex_data() {
        QTest::addColumn<QStringList>("sql");
        QTest::newRow("names against rowids") << QStringList{
            "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) WITH RECURSIVE n(i) AS (SELECT 1 "
            "UNION ALL SELECT i + 1 FROM n WHERE i < 3000) SELECT 'Konu ' || (3000 - i) % 7, "
            "'Sayfa ' || (3000 - i), 'x' FROM n"};
        QTest::newRow("gaps and negative rowids") << QStringList{
            "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) WITH RECURSIVE n(i) AS (SELECT 1 "
            "UNION ALL SELECT i + 1 FROM n WHERE i < 500) SELECT 'Z' || (i % 3), 'S' || i, 'x' "
            "FROM n",
            "DELETE FROM Sarmalkent WHERE rowid % 3 = 0",
            "INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES (-5, 'Z', 'A', 'x')",
            "INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES (-7, 'A', 'Z', 'x')"};
        QTest::newRow("rowids far apart")
            << QStringList{"INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES "
                           "(9223372036854775807, 'A', 'Son', 'x')",
                           "INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES "
                           "(-9223372036854775807, 'Z', 'İlk', 'x')",
                           "INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES (77, "
                           "'M', 'Orta', 'x')"};
    }
    void recordsWalkInRowidOrderWithTheNamesIndex() {
        QFETCH(QStringList, sql);
        Workspace ws(password);
        ws.makeBook(threePages()); // with the names index, as our tools make books
        execOnBook(ws, sql);
        QStringList expected;
        {
            data::SqliteDb db;
            QCOMPARE(db.open(ws.bookPath()), SQLITE_OK);
            db.key(password.toUtf8());
            data::SqliteStatement rows(
                db, "SELECT rowid, Konu, Altkonu FROM Sarmalkent ORDER BY rowid");
            while (rows.step())
                expected << QStringLiteral("%1 %2/%3")
                                .arg(rows.columnInt64(0))
                                .arg(rows.columnText(1), rows.columnText(2));
        }
        data::BookTable table;
        openBook(table, ws);
        QVERIFY(table.hasNamesIndex());
        QStringList walked;
        for (table.first(); !table.eof(); table.next())
            walked << QStringLiteral("%1 %2/%3")
                          .arg(table.bookmark())
                          .arg(table.fieldText("Konu"), table.fieldText("Altkonu"));
        QCOMPARE(walked, expected);
    }

    // The read-ahead window at the file layer itself: inside one lock it
    // serves what it read (another program cannot write then), and after
    // any lock change, own write, truncation or file control the file is
    // read again.
    void readAheadWindowGoesAtEveryChange_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("lock") << 0;
        QTest::newRow("unlock") << 1;
        QTest::newRow("own write elsewhere") << 2;
        QTest::newRow("truncate") << 3;
        QTest::newRow("file control") << 4;
    }
    void readAheadWindowGoesAtEveryChange() {
        QFETCH(int, change);
        Workspace ws;
        const QString path = ws.path(QStringLiteral("pages.bin"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int page = 0; page < 256; ++page)
                file.write(QByteArray(1024, char('a' + page % 26)));
        }
        data::SqliteDb db;
        QCOMPARE(db.open(path), SQLITE_OK);
        const data::ReadAhead ahead(db);
        sqlite3_file* f = nullptr;
        QCOMPARE(sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f),
                 SQLITE_OK);
        const auto read = [f](qint64 offset) {
            QByteArray page(1024, '\0');
            return f->pMethods->xRead(f, page.data(), 1024, offset) == SQLITE_OK ? page
                                                                                 : QByteArray();
        };
        // Two pages one after the other: the second fills a window.
        QCOMPARE(read(0), QByteArray(1024, 'a'));
        QCOMPARE(read(1024), QByteArray(1024, 'b'));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(4096));
            file.write(QByteArray(1024, 'Z'));
        }
        QCOMPARE(read(4096), QByteArray(1024, 'e')); // from the window
        switch (change) {
        case 0:
            QCOMPARE(f->pMethods->xLock(f, SQLITE_LOCK_SHARED), SQLITE_OK);
            break;
        case 1:
            QCOMPARE(f->pMethods->xUnlock(f, SQLITE_LOCK_NONE), SQLITE_OK);
            break;
        case 2: {
            const QByteArray same(1024, 'y');
            QCOMPARE(f->pMethods->xWrite(f, same.constData(), 1024, 200 * 1024), SQLITE_OK);
            break;
        }
        case 3:
            QCOMPARE(f->pMethods->xTruncate(f, 250 * 1024), SQLITE_OK);
            break;
        default: {
            int persist = -1;
            f->pMethods->xFileControl(f, SQLITE_FCNTL_PERSIST_WAL, &persist);
            break;
        }
        }
        QCOMPARE(read(4096), QByteArray(1024, 'Z'));
    }

    // Only a book without the names index is read in two halves: each case
    // drops the index the test book is made with.
    void namesReadInTwoHalvesAsInOne_data() {
        QTest::addColumn<QStringList>("sql");
        const auto newRow = [](const char* name, const QStringList& sql) {
            QTest::newRow(name) << sql + QStringList{"DROP INDEX SarmalkentAdlar"};
        };
        newRow(
            "interleaved topics",
            QStringList{
                "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES ('Giriş', 'Son', 'x')",
                "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES ('Biçim', 'Eğik', 'x')"});
        newRow(
            "gaps and a far rowid",
            QStringList{
                "DELETE FROM Sarmalkent WHERE rowid = 2",
                "INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES (1000000, 'Uzak', "
                "'Sayfa', 'x')",
                "INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES (500, 'Giriş', "
                "'Orta', 'x')"});
        newRow(
            "null and empty topics",
            QStringList{
                "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES ('', 'boş', 'x')",
                "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES (NULL, 'hiç', 'x')",
                "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES ('', 'yine boş', 'x')"});
        // Names are made in batches of a few thousand rows; one topic runs
        // across a batch's end, with a null topic inside it.
        newRow(
            "many pages",
            QStringList{
                "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) WITH RECURSIVE n(i) AS (SELECT 1 "
                "UNION ALL SELECT i + 1 FROM n WHERE i < 10000) SELECT CASE WHEN i % 5000 = 0 THEN "
                "NULL WHEN i < 6000 THEN 'Uzun konu' ELSE 'Konu ' || (i / 100) END, 'Sayfa ' || i, "
                "'x' FROM n"});
        // Topics stored as other kinds than text keep their kind in either half.
        newRow("a blob and a number as topics",
               QStringList{"UPDATE Sarmalkent SET Konu = NULL WHERE rowid = 2",
                           "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES (x'00ff', "
                           "'blob', 'x')",
                           "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES (42, 'sayı', "
                           "'x')"});
        newRow("mixed kinds of topic",
               QStringList{"INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) WITH RECURSIVE n(i) "
                           "AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) SELECT "
                           "CASE i % 4 WHEN 1 THEN 'Giriş' WHEN 0 THEN NULL WHEN 2 THEN x'01' "
                           "ELSE 'Giriş ' || i END, 'Sayfa ' || i, 'x' FROM n"});
        newRow("one page", QStringList{"DELETE FROM Sarmalkent WHERE rowid > 1"});
        newRow("no page", QStringList{"DELETE FROM Sarmalkent"});
    }
    void namesReadInTwoHalvesAsInOne() {
        QFETCH(QStringList, sql);
        Workspace ws(password);
        ws.makeBook(threePages());
        execOnBook(ws, sql);
        const qint64 defaultSplit = data::BookTable::splitReadFrom();
        const auto readWith = [&](qint64 splitFrom) {
            data::BookTable::setSplitReadFrom(splitFrom);
            data::BookTable table;
            openBook(table, ws);
            return walkedNames(table);
        };
        // What the file holds, read row by row in rowid order.
        QStringList stored;
        {
            data::SqliteDb db;
            QCOMPARE(db.open(ws.bookPath()), 0);
            db.key(password.toUtf8());
            data::SqliteStatement rows(
                db, "SELECT rowid, Konu, Altkonu FROM Sarmalkent ORDER BY rowid");
            while (rows.step())
                stored << QStringLiteral("%1|%2|%3")
                              .arg(rows.columnInt64(0))
                              .arg(rows.columnText(1).isNull() ? QStringLiteral("(null)")
                                                               : rows.columnText(1),
                                   rows.columnText(2));
        }
        const QStringList one = readWith(std::numeric_limits<qint64>::max());
        QCOMPARE(one, stored);
        const QStringList two = readWith(0);
        data::BookTable::setSplitReadFrom(defaultSplit);
        QCOMPARE(two, one);
        // The walk gives the same as moving from record to record.
        data::BookTable table;
        openBook(table, ws);
        // Opening leaves the book as it was: the reads above took the split.
        QVERIFY(!table.hasNamesIndex());
        QStringList moved;
        for (table.first(); !table.eof(); table.next())
            moved << QStringLiteral("%1|%2|%3")
                         .arg(table.bookmark())
                         .arg(table.fieldText("Konu").isNull() ? QStringLiteral("(null)")
                                                               : table.fieldText("Konu"),
                              table.fieldText("Altkonu"));
        QCOMPARE(one, moved);
    }

    // Records are found by bookmark also when the engine hands out a rowid
    // below the highest one, as it does once the highest possible rowid is
    // taken.
    void bookmarksAreFoundWhenRowidsComeOutOfOrder() {
        Workspace ws(password);
        ws.makeBook(threePages());
        execOnBook(ws, {"INSERT INTO Sarmalkent (rowid, Konu, Altkonu, Aciklama) VALUES "
                        "(9223372036854775807, 'Son', 'En son', 'x')"});
        data::BookTable table;
        openBook(table, ws);
        table.insert();
        table.setFieldValue("Konu", QStringLiteral("Yeni"));
        table.setFieldValue("Altkonu", QStringLiteral("Sayfa"));
        table.post();
        const data::Bookmark added = table.bookmark();
        QVERIFY(added < 9223372036854775807LL);
        QList<data::Bookmark> bookmarks;
        for (table.first(); !table.eof(); table.next())
            bookmarks << table.bookmark();
        QCOMPARE(bookmarks.size(), 5);
        for (int i = bookmarks.size() - 1; i >= 0; --i) {
            table.gotoBookmark(bookmarks[i]);
            QCOMPARE(table.recNo(), i + 1);
        }
        table.gotoBookmark(added);
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Sayfa"));
    }

    void dataSourceHandsOverBeforeAPost() {
        Workspace ws(password);
        ws.makeBook(threePages());
        data::BookTable table;
        openBook(table, ws);
        data::DataSource source(&table);
        data::DataLink link(QStringLiteral("Altkonu"));
        link.setDataSource(&source);
        QString pending;
        link.onUpdateData = [&] {
            if (!pending.isEmpty())
                link.setFieldValue(pending);
            pending.clear();
        };
        QVERIFY(link.edit());
        pending = QStringLiteral("Elle yazılan");
        table.post();
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Elle yazılan"));

        // Turning the source off hands over first, so nothing typed is lost.
        QVERIFY(link.edit());
        pending = QStringLiteral("Konu seçilmeden önce");
        source.setEnabled(false);
        QVERIFY(table.modified());
        table.post();
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Konu seçilmeden önce"));
    }

    void killedProgramKeepsEveryReturnedPost() {
        Workspace ws(password);
        ws.makeBook(threePages());
        QProcess poster;
        poster.setProgram(QCoreApplication::applicationDirPath() + "/bookposter");
        poster.setArguments({ws.bookPath(), password});
        poster.start();
        QVERIFY(poster.waitForStarted());
        QByteArray out;
        while (out.count('\n') < 40 && poster.state() == QProcess::Running) {
            poster.waitForReadyRead(5000);
            out += poster.readAllStandardOutput();
        }
        ::kill(pid_t(poster.processId()), SIGKILL);
        poster.waitForFinished();
        out += poster.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        int lastReturned = 0;
        for (const QByteArray& line : lines)
            if (!line.isEmpty())
                lastReturned = line.toInt();
        QVERIFY(lastReturned >= 40);

        data::BookTable table;
        openBook(table, ws);
        QSet<int> stored;
        for (table.first(); !table.eof(); table.next())
            stored.insert(table.fieldText("Altkonu").toInt());
        for (int i = 1; i <= lastReturned; ++i)
            QVERIFY2(stored.contains(i), qPrintable(QString::number(i)));
    }
};

SK_TEST_MAIN(TestBookTable)
#include "test_booktable.moc"
