// The draft store: drafts come back as written, nothing of them is on disk
// in the clear, a store that cannot be read is set aside (never a reason to
// refuse the book), and the writer's thread keeps the order of the jobs.
// Also the name under which a conflicting text is kept.

#include "book/conflictname.h"
#include "data/bookkey.h"
#include "data/draftstore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The salt is a fixed run of 's' bytes, so the password alone decides the key: two calls with "a"
// open the same store, while "a" and "b" give the keys of two different stores.
data::BookKey keyFor(const char* password) {
    return data::BookKey::forSalt(QByteArray(data::BookKey::SaltBytes, 's'), password)
        .derived("taslak");
}

// Apart from the body, the fields follow from the page number or are constants, so a test can call
// this again later and compare. For page 7 the altkonu is "Sayfa 7", and the saved time is a
// constant rather than the clock's.
data::Draft draft(data::Bookmark page, const QByteArray& body) {
    data::Draft d;
    d.page = page;
    d.konu = QStringLiteral("Giriş");
    d.altkonu = QStringLiteral("Sayfa %1").arg(page);
    d.body = body;
    // The digest is taken over "eski", not over the body, so drafts of one page share a base
    // whatever their text.
    d.base = data::pageDigest(d.konu, d.altkonu, "eski");
    d.saved = QDateTime::fromMSecsSinceEpoch(1700000000000);
    return d;
}

// Every byte the store keeps: the file and its journal.
QByteArray storeBytes(const QString& path) {
    // A name that does not open adds nothing, so the helper works whichever of the journals exists
    // at that moment.
    QByteArray all;
    for (const QString& name : {path, path + "-wal", path + "-journal"}) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace

class TestDraftStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void draftsComeBackAsWrittenAndNeverInTheClear() {
        QTemporaryDir dir;
        const QString path = dir.filePath("taslak.db");
        // Plain ASCII, so a copy stored in the clear would hold exactly the byte run searched for
        // below.
        const QByteArray secret = "{\\rtf1 GizliTaslakMetni}";
        {
            // The inner block ends the first store before its files are read and before a second
            // store opens the same path. What is checked afterwards therefore comes from disk, not
            // from this object's memory.
            data::DraftStore store;
            store.open(path, keyFor("a"));
            QVERIFY(store.setAside().isEmpty());
            // Four jobs leave one draft: page 7 is written twice and its second body replaces the
            // first, while page 3 is written and then removed.
            store.write(draft(7, secret));
            store.write(draft(3, "ikinci"));
            store.write(draft(7, secret + "son"));
            store.remove(3);
        }
        QVERIFY(!storeBytes(path).contains("GizliTaslakMetni"));
        // The altkonu must be hidden as well as the body.
        QVERIFY(!storeBytes(path).contains("Sayfa 7"));
        // The mask keeps just the read bits of group and others; comparing with empty flags
        // demands that both are off and ignores the owner's bits.
        QCOMPARE(QFile(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        data::DraftStore store;
        store.open(path, keyFor("a"));
        const QList<data::Draft> drafts = store.all();
        QCOMPARE(drafts.size(), 1);
        QCOMPARE(drafts[0].page, data::Bookmark(7));
        QCOMPARE(drafts[0].body, secret + "son");
        QCOMPARE(drafts[0].konu, QStringLiteral("Giriş"));
        QCOMPARE(drafts[0].altkonu, QStringLiteral("Sayfa 7"));
        // An empty body is enough here, because neither the base nor the saved time depends on it.
        QCOMPARE(drafts[0].base, draft(7, "").base);
        QCOMPARE(drafts[0].saved, draft(7, "").saved);
    }

    void unreadableStoreIsSetAside_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("bytes that are no store") << QByteArray("garbage");
        QTest::newRow("a store of another key") << QByteArray("otherkey");
        QTest::newRow("a store cut short") << QByteArray("cut");
    }
    // In each case a damaged or foreign file is put at the path, then a store is opened there with
    // the key of "a". The open must succeed with an empty store and keep the old file, byte for
    // byte, under the path that setAside() returns.
    void unreadableStoreIsSetAside() {
        QFETCH(QByteArray, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("taslak.db");
        if (kind == "garbage") {
            testsupport::writeFile(path, QByteArray(8192, 'x'));
        } else {
            data::DraftStore other;
            // The "cut" store gets the very key used for reading later, so the damage alone makes
            // it unreadable; the "otherkey" store is whole and differs in its key.
            other.open(path, kind == "otherkey" ? keyFor("b") : keyFor("a"));
            // Twenty bodies of 3000 bytes come to 60000 bytes, well beyond the 12288 that are read
            // back below for the cut.
            for (int i = 1; i <= 20; ++i)
                other.write(draft(i, QByteArray(3000, 'y')));
            other.close();
            if (kind == "cut") {
                // Pages still waiting in a write-ahead log could stand in for the ones torn out of
                // the main file.
                QFile::remove(path + "-wal");
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // Read before the file is emptied. Of these 12288 bytes, the first 4096 and 100
                // from offset 8192 go back with zeros between them, giving a file of 8292 bytes.
                const QByteArray start = file.read(4096 * 3);
                file.resize(0);
                file.seek(0);
                // The header stays, the pages after it are gone or torn.
                file.write(start.left(4096) + QByteArray(4096, '\0') + start.mid(8192, 100));
            }
        }
        // Has to be taken before the open, which puts a new store at this path.
        const QByteArray before = testsupport::fileBytes(path);
        data::DraftStore store;
        store.open(path, keyFor("a"));
        QVERIFY(!store.setAside().isEmpty());
        QCOMPARE(testsupport::fileBytes(store.setAside()), before);
        // The new store works.
        QVERIFY(store.all().isEmpty());
        store.write(draft(1, "yeni"));
        QCOMPARE(store.all().size(), 1);
    }

    void writerKeepsTheOrderOfJobs_data() {
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<QByteArray>("left"); // the body left for page 1, "-" for none
        // "w:" and a body is a write, "r" a removal, both for page 1. Here "w:a", "w:b", "w:c"
        // must leave "c".
        QTest::newRow("the last write wins") << QStringList{"w:a", "w:b", "w:c"} << QByteArray("c");
        QTest::newRow("a removal after a write") << QStringList{"w:a", "r"} << QByteArray("-");
        QTest::newRow("a write after a removal")
            << QStringList{"w:a", "r", "w:b"} << QByteArray("b");
        QTest::newRow("write, remove, write, write")
            << QStringList{"w:a", "r", "w:b", "w:c"} << QByteArray("c");
    }
    // Jobs are queued without waiting for one another, and the result is read by a separate store
    // once the writer is gone. A job lost or run out of turn shows in the body left for page 1.
    void writerKeepsTheOrderOfJobs() {
        QFETCH(QStringList, jobs);
        QFETCH(QByteArray, left);
        QTemporaryDir dir;
        const QString path = dir.filePath("taslak.db");
        {
            data::DraftWriter writer;
            writer.open(path, keyFor("a"));
            for (const QString& job : jobs) {
                if (job == "r")
                    writer.remove(1);
                else
                    writer.write(draft(1, job.mid(2).toUtf8()));
            }
            // A job for another page, queued last: it must reach the disk too and leave page 1's
            // outcome alone.
            writer.write(draft(2, "öteki"));
        } // the writer writes what is waiting before it ends
        data::DraftStore store;
        store.open(path, keyFor("a"));
        // No job writes "-" as a body, so it can stand for a page without a draft.
        QByteArray found = "-";
        for (const data::Draft& d : store.all())
            if (d.page == 1)
                found = d.body;
        QCOMPARE(found, left);
        // Relies on page 2 coming after page 1 in the list.
        QCOMPARE(store.all().last().body, QByteArray("öteki"));
    }

    void conflictNames_data() {
        QTest::addColumn<QString>("altkonu");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        const QString tail = QStringLiteral(" (çakışma) 05.03.2026");
        QTest::newRow("free") << "Kurulum" << QStringList{} << "Kurulum" + tail;
        QTest::newRow("taken once")
            << "Kurulum" << QStringList{"Kurulum" + tail} << "Kurulum" + tail + " (2)";
        // Numbering starts at 2 and goes up to the first free name, so with the plain name and
        // "(2)" taken the result ends in "(3)".
        QTest::newRow("taken twice")
            << "Kurulum" << QStringList{"Kurulum" + tail, "Kurulum" + tail + " (2)"}
            << "Kurulum" + tail + " (3)";
        // The tail is 21 characters long, so 234 of the 300 letters stay and the name is exactly
        // 255. The altkonu is cut, not the tail.
        QTest::newRow("long name shortened")
            << QString(300, 'u') << QStringList{} << QString(255 - tail.size(), 'u') + tail;
        // A cut that would split an emoji leaves the whole of it out.
        const QString emoji = QString::fromUtf8("😀");
        // 233 letters and an emoji of two UTF-16 units make 235. A cut at 234 would fall between
        // the two units, so the expected name keeps 233 letters and is 254 long.
        const QString longEmoji = QString(255 - tail.size() - 1, 'e') + emoji;
        QTest::newRow("no half of a pair")
            << longEmoji << QStringList{} << QString(255 - tail.size() - 1, 'e') + tail;
    }
    void conflictNames() {
        QFETCH(QString, altkonu);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        const QString name = conflictname::make("Giriş", altkonu, QDate(2026, 3, 5),
                                                [&](const QString& konu, const QString& name) {
                                                    // Checks the konu too: asked about another one it
                                                    // answers "free", and the "taken" rows would then
                                                    // fail.
                                                    return konu == "Giriş" && taken.contains(name);
                                                });
        QCOMPARE(name, expected);
        QVERIFY(name.size() <= 255);
    }
};

SK_TEST_MAIN(TestDraftStore)
#include "test_draftstore.moc"
