// The start-up sequence with its password gate, through the real windows:
// protection off, on without a password, a wrong then the right password,
// and a refused gate that ends the program without writing anything.

#include "app/kitap.h"
#include "app/startup.h"
#include "guifixture.h"
#include "settings/getpassu.h"
#include "settings/passwordstore.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using testsupport::bookPassword;
using testsupport::fileBytes;
using testsupport::Workspace;

namespace {

// Plays the user's part: answers the password dialog with the given entries,
// one per showing of "Tamam" (or cancels when the entry is null), then closes
// the main window once the main loop runs.
class User : public QObject {
public:
    explicit User(QStringList entries) : m_entries(std::move(entries)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(20);
    }
    int dialogsSeen = 0;
    bool mainWindowSeen = false;
    // A main window (with its pages and topic names) was on the screen
    // while the password was asked for.
    bool bookShownAtGate = false;

private:
    void step() {
        if (auto* dialog = testsupport::shownWindow<TGetPassWdFrm>()) {
            if (testsupport::shownWindow<TForm1>())
                bookShownAtGate = true;
            if (m_entries.isEmpty())
                return;
            if (dialog != m_lastDialog) {
                m_lastDialog = dialog;
                ++dialogsSeen;
            }
            const QString entry = m_entries.takeFirst();
            if (entry.isNull()) {
                QTest::mouseClick(dialog->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
                return;
            }
            auto* box = dialog->findChild<QLineEdit*>("Edit1");
            box->clear();
            QTest::keyClicks(box, entry);
            QTest::mouseClick(dialog->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
            return;
        }
        if (auto* form = testsupport::shownWindow<TForm1>();
            form && m_entries.isEmpty() && !QApplication::activeModalWidget()) {
            mainWindowSeen = true;
            form->close();
        }
    }

    QStringList m_entries;
    QTimer m_timer;
    TGetPassWdFrm* m_lastDialog = nullptr;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    // The password gate at start: whether it asks, what the user's entries
    // (a null entry is "İptal") lead to, and that the book is never shown
    // while it asks.
    void passwordGate_data() {
        QTest::addColumn<bool>("protection");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("protection off asks nothing")
            << false << "Gizli" << QStringList{} << 0 << QStringList{};
        QTest::newRow("protection on without a password takes an empty entry")
            << true << QString() << QStringList{""} << 1 << QStringList{};
        QTest::newRow("a wrong then the right password")
            << true << "Gizli" << QStringList{"gizli", "Gizli"} << 1
            << QStringList{"Geçersiz şifre."};
    }
    void passwordGate() {
        QFETCH(bool, protection);
        QFETCH(QString, password);
        QFETCH(QStringList, entries);
        QFETCH(int, dialogs);
        QFETCH(QStringList, messages);
        Workspace ws(bookPassword);
        ws.makeBook({{"Giriş", "Başlarken", testsupport::rtfPage("bir")}});
        WriteProtectionActive(protection);
        if (!password.isNull())
            WritePassword(password);
        User user(entries);
        QCOMPARE(runStartup(*platform::Application::instance()), 0);
        QCOMPARE(user.dialogsSeen, dialogs);
        QVERIFY(!user.bookShownAtGate);
        QVERIFY(user.mainWindowSeen);
        QStringList shown;
        for (const platform::ShownMessage& m : platform::shownMessages()) {
            shown << m.text;
            QVERIFY(m.type == platform::MsgDlgType::Error);
        }
        QCOMPARE(shown, messages);
    }

    // The first page cannot be read (the file is damaged where that page
    // lies): the error is reported, the window still opens with the tree
    // and an empty editor, and the program runs on.
    void unreadableFirstPageIsReportedAndStartGoesOn() {
        Workspace ws(bookPassword);
        QByteArray big;
        for (int i = 0; big.size() < 200000; ++i)
            big += "satir " + QByteArray::number(i) + ' ';
        ws.makeBook({{"Giriş", "Bozuk", testsupport::rtfPage(QString::fromLatin1(big))},
                     {"Giriş", "Sağlam", testsupport::rtfPage("iki")}});
        {
            QFile file(ws.bookPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 150000);
            file.seek(file.size() / 3);
            file.write(QByteArray(8192, '\x5a'));
        }
        WriteProtectionActive(false);
        // The start sets the title that the error report carries.
        platform::Application::instance()->setTitle(QString());
        User user({});
        QCOMPARE(runStartup(*platform::Application::instance()), 0);
        QVERIFY(user.mainWindowSeen);
        QVERIFY(!platform::shownMessages().isEmpty());
        QVERIFY(platform::shownMessages().first().type == platform::MsgDlgType::Error);
        QCOMPARE(platform::shownMessages().first().caption, QStringLiteral("Sarmalkent 2.3"));
        QVERIFY2(platform::shownMessages().first().text.contains("Kitap dosyası bozuk"),
                 qPrintable(platform::shownMessages().first().text));
    }

    // The whole start on a book that is not there: one report, and the
    // settings file still says the book is open for the next start.
    void missingBookIsReportedOnce() {
        Workspace ws(bookPassword);
        {
            QFile ini(ws.iniPath());
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("[Aktivasyon]\nT1=1\n");
        }
        WriteProtectionActive(false);
        User user({});
        QCOMPARE(runStartup(*platform::Application::instance()), 0);
        QVERIFY(user.mainWindowSeen);
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages().first().type == platform::MsgDlgType::Error);
        QVERIFY(fileBytes(ws.iniPath()).contains("[Aktivasyon]\nT1=1\n"));
    }

    void refusedGateEndsWithoutWriting() {
        Workspace ws(bookPassword);
        ws.makeBook({{"Giriş", "Başlarken", testsupport::rtfPage("bir")}});
        WriteProtectionActive(true);
        WritePassword(QStringLiteral("Gizli"));
        const QByteArray ini = fileBytes(ws.iniPath());
        const QByteArray winIni = fileBytes(ws.winIniPath());
        const QByteArray book = fileBytes(ws.bookPath());
        User user({QString()});
        QCOMPARE(runStartup(*platform::Application::instance()), 0);
        QCOMPARE(user.dialogsSeen, 1);
        QVERIFY(!user.bookShownAtGate);
        QVERIFY(!user.mainWindowSeen);
        QVERIFY(platform::shownMessages().isEmpty());
        QCOMPARE(fileBytes(ws.iniPath()), ini);
        QCOMPARE(fileBytes(ws.winIniPath()), winIni);
        QCOMPARE(fileBytes(ws.bookPath()), book);
        QVERIFY(!testsupport::shownWindow<TForm1>());
    }
};

SK_TEST_MAIN(TestStartup)
#include "test_startup.moc"
