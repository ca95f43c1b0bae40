// Bringing a book up to the current layout: a book open for writing gets the
// names index and its layout version once the window is shown; a read-only
// book, a book already up to date and a book of a newer layout are left
// exactly as they are. Also the book being read while the window is built.
//
// The file permissions must hold for the read-only case, and root ignores
// them: run as root, this test gives up its privileges at start.

#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/booklayout.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/error.h"
#include "platform/filedialog.h"
#include "platform/programpaths.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

#include <sqlcipher/sqlite3.h>
#include <unistd.h>

using testsupport::bookPassword;
using testsupport::Page;
using testsupport::panel;
using testsupport::standardPages;
using testsupport::Workspace;

namespace {

const QString done = QStringLiteral("Kitap hızlı açılış için hazırlandı.");

struct Layout {
    int version = -1;
    bool index = false;
    QStringList rows; // rowid, names and page of every record
};

Layout readLayout(const QString& file) {
    data::SqliteDb db;
    Layout layout;
    if (db.open(file) != SQLITE_OK)
        return layout;
    db.key(bookPassword.toUtf8());
    // The window may be committing the upgrade while this polls: wait for
    // its lock rather than fail on it.
    sqlite3_busy_timeout(db.handle(), 5000);
    data::SqliteStatement version(db, "PRAGMA user_version");
    version.step();
    layout.version = int(version.columnInt64(0));
    layout.index = data::layout::hasNamesIndex(db);
    data::SqliteStatement rows(db, "SELECT rowid, Konu, Altkonu, Aciklama FROM Sarmalkent "
                                   "ORDER BY rowid");
    while (rows.step())
        layout.rows << QStringLiteral("%1|%2|%3|%4")
                           .arg(rows.columnInt64(0))
                           .arg(rows.columnText(1), rows.columnText(2),
                                QString::fromLatin1(rows.columnValue(3).toByteArray().toHex()));
    return layout;
}

// The book as another tool writes it: the table alone, layout version given.
void makeOldBook(const Workspace& ws, int version = 0) {
    ws.makeBook(standardPages());
    data::SqliteDb db;
    QCOMPARE(db.open(ws.bookPath()), SQLITE_OK);
    db.key(bookPassword.toUtf8());
    db.exec("DROP INDEX SarmalkentAdlar");
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version).toUtf8().constData());
    db.exec("VACUUM");
}

QByteArray fileHash(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs the work the window queues for just after it shows (the decision to
// bring the book up): a call queued after it with no delay runs after it.
void afterShowWork() {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QTRY_VERIFY(ran);
}

} // namespace

class TestBookLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bookOpenForWritingIsBroughtUpAfterTheWindowShows() {
        Workspace ws(bookPassword);
        makeOldBook(ws);
        const Layout before = readLayout(ws.bookPath());
        QCOMPARE(before.version, 0);
        QVERIFY(!before.index);

        TForm1 form;
        form.show();
        // Nothing is written while the window is being built and shown.
        QCOMPARE(readLayout(ws.bookPath()).version, 0);
        QCOMPARE(form.Table1->recordCount(), 3);
        QCOMPARE(form.Yazi->toPlainText().trimmed(), QStringLiteral("bir"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE_WITH_TIMEOUT(panel(form, 2), done, 20000);

        const Layout after = readLayout(ws.bookPath());
        QCOMPARE(after.version, data::layout::currentVersion);
        QVERIFY(after.index);
        QCOMPARE(after.rows, before.rows);
        // The window's own connection goes on working: store a page.
        QTest::keyClicks(form.Yazi, "x");
        form.Table1->post();
        QCOMPARE(readLayout(ws.bookPath()).rows.size(), 3);
    }

    // A book opened from the menu in a window already shown is brought up
    // too, after the first book's upgrade has run.
    void aBookOpenedFromTheMenuIsBroughtUpToo() {
        const auto forget = qScopeGuard([] { resetProgramPathsForTests(); });
        Workspace ws(bookPassword);
        makeOldBook(ws);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE_WITH_TIMEOUT(panel(form, 2), done, 20000);

        // Another old book, in a folder of its own with its settings file.
        QVERIFY(QDir(ws.path(".")).mkpath(QStringLiteral("eski")));
        const QString other = ws.path(QStringLiteral("eski/Data.mdb"));
        QVERIFY(QFile::copy(ws.bookPath(), other));
        QVERIFY(QFile::copy(ws.iniPath(), ws.path(QStringLiteral("eski/Sarmalkent.ini"))));
        {
            data::SqliteDb db;
            QCOMPARE(db.open(other), SQLITE_OK);
            db.key(bookPassword.toUtf8());
            db.exec("DROP INDEX SarmalkentAdlar");
            db.exec("PRAGMA user_version = 0");
        }
        const Layout before = readLayout(other);
        QVERIFY(!before.index);

        platform::setFileDialogsUnattended(true);
        platform::setNextFileName(other);
        QAction* open = form.findChild<QAction*>(QStringLiteral("KitapAc1"));
        QVERIFY(open && open->isEnabled());
        open->trigger();
        QCOMPARE(QFileInfo(form.Table1->fileName()).canonicalFilePath(),
                 QFileInfo(other).canonicalFilePath());
        QCOMPARE(form.Table1->recordCount(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(readLayout(other).index, 20000);
        const Layout after = readLayout(other);
        QCOMPARE(after.version, data::layout::currentVersion);
        QCOMPARE(after.rows, before.rows);
    }

    // A book already up to date, one of a newer layout, and a read-only one
    // (read by one connection, or as a big book without the names index is,
    // by two at once) open with their pages and stay byte for byte the same.
    void bookLeftUntouched_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("index");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<qint64>("splitFrom");
        const qint64 oneConnection = data::BookTable::splitReadFrom();
        QTest::newRow("current layout")
            << data::layout::currentVersion << true << false << oneConnection;
        QTest::newRow("newer layout without our index")
            << data::layout::currentVersion + 1 << false << false << oneConnection;
        QTest::newRow("read-only, one connection") << 0 << false << true << oneConnection;
        QTest::newRow("read-only, two connections") << 0 << false << true << qint64(0);
    }
    void bookLeftUntouched() {
        QFETCH(int, version);
        QFETCH(bool, index);
        QFETCH(bool, readOnly);
        QFETCH(qint64, splitFrom);
        const qint64 defaultSplit = data::BookTable::splitReadFrom();
        data::BookTable::setSplitReadFrom(splitFrom);
        const auto restore = qScopeGuard([&] { data::BookTable::setSplitReadFrom(defaultSplit); });
        Workspace ws(bookPassword);
        if (index)
            ws.makeBook(standardPages());
        else
            makeOldBook(ws, version);
        QCOMPARE(readLayout(ws.bookPath()).version, version);
        if (readOnly)
            QFile::setPermissions(ws.bookPath(), QFile::ReadOwner | QFile::ReadGroup);
        const QByteArray hash = fileHash(ws.bookPath());
        const QDateTime modified = QFileInfo(ws.bookPath()).lastModified();
        {
            TForm1 form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            afterShowWork();
            QVERIFY(!form.findChild<data::BookUpgrade*>(QStringLiteral("BookUpgrade")));
            QCOMPARE(form.Table1->canModify(), !readOnly);
            QCOMPARE(form.Table1->recordCount(), 3);
            QCOMPARE(form.Yazi->toPlainText().trimmed(), QStringLiteral("bir"));
            auto* tree = form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
            QCOMPARE(tree->model()->rowCount(), 2);
        }
        QCOMPARE(fileHash(ws.bookPath()), hash);
        QCOMPARE(QFileInfo(ws.bookPath()).lastModified(), modified);
        QCOMPARE(QDir(ws.path(".")).entryList({"Data.mdb*"}, QDir::Files), QStringList{"Data.mdb"});
    }

    void closingDuringTheUpgradeLeavesAWholeBook() {
        Workspace ws(bookPassword);
        QList<Page> many;
        for (int i = 0; i < 20000; ++i)
            many.append({QStringLiteral("Bölüm %1").arg(i / 50), QStringLiteral("Sayfa %1").arg(i),
                         QByteArray("x")});
        ws.makeBook(many);
        {
            data::SqliteDb db;
            QCOMPARE(db.open(ws.bookPath()), SQLITE_OK);
            db.key(bookPassword.toUtf8());
            db.exec("DROP INDEX SarmalkentAdlar");
            db.exec("PRAGMA user_version = 0");
        }
        // A reader of its own holds the book, so that the upgrade can do its
        // work but not commit it: it is surely under way when the window
        // closes. The reader lets go just before the closing, so the commit
        // and the closing's cancel race as they would for a person.
        data::SqliteDb reader;
        QCOMPARE(reader.open(ws.bookPath()), SQLITE_OK);
        reader.key(bookPassword.toUtf8());
        reader.exec("BEGIN");
        {
            data::SqliteStatement read(reader, "SELECT count(*) FROM Sarmalkent");
            QVERIFY(read.step());
        }
        {
            TForm1 form;
            form.show();
            QTRY_VERIFY(form.findChild<data::BookUpgrade*>(QStringLiteral("BookUpgrade")));
            auto* upgrade = form.findChild<data::BookUpgrade*>(QStringLiteral("BookUpgrade"));
            QSignalSpy progress(upgrade, &data::BookUpgrade::progress);
            QSignalSpy finished(upgrade, &data::BookUpgrade::finished);
            QVERIFY(progress.wait(20000));
            QVERIFY(upgrade->running());
            QCOMPARE(finished.size(), 0);
            reader.exec("COMMIT");
        }
        // Either all of the upgrade is there or none of it; every page is.
        const Layout after = readLayout(ws.bookPath());
        QCOMPARE(after.index, after.version == data::layout::currentVersion);
        QCOMPARE(after.rows.size(), 20000);
    }

    void bookReadInTheBackgroundIsTakenOverByOpen() {
        Workspace ws(bookPassword);
        ws.makeBook(standardPages());
        data::BookTable table;
        table.setFileName(ws.bookPath());
        table.setPassword(bookPassword);
        table.openInBackground();
        table.open();
        QCOMPARE(table.recordCount(), 3);
        QCOMPARE(table.layoutVersion(), data::layout::currentVersion);
        QVERIFY(table.hasNamesIndex());
    }

    void changedFileOrFailureReachesOpen() {
        Workspace ws(bookPassword);
        ws.makeBook(standardPages());
        data::BookTable table;
        // Begun on a missing file, then pointed at the book: the book opens.
        table.setFileName(ws.path("Yok.mdb"));
        table.setPassword(bookPassword);
        table.openInBackground();
        table.setFileName(ws.bookPath());
        table.open();
        QCOMPARE(table.recordCount(), 3);
        table.close();
        // The error of a background opening is raised by open().
        table.setFileName(ws.path("Yok.mdb"));
        table.openInBackground();
        QVERIFY_THROWS_EXCEPTION(platform::Error, table.open());
        QVERIFY(!table.active());
    }

    // The upgrade's connection takes the key the window's connection derived
    // instead of deriving it again: given that key, it works even with a
    // password that would not open the book; without it, it fails.
    void upgradeTakesTheKeyDerivedAlready_data() {
        QTest::addColumn<bool>("withKey");
        QTest::newRow("key given") << true;
        QTest::newRow("no key") << false;
    }
    void upgradeTakesTheKeyDerivedAlready() {
        QFETCH(bool, withKey);
        Workspace ws(bookPassword);
        makeOldBook(ws);
        data::BookTable table;
        table.setFileName(ws.bookPath());
        table.setPassword(bookPassword);
        table.open();
        QVERIFY(!table.derivedKey().isEmpty());

        data::BookUpgrade upgrade;
        QSignalSpy finished(&upgrade, &data::BookUpgrade::finished);
        upgrade.start(ws.bookPath(), QStringLiteral("yanlış"), table.recordCount(),
                      withKey ? table.derivedKey() : data::BookKey());
        QVERIFY(finished.wait(20000));
        const QString error = finished.first().first().toString();
        if (withKey) {
            QCOMPARE(error, QString());
            QCOMPARE(readLayout(ws.bookPath()).version, data::layout::currentVersion);
        } else {
            QVERIFY(!error.isEmpty());
            QCOMPARE(readLayout(ws.bookPath()).version, 0);
        }
    }
};

int main(int argc, char** argv) {
    // Root may write any file; the read-only case needs the permissions to hold.
    if (!testsupport::dropRootPrivileges())
        return 1;
    platform::Application app(argc, argv);
    app.setTitle(QStringLiteral("Sarmalkent 2.3"));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    platform::setUnattended(true);
    TestBookLayout tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_booklayout.moc"
