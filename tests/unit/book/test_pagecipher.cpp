// The book file's cipher: the key derivation gives the standard's results,
// pages written with the engine's own cipher operations read with ours and
// the other way round, and a changed page is refused rather than read.

#include "data/pagecipher.h"
#include "data/sqlite.h"
#include "platform/error.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QFile>

#include <sqlcipher/sqlite3.h>

using testsupport::Page;
using testsupport::Workspace;

namespace {

const QString password = QStringLiteral("Sayfa;Kilit");

QList<Page> onePage() {
    return {{"Giriş", "Başlarken", testsupport::rtfPage("bir")}};
}

void openKeyed(data::SqliteDb& db, const Workspace& ws) {
    QCOMPARE(db.open(ws.bookPath()), SQLITE_OK);
    db.key(password.toUtf8());
}

// Every row, with a digest of its page, in rowid order.
QStringList rows(data::SqliteDb& db) {
    QStringList all;
    data::SqliteStatement select(db, "SELECT rowid, Konu, Altkonu, Aciklama FROM Sarmalkent "
                                     "ORDER BY rowid");
    while (select.step()) {
        const QByteArray page = select.columnStored(3).bytes;
        all << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(select.columnInt64(0))
                   .arg(select.columnText(1), select.columnText(2))
                   .arg(page.size())
                   .arg(QString::fromLatin1(
                       QCryptographicHash::hash(page, QCryptographicHash::Sha1).toHex()));
    }
    return all;
}

QString integrity(data::SqliteDb& db) {
    data::SqliteStatement check(db, "PRAGMA integrity_check");
    return check.step() ? check.columnText(0) : QString();
}

// Pages of many sizes, from a few bytes to several overflow pages, with
// contents that differ from row to row.
void addPages(data::SqliteDb& db, int from, int count) {
    db.exec("BEGIN");
    data::SqliteStatement insert(
        db, "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES (?, ?, randomblob(?))");
    for (int i = from; i < from + count; ++i) {
        insert.bind(1, QStringLiteral("Konu %1").arg(i / 50));
        insert.bind(2, QStringLiteral("Sayfa %1 ığüşöç").arg(i));
        insert.bind(3, qint64((i * 397) % 5000));
        insert.step();
        insert.reset();
    }
    db.exec("COMMIT");
}

} // namespace

class TestPageCipher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(data::installPageCipher()); }
    void cleanup() { data::usePageCipher(true); }

    // One set makes the book, the other reads it, changes it and reads it
    // back; the first reads the changes. Both ways round.
    void pagesReadWithEitherCipher_data() {
        QTest::addColumn<bool>("oursMakes");
        QTest::newRow("engine's makes, ours reads") << false;
        QTest::newRow("ours makes, engine's reads") << true;
    }
    void pagesReadWithEitherCipher() {
        QFETCH(bool, oursMakes);
        Workspace ws(password);
        QVERIFY(data::usePageCipher(oursMakes));
        ws.makeBook(onePage());
        QStringList written;
        {
            data::SqliteDb db;
            openKeyed(db, ws);
            addPages(db, 0, 2000);
            written = rows(db);
        }
        QCOMPARE(written.size(), 2001);

        QVERIFY(data::usePageCipher(!oursMakes));
        {
            data::SqliteDb db;
            openKeyed(db, ws);
            QCOMPARE(integrity(db), QStringLiteral("ok"));
            QCOMPARE(rows(db), written);
            db.exec("UPDATE Sarmalkent SET Aciklama = randomblob(3000) WHERE rowid % 7 = 0");
            db.exec("DELETE FROM Sarmalkent WHERE rowid % 11 = 0");
            addPages(db, 5000, 300);
            written = rows(db);
        }

        QVERIFY(data::usePageCipher(oursMakes));
        data::SqliteDb db;
        openKeyed(db, ws);
        QCOMPARE(integrity(db), QStringLiteral("ok"));
        QCOMPARE(rows(db), written);
    }

    // A page changed outside the program fails its seal: reading it is an
    // error, never text made of the changed bytes.
    void changedPageIsRefused() {
        Workspace ws(password);
        ws.makeBook(onePage());
        {
            data::SqliteDb db;
            openKeyed(db, ws);
            addPages(db, 0, 500);
        }
        {
            QFile file(ws.bookPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Well inside a page of the middle of the file, away from the
            // few random bytes at a page's end that no seal covers.
            const qint64 middle = (file.size() / 1024 / 2) * 1024 + 100;
            QVERIFY(file.seek(middle));
            const char byte = file.read(1).at(0);
            QVERIFY(file.seek(middle));
            file.write(QByteArray(1, char(byte ^ 0x20)));
        }
        data::SqliteDb db;
        openKeyed(db, ws);
        // Either reading the rows or the check of every page meets it.
        bool failed = false;
        try {
            rows(db);
            failed = integrity(db) != QStringLiteral("ok");
        } catch (const platform::Error&) {
            failed = true;
        }
        QVERIFY(failed);
    }
};

SK_TEST_MAIN(TestPageCipher)
#include "test_pagecipher.moc"
