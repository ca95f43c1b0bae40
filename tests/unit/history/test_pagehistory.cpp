// Page history, deleted pages and daily backups over a real encrypted book:
// what a post and a delete keep, restoring them, the budget, wiping, a
// damaged history table, and the backups' rotation and failures.

#include "data/booktable.h"
#include "data/pagehistory.h"
#include "data/sqlite.h"
#include "platform/error.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <sqlcipher/sqlite3.h>

using testsupport::Page;
using testsupport::Workspace;

namespace {

const QString password = QStringLiteral("Geçmiş;Kilit");
constexpr qint64 Day = 24LL * 60 * 60 * 1000;

QList<Page> twoPages() {
    return {{"Giriş", "Başlarken", testsupport::rtfPage("ilk sürüm")},
            {"Biçim", "Kalın", testsupport::rtfPage("kalın yazı")}};
}

void openBook(data::BookTable& table, const Workspace& ws) {
    table.setFileName(ws.bookPath());
    table.setPassword(password);
    table.open();
}

void postText(data::BookTable& table, const QString& text) {
    table.edit();
    table.setFieldValue(QStringLiteral("Aciklama"), testsupport::rtfPage(text));
    table.post();
}

// Whether any page of the file, deciphered, holds the bytes.
bool fileHolds(const QString& fileName, const QByteArray& bytes) {
    for (const QByteArray& page : testsupport::decipheredPages(fileName, password))
        if (page.contains(bytes))
            return true;
    return false;
}

// A clock the test moves by hand.
struct TestClock {
    qint64 now = QDateTime::fromString("2026-03-01T12:00:00Z", Qt::ISODate).toMSecsSinceEpoch();
    TestClock() {
        data::history::setClockForTests([this] { return now; });
    }
    ~TestClock() { data::history::setClockForTests({}); }
};

} // namespace

class TestPageHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every post keeps what it replaced, newest first, with its bytes; a
    // post that changes nothing keeps nothing; restoring the first version
    // is a post of its own, so what it replaced is kept too.
    void postsKeepVersionsAndRestore() {
        Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, twoPages());
        TestClock clock;
        data::BookTable table;
        openBook(table, ws);
        data::history::Recorder recorder(table);
        const qint64 page = table.bookmark();
        for (const QString& text :
             {QStringLiteral("ikinci"), QStringLiteral("üçüncü"), QStringLiteral("dördüncü")}) {
            clock.now += 1000;
            postText(table, text);
        }
        table.edit();
        table.post(); // unchanged
        auto& db = table.connection();
        QList<data::history::Entry> versions = data::history::versions(db, page);
        QCOMPARE(versions.size(), 3);
        const QStringList expected = {"üçüncü", "ikinci", "ilk sürüm"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(data::history::version(db, versions[i].id).aciklama.bytes,
                     testsupport::rtfPage(expected[i]));
            QCOMPARE(versions[i].konu, QStringLiteral("Giriş"));
        }
        QVERIFY(versions[0].when > versions[1].when);
        QVERIFY(versions[2].bytes >= testsupport::rtfPage("ilk sürüm").size());
        // The other page has none.
        table.next();
        QVERIFY(data::history::versions(db, table.bookmark()).isEmpty());
        table.gotoBookmark(page);

        clock.now += 1000;
        recorder.restoreVersion(versions.last().id);
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), testsupport::rtfPage("ilk sürüm"));
        versions = data::history::versions(db, page);
        QCOMPARE(versions.size(), 4);
        QCOMPARE(data::history::version(db, versions[0].id).aciklama.bytes,
                 testsupport::rtfPage("dördüncü"));
        // On disk, for the next opening.
        table.close();
        openBook(table, ws);
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), testsupport::rtfPage("ilk sürüm"));
        QCOMPARE(data::history::versions(table.connection(), page).size(), 4);
    }

    // A deleted page goes to the deleted pages with its history, comes
    // back into its topic as a new record, and deleted for good (one page,
    // or all) it is wiped from the file with its history.
    void deleteRestoreAndPurge() {
        Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, twoPages());
        data::BookTable table;
        openBook(table, ws);
        data::history::Recorder recorder(table);
        postText(table, "eski-metin-izi");
        postText(table, "silinecek-metin-izi");
        table.remove();
        QCOMPARE(table.recordCount(), 1);
        auto& db = table.connection();
        QList<data::history::Entry> deleted = data::history::deletedPages(db);
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted[0].konu, QStringLiteral("Giriş"));
        QCOMPARE(deleted[0].altkonu, QStringLiteral("Başlarken"));

        recorder.restoreDeleted(deleted[0].id);
        QCOMPARE(table.recordCount(), 2);
        QCOMPARE(table.fieldText("Konu"), QStringLiteral("Giriş"));
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Başlarken"));
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(),
                 testsupport::rtfPage("silinecek-metin-izi"));
        QVERIFY(data::history::deletedPages(db).isEmpty());
        QCOMPARE(data::history::versions(db, table.bookmark()).size(), 2);

        // Deleted again, then for good.
        table.remove();
        deleted = data::history::deletedPages(db);
        QCOMPARE(deleted.size(), 1);
        data::history::purgeDeleted(db, deleted[0].id);
        QVERIFY(data::history::deletedPages(db).isEmpty());
        QCOMPARE(data::history::totalBytes(db), qint64(0));
        table.close();
        QVERIFY(!fileHolds(ws.bookPath(), "silinecek-metin-izi"));
        QVERIFY(!fileHolds(ws.bookPath(), "eski-metin-izi"));
        QVERIFY(fileHolds(ws.bookPath(), "kal"));
    }

    void emptyingTheListAndClearingHistoryWipe() {
        Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, twoPages());
        data::BookTable table;
        openBook(table, ws);
        data::history::Recorder recorder(table);
        postText(table, "surum-bir-izi");
        table.next();
        postText(table, "kalan-sayfa");
        table.first();
        table.remove();
        auto& db = table.connection();
        data::history::purgeAllDeleted(db);
        data::history::clearAll(db);
        QVERIFY(data::history::deletedPages(db).isEmpty());
        QVERIFY(data::history::versions(db, table.bookmark()).isEmpty());
        table.close();
        QVERIFY(!fileHolds(ws.bookPath(), "surum-bir-izi"));
        QVERIFY(!fileHolds(ws.bookPath(), "ilk s"));
        QVERIFY(fileHolds(ws.bookPath(), "kalan-sayfa"));
    }

    // The budget: every version for the days kept whole, then the last of
    // each day, and the oldest go first past the size limit.
    void budgetThins_data() {
        QTest::addColumn<QList<int>>("ageHours"); // one version per entry, posted this long ago
        QTest::addColumn<int>("keepAllDays");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QList<int>>("keptHours"); // ages of the versions left, newest first
        QTest::newRow("all recent kept")
            << QList<int>{5, 4, 3, 2, 1} << 30 << qint64(1 << 30) << QList<int>{1, 2, 3, 4, 5};
        // 40 days ago 3 versions in one day, 41 days ago 2 in another.
        QTest::newRow("one a day when old")
            << QList<int>{41 * 24 + 3, 41 * 24 + 2, 40 * 24 + 3, 40 * 24 + 2, 40 * 24 + 1, 5} << 30
            << qint64(1 << 30) << QList<int>{5, 40 * 24 + 1, 41 * 24 + 2};
        QTest::newRow("size cap drops oldest")
            << QList<int>{5, 4, 3, 2, 1} << 30 << qint64(1) << QList<int>{};
        QTest::newRow("zero days keeps one a day")
            << QList<int>{3, 2, 1} << 0 << qint64(1 << 30) << QList<int>{1};
    }
    void budgetThins() {
        QFETCH(QList<int>, ageHours);
        QFETCH(int, keepAllDays);
        QFETCH(qint64, maxBytes);
        QFETCH(QList<int>, keptHours);
        Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, twoPages());
        TestClock clock;
        // Today at noon; days are counted in UTC, and hours 1 to 5 stay in today.
        const qint64 now = clock.now;
        data::BookTable table;
        openBook(table, ws);
        data::history::Recorder recorder(table);
        for (int i = 0; i < ageHours.size(); ++i) {
            clock.now = now - qint64(ageHours[i]) * 3600 * 1000;
            postText(table, QStringLiteral("sürüm %1").arg(i));
        }
        clock.now = now;
        auto& db = table.connection();
        data::history::thin(db, {keepAllDays, maxBytes}, now);
        QList<int> kept;
        for (const auto& v : data::history::versions(db, table.bookmark()))
            kept << int((now - v.when.toMSecsSinceEpoch()) / (3600 * 1000));
        QCOMPARE(kept, keptHours);
    }

    void sizeCapKeepsNewestThatFit() {
        Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, twoPages());
        TestClock clock;
        data::BookTable table;
        openBook(table, ws);
        data::history::Recorder recorder(table);
        for (int i = 0; i < 6; ++i) {
            clock.now += 1000;
            postText(table, QStringLiteral("sürüm %1").arg(i));
        }
        auto& db = table.connection();
        const auto all = data::history::versions(db, table.bookmark());
        const qint64 two = all[0].bytes + all[1].bytes;
        data::history::thin(db, {30, two}, clock.now);
        const auto kept = data::history::versions(db, table.bookmark());
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].id, all[0].id);
        QCOMPARE(kept[1].id, all[1].id);
        QVERIFY(data::history::totalBytes(db) <= two);
    }

    // A history table that cannot take a version never stops the post: it
    // is set aside, reported once, and a fresh one takes the next versions.
    void damagedHistoryIsSetAside() {
        Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, twoPages());
        {
            data::SqliteDb db;
            QCOMPARE(db.open(ws.bookPath()), SQLITE_OK);
            db.key(password.toUtf8());
            // Another tool left a table of that name that refuses every row.
            db.exec("DROP TABLE SarmalkentGecmis");
            db.exec("CREATE TABLE SarmalkentGecmis (Id INTEGER PRIMARY KEY, Sayfa INTEGER, "
                    "Zaman INTEGER, Konu, Altkonu, Aciklama, Boyut INTEGER CHECK (Boyut < 0))");
        }
        data::BookTable table;
        openBook(table, ws);
        data::history::Recorder recorder(table);
        QStringList reports;
        recorder.setDamageReport([&](const QString& text) { reports << text; });
        postText(table, "yine de kaydedildi");
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports[0].contains(QStringLiteral("kenara")));
        postText(table, "sonraki");
        QCOMPARE(reports.size(), 1);
        auto& db = table.connection();
        QCOMPARE(data::history::versions(db, table.bookmark()).size(), 1);
        table.close();
        openBook(table, ws);
        QCOMPARE(table.fieldValue("Aciklama").toByteArray(), testsupport::rtfPage("sonraki"));
        data::SqliteStatement aside(table.connection(),
                                    "SELECT count(*) FROM sqlite_master WHERE name LIKE "
                                    "'SarmalkentGecmis_bozuk_%'");
        QVERIFY(aside.step());
        QCOMPARE(aside.columnInt64(0), qint64(1));
    }

    // One copy a day, made by the engine's backup, opening with the book's
    // password; the newest seven are kept.
    void backupsRotate() {
        Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, twoPages());
        data::BookTable table;
        openBook(table, ws);
        const QString folder = ws.path("yedekler");
        const QDate first(2026, 2, 1);
        for (int d = 0; d < 9; ++d)
            data::backup::make(ws.bookPath(), table.derivedKey(), password.toUtf8(), folder,
                               first.addDays(d));
        const QStringList kept = data::backup::existing(ws.bookPath(), folder);
        QCOMPARE(kept.size(), 7);
        QVERIFY(kept.first().endsWith("Data.mdb.2026-02-03.yedek"));
        QVERIFY(kept.last().endsWith("Data.mdb.2026-02-09.yedek"));
        QVERIFY(data::backup::exists(ws.bookPath(), folder, first.addDays(8)));
        QVERIFY(!data::backup::exists(ws.bookPath(), folder, first));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 7);

        data::BookTable copy;
        copy.setFileName(kept.last());
        copy.setPassword(password);
        copy.open();
        QCOMPARE(copy.recordCount(), 2);
        QCOMPARE(copy.fieldValue("Aciklama").toByteArray(), testsupport::rtfPage("ilk sürüm"));
        QVERIFY(data::history::hasTables(copy.connection()));
        // Encrypted: no page text in the clear.
        QVERIFY(!testsupport::fileBytes(kept.last()).contains("ilk s"));
    }

    void backupIntoFolderThatCannotBeWrittenFails() {
        Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, twoPages());
        data::BookTable table;
        openBook(table, ws);
        testsupport::writeFile(ws.path("dosya"), "bir dosya, klasör değil");
        bool failed = false;
        try {
            data::backup::make(ws.bookPath(), table.derivedKey(), password.toUtf8(),
                               ws.path("dosya/yedek"), QDate(2026, 2, 1));
        } catch (const platform::Error& error) {
            failed = error.text().contains(QStringLiteral("yedeği alınamadı"));
        }
        QVERIFY(failed);
        QVERIFY(data::backup::existing(ws.bookPath(), ws.path("dosya/yedek")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPageHistory)
#include "test_pagehistory.moc"
