// Storing a page while something else holds the book: another program's
// open write transaction or a full disk refuse the post, and then the page
// stays in the editor being edited, the message is Turkish, the book keeps
// every page as it was, and the post goes through once the book is free.
// The layout upgrade's own transaction makes way for the user's writes.
// Also the upgrade's own failure, told in the status bar.

#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/booklayout.h"
#include "data/booktable.h"
#include "data/sqlite.h"
#include "guifixture.h"
#include "platform/messagedlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

using testsupport::bookPassword;
using testsupport::BookScene;
using testsupport::Page;
using testsupport::rtfPage;

namespace {

const QString locked = QStringLiteral("Kitap dosyasını başka bir program kullanıyor");

// Another program with a write transaction open on the book, holding it
// until release() or the end of its scope.
class OtherProgram {
public:
    explicit OtherProgram(const QString& book) {
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/bookposter");
        m_process.setArguments({book, bookPassword, QStringLiteral("hold")});
        m_process.start();
        held = m_process.waitForReadyRead(20000) && m_process.readLine().trimmed() == "held";
    }
    ~OtherProgram() { release(); }
    void release() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
    }
    bool held = false;

private:
    QProcess m_process;
};

// The last message box's text, "<none>" when none was shown.
QString lastMessage() {
    const auto& shown = platform::shownMessages();
    return shown.isEmpty() ? QStringLiteral("<none>") : shown.last().text;
}

// The book as another tool writes it: without the names index and layout
// version, so that the window brings it up after showing.
void dropLayout(const QString& book) {
    data::SqliteDb db;
    QCOMPARE(db.open(book), 0);
    db.key(bookPassword.toUtf8());
    db.exec("DROP INDEX SarmalkentAdlar");
    db.exec("PRAGMA user_version = 0");
}

int layoutVersion(const QString& book) {
    data::SqliteDb db;
    if (db.open(book) != 0)
        return -1;
    db.key(bookPassword.toUtf8());
    data::SqliteStatement version(db, "PRAGMA user_version");
    return version.step() ? int(version.columnInt64(0)) : -1;
}

// The post was refused with the message: the typed text is still in the
// editor, still being edited, and the stored page is the one before.
void checkRefused(BookScene& s, const QString& typed, const QString& message) {
    QVERIFY2(lastMessage().startsWith(message), qPrintable(lastMessage()));
    QCOMPARE(s.state(), data::TableState::Edit);
    QVERIFY(s.page().contains(typed));
    testsupport::idle();
    QVERIFY(s.action(QStringLiteral("DataSetPost1"))->isEnabled());
}

// Stores the page with the "Kaydet" button, once the idle work has
// enabled it.
void post(BookScene& s) {
    testsupport::idle();
    testsupport::clickButton(s.window(), QStringLiteral("BtnKaydet"));
}

} // namespace

class TestBusyBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    // Another program's write transaction outlasts the engine's wait: the
    // post is refused; once the other program lets go, it goes through.
    void postOnABookLockedByAnotherProgram() {
        BookScene s;
        s.clickNode(s.node(QStringLiteral("Giriş"), QStringLiteral("Kurulum")));
        testsupport::typeInPage(s.window(), QStringLiteral("yeni satir"));
        {
            OtherProgram other(s.ws.bookPath());
            QVERIFY(other.held);
            post(s);
            checkRefused(s, QStringLiteral("yeni satir"), locked);
            other.release();
        }
        const auto before = s.storedPairs();
        QCOMPARE(before.size(), 3); // the other program's page was never committed
        QVERIFY(!s.storedPage(QStringLiteral("Kurulum")).contains("yeni"));

        testsupport::clearDialogs();
        post(s);
        QCOMPARE(lastMessage(), QStringLiteral("<none>"));
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(s.storedPage(QStringLiteral("Kurulum")).contains("yeni"));
        QCOMPARE(s.storedPage(QStringLiteral("Başlarken")), rtfPage("bir"));
    }

    // A post or a delete while the layout upgrade holds its write
    // transaction, however long it would hold it: the upgrade makes way
    // (keeping nothing of its work), the user's change is stored at once
    // without a message, and the upgrade starts again and finishes.
    void writeWhileTheUpgradeBuildsTheIndex_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("post") << false;
        QTest::newRow("delete") << true;
    }
    void writeWhileTheUpgradeBuildsTheIndex() {
        QFETCH(bool, deleting);
        // The first run holds its transaction until it is told to stop (or
        // for a minute, which fails the test); the run started again does not.
        std::atomic<int> runs{0};
        std::atomic<bool> inside{false};
        std::atomic<bool> madeWay{false};
        data::BookUpgrade::setInTransactionForTests([&](const std::function<bool()>& stopping) {
            if (runs++ > 0)
                return;
            inside = true;
            QElapsedTimer held;
            held.start();
            while (!stopping() && held.elapsed() < 60000)
                QThread::msleep(10);
            madeWay = stopping();
        });
        const auto unhook = qScopeGuard([] { data::BookUpgrade::setInTransactionForTests({}); });
        BookScene s(BookScene::Later{});
        s.makeBook(testsupport::standardPages());
        dropLayout(s.ws.bookPath());
        s.openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(inside, 20000);
        // Every text the status panel shows from now on: once the book is
        // brought up, the search index's first build follows and says so in
        // the same panel.
        QStringList shown;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString text = s.panel(2);
            if (shown.isEmpty() || shown.last() != text)
                shown << text;
        });
        watch.start();

        if (deleting) {
            s.clickNode(s.node(QStringLiteral("Giriş"), QStringLiteral("Kurulum")));
            testsupport::idle();
            platform::setNextAnswer(platform::mbYes);
            testsupport::clickButton(s.window(), QStringLiteral("BtnSil"));
        } else {
            testsupport::typeInPage(s.window(), QStringLiteral("yeni satir"));
            post(s);
        }
        QVERIFY(madeWay);
        QVERIFY2(!lastMessage().startsWith(locked), qPrintable(lastMessage()));
        QCOMPARE(s.state(), data::TableState::Browse);
        if (deleting) {
            QCOMPARE(s.storedPage(QStringLiteral("Kurulum")), QByteArray("<missing>"));
            QCOMPARE(s.storedPairs().size(), 2);
        } else {
            QCOMPARE(lastMessage(), QStringLiteral("<none>"));
            QVERIFY(s.storedPage(QStringLiteral("Başlarken")).contains("yeni"));
            QCOMPARE(s.storedPairs().size(), 3);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(
            shown.contains(QStringLiteral("Kitap hızlı açılış için hazırlandı.")),
            qPrintable(shown.join(QLatin1String(" | "))), 20000);
        QCOMPARE(runs.load(), 2);
        QCOMPARE(layoutVersion(s.ws.bookPath()), data::layout::currentVersion);
    }

    // The disk is full (the file may not grow): the post is refused with
    // the page kept, the book is as it was, and the post goes through once
    // there is room.
    void postOnAFullDisk() {
        BookScene s;
        const QByteArray big = QByteArray("uzun satir ").repeated(4000);
        testsupport::typeInPage(s.window(), QString::fromUtf8(big.left(20)));
        s.editor()->moveCursor(QTextCursor::End);
        s.editor()->insertPlainText(QString::fromUtf8(big));
        {
            testsupport::FileSizeLimit limit(rlim_t(QFileInfo(s.ws.bookPath()).size()));
            post(s);
        }
        const QString message = lastMessage();
        QVERIFY2(message.startsWith(QStringLiteral("Diskte yer kalmadı")) ||
                     message.startsWith(QStringLiteral("Kitap dosyası okunamadı ya da yazılamadı")),
                 qPrintable(message));
        QCOMPARE(s.state(), data::TableState::Edit);
        QVERIFY(s.page().contains(QStringLiteral("uzun satir uzun satir")));
        QCOMPARE(s.storedPage(QStringLiteral("Başlarken")), rtfPage("bir"));
        QCOMPARE(s.storedPage(QStringLiteral("Kalın")), rtfPage("uc"));

        testsupport::clearDialogs();
        post(s);
        QCOMPARE(lastMessage(), QStringLiteral("<none>"));
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(s.storedPage(QStringLiteral("Başlarken")).contains("uzun satir uzun satir"));
        QCOMPARE(s.storedPairs().size(), 3);
    }

    // The upgrade cannot get the book (another program holds it longer
    // than the engine waits): the status bar says so in Turkish, the book
    // is left as it was, and the window works on.
    void upgradeFailureIsToldInTheStatusBar() {
        BookScene s(BookScene::Later{});
        s.makeBook(testsupport::standardPages());
        dropLayout(s.ws.bookPath());
        OtherProgram other(s.ws.bookPath());
        QVERIFY(other.held);
        s.openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(
            s.panel(2).startsWith(QStringLiteral("Kitap hızlı açılış için hazırlanamadı: ")),
            20000);
        QVERIFY2(s.panel(2).contains(locked), qPrintable(s.panel(2)));
        other.release();
        QCOMPARE(layoutVersion(s.ws.bookPath()), 0);
        QCOMPARE(s.table()->recordCount(), 3);
        QCOMPARE(s.page(), QStringLiteral("bir"));
    }
};

SK_TEST_MAIN(TestBusyBook)
#include "test_busybook.moc"
