// Remembered book passwords: the desktop's password store through a
// stand-in (answers, refusals, a store that hangs, none at all), the
// owner-only file in the configuration folder where no store answers, and
// that a password never reaches a message.
#include "platform/keyring.h"
#include "platform/passwordfile.h"
#include "platform/passwordkeeper.h"

#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::KeptIn;
using platform::Keyring;
using platform::KeyringAnswer;
using platform::KeyringRequest;
using Kind = KeyringRequest::Kind;
using Status = KeyringAnswer::Status;

namespace {

// A password store in memory. It can be absent, refuse some kinds of
// request, answer later from the event loop, or never answer at all.
class FakeKeyring : public Keyring {
public:
    bool present = true;
    bool later = false;
    bool hangs = false;
    QSet<Kind> refused;
    QHash<QString, QString> entries;
    QList<QPair<Kind, QString>> requests; // kind and key of every request
    std::function<void(KeyringAnswer)> unanswered;

    bool answers() override { return present; }

    void start(const KeyringRequest& request, std::function<void(KeyringAnswer)> done) override {
        requests.append({request.kind, request.key});
        if (hangs) {
            unanswered = std::move(done);
            return;
        }
        const KeyringAnswer answer = handle(request);
        if (later)
            QTimer::singleShot(0, [done, answer] { done(answer); });
        else
            done(answer);
    }

private:
    KeyringAnswer handle(const KeyringRequest& request) {
        KeyringAnswer answer;
        if (refused.contains(request.kind))
            return answer; // Failed
        answer.status = Status::Done;
        switch (request.kind) {
        case Kind::Read:
            if (!entries.contains(request.key))
                answer.status = Status::NotFound;
            answer.password = entries.value(request.key);
            break;
        case Kind::Write:
            entries.insert(request.key, request.password);
            break;
        case Kind::Remove:
            if (!entries.remove(request.key))
                answer.status = Status::NotFound;
            break;
        }
        return answer;
    }
};

QStringList allMessages;

void collectMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    allMessages << text;
}

} // namespace

class TestPasswordKeeper : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<FakeKeyring> m_keyring;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString passwordFile() const { return path(QStringLiteral("config/sarmalkent/sifreler.ini")); }
    // A book file that exists, in the folder "kitaplar".
    QString makeBook(const QString& name) const {
        const QString file = path(QStringLiteral("kitaplar/") + name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        testsupport::writeFile(file, "kitap");
        return QFileInfo(file).canonicalFilePath();
    }

private Q_SLOTS:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("sarmalkent"));
        QCoreApplication::setOrganizationName(QString());
        // No test may ever reach the desktop's own store.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir");
        platform::setKeyringTimeoutForTests(100);
    }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        m_keyring = std::make_shared<FakeKeyring>();
        platform::setKeyringForTests(m_keyring);
    }
    void cleanup() { platform::setKeyringForTests(m_keyring); }

    void keyringCases_data();
    void keyringCases();
    void keyringEntryWinsAndReplacesTheFile();
    void refusedWriteDropsTheStoresOldEntry();
    void hungStoreIsWaitedForOnce();
    void fileIsOwnerOnlyFromItsFirstByte();
    void fileKeepsSeveralBooks();
    void bookKeys();
    void damagedFile_data();
    void damagedFile();
    void unwritableConfigFolderKeepsNothing();
    void desktopStoreWithoutBusDoesNotWait();
    void passwordNeverInMessages();
};

// Where a password goes and where it is read from, for each way the store
// behaves.
void TestPasswordKeeper::keyringCases_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("later");
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<int>("keptIn");

    QTest::newRow("no store") << false << false << QList<int>{} << int(KeptIn::SettingsFile);
    QTest::newRow("store answers") << true << false << QList<int>{} << int(KeptIn::Keyring);
    QTest::newRow("store answers from the event loop")
        << true << true << QList<int>{} << int(KeptIn::Keyring);
    QTest::newRow("store refuses to write")
        << true << true << QList<int>{int(Kind::Write)} << int(KeptIn::SettingsFile);
    QTest::newRow("store refuses everything")
        << true << false << QList<int>{int(Kind::Read), int(Kind::Write), int(Kind::Remove)}
        << int(KeptIn::SettingsFile);
}

void TestPasswordKeeper::keyringCases() {
    QFETCH(bool, present);
    QFETCH(bool, later);
    QFETCH(QList<int>, refused);
    QFETCH(int, keptIn);
    m_keyring->present = present;
    m_keyring->later = later;
    for (int kind : refused)
        m_keyring->refused.insert(Kind(kind));
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    const QString password = QStringLiteral("Gizli şifre 1");

    QCOMPARE(platform::rememberedPassword(book), std::nullopt);
    QCOMPARE(int(platform::rememberPassword(book, password)), keptIn);
    QCOMPARE(platform::rememberedPassword(book), std::optional<QString>(password));
    const bool inStore = keptIn == int(KeptIn::Keyring);
    QCOMPARE(m_keyring->entries.value(book), inStore ? password : QString());
    QCOMPARE(platform::passwordInFile(book), inStore ? std::nullopt : std::optional(password));
    if (!present)
        QCOMPARE(m_keyring->requests.size(), 0);

    platform::forgetPassword(book);
    QCOMPARE(platform::rememberedPassword(book), std::nullopt);
    QVERIFY(m_keyring->entries.isEmpty());
    QVERIFY(!QFile::exists(passwordFile()));
}

// A password kept in the file while there was no store moves to the store
// once there is one; while both hold one, the store's is the answer.
void TestPasswordKeeper::keyringEntryWinsAndReplacesTheFile() {
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    m_keyring->present = false;
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("eski")), KeptIn::SettingsFile);

    m_keyring->present = true;
    m_keyring->entries.insert(book, QStringLiteral("depodaki"));
    QCOMPARE(platform::rememberedPassword(book),
             std::optional<QString>(QStringLiteral("depodaki")));
    m_keyring->entries.clear();
    QCOMPARE(platform::rememberedPassword(book), std::optional<QString>(QStringLiteral("eski")));

    QCOMPARE(platform::rememberPassword(book, QStringLiteral("yeni")), KeptIn::Keyring);
    QCOMPARE(platform::passwordInFile(book), std::nullopt);
    m_keyring->present = false;
    QCOMPARE(platform::rememberedPassword(book), std::nullopt);
}

// A store that refuses the new password but still holds the old one would
// answer with the old one before the file is asked: the old one goes.
void TestPasswordKeeper::refusedWriteDropsTheStoresOldEntry() {
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    m_keyring->entries.insert(book, QStringLiteral("eski"));
    m_keyring->refused.insert(Kind::Write);
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("yeni")), KeptIn::SettingsFile);
    QVERIFY(m_keyring->entries.isEmpty());
    QCOMPARE(platform::rememberedPassword(book), std::optional<QString>(QStringLiteral("yeni")));
}

// A store that never answers costs one timeout: the password goes to the
// file, the store is not asked again in this run, and its late answer is
// dropped.
void TestPasswordKeeper::hungStoreIsWaitedForOnce() {
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    m_keyring->hangs = true;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("şifre")), KeptIn::SettingsFile);
    QCOMPARE(m_keyring->requests.size(), 1);
    QCOMPARE(platform::rememberedPassword(book), std::optional<QString>(QStringLiteral("şifre")));
    platform::forgetPassword(book);
    QCOMPARE(m_keyring->requests.size(), 1);
    QVERIFY2(clock.elapsed() < 5000, QByteArray::number(clock.elapsed()));
    QVERIFY(!QFile::exists(passwordFile()));

    KeyringAnswer late;
    late.status = Status::Done;
    late.password = QStringLiteral("geç");
    m_keyring->unanswered(late);
    QCOMPARE(platform::rememberedPassword(book), std::nullopt);

    // Another store (the next run's) is asked again.
    auto next = std::make_shared<FakeKeyring>();
    platform::setKeyringForTests(next);
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("şifre")), KeptIn::Keyring);
}

// The file holds passwords: no one but its owner may open it at any moment,
// even under a umask that lets everyone read new files. Nothing in the
// folder has its permissions changed (as a file made readable and then
// narrowed would), and each version ends owner-only; the book's own folder
// gets nothing.
void TestPasswordKeeper::fileIsOwnerOnlyFromItsFirstByte() {
    m_keyring->present = false;
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    const QString other = makeBook(QStringLiteral("Diğer.mdb"));
    const QString folder = QFileInfo(passwordFile()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(events >= 0);
    QVERIFY(::inotify_add_watch(events, QFile::encodeName(folder).constData(),
                                IN_ATTRIB | IN_CREATE | IN_MOVED_TO) >= 0);
    struct OpenUmask {
        mode_t old = ::umask(0);
        ~OpenUmask() { ::umask(old); }
    };
    std::optional<OpenUmask> openUmask(std::in_place);
    const auto ownerOnly = [&] {
        return (QFile::permissions(passwordFile()) & 0x0077) == QFileDevice::Permissions{};
    };

    QCOMPARE(platform::rememberPassword(book, QStringLiteral("bir")), KeptIn::SettingsFile);
    const bool firstOwnerOnly = ownerOnly();
    QCOMPARE(platform::rememberPassword(other, QStringLiteral("iki")), KeptIn::SettingsFile);
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("üç")), KeptIn::SettingsFile);
    openUmask.reset();
    QVERIFY(firstOwnerOnly);
    QVERIFY(ownerOnly());

    QStringList changed;
    bool appeared = false;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const QString name = event->len ? QFile::decodeName(event->name) : QString();
            if ((event->mask & IN_ATTRIB) && name.startsWith(QLatin1String("sifreler.ini")))
                changed << name;
            if ((event->mask & IN_MOVED_TO) && name == QLatin1String("sifreler.ini"))
                appeared = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(events);
    QVERIFY(appeared);
    QCOMPARE(changed, QStringList());

    // Only the file is left; the book's folder holds the books alone.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"sifreler.ini"});
    QCOMPARE(QDir(QFileInfo(book).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"Diğer.mdb", "Kitap.mdb"}));
    QCOMPARE(platform::rememberedPassword(book), std::optional<QString>(QStringLiteral("üç")));
    QCOMPARE(platform::rememberedPassword(other), std::optional<QString>(QStringLiteral("iki")));
}

// Several books, names and passwords with the characters that would break
// a line of the file, rewrites and forgetting one.
void TestPasswordKeeper::fileKeepsSeveralBooks() {
    m_keyring->present = false;
    const QList<QPair<QString, QString>> books = {
        {QStringLiteral("Kitap.mdb"), QStringLiteral("düz")},
        {QStringLiteral("Şiir Kitabı ğüşıöç İ.mdb"), QStringLiteral("  boşluklu şifre  ")},
        {QStringLiteral("a=b;c#d[e]%41.mdb"), QStringLiteral("=%41;#[x]\"\\")},
        {QStringLiteral("satır.mdb"), QStringLiteral("bir\nKitap.mdb=sahte\r\n")},
        {QStringLiteral("boş.mdb"), QString()},
    };
    QStringList files;
    for (const auto& [name, password] : books) {
        files << makeBook(name);
        QCOMPARE(platform::rememberPassword(files.last(), password), KeptIn::SettingsFile);
    }
    for (int i = 0; i < books.size(); ++i)
        QCOMPARE(platform::rememberedPassword(files[i]), std::optional(books[i].second));

    // A new password replaces the old; forgetting one leaves the others.
    QCOMPARE(platform::rememberPassword(files[0], QStringLiteral("yeni")), KeptIn::SettingsFile);
    platform::forgetPassword(files[1]);
    QCOMPARE(platform::rememberedPassword(files[0]),
             std::optional<QString>(QStringLiteral("yeni")));
    QCOMPARE(platform::rememberedPassword(files[1]), std::nullopt);
    for (int i = 2; i < books.size(); ++i)
        QCOMPARE(platform::rememberedPassword(files[i]), std::optional(books[i].second));
    // One line per book, the key readable.
    const QByteArray bytes = testsupport::fileBytes(passwordFile());
    QCOMPARE(bytes.count("\n"), 2 + books.size() - 1);
    QVERIFY(bytes.contains(QFile::encodeName(files[0])));
}

// A book is known by its canonical path: a link to it or a path with ".."
// finds the same entry. A book that does not exist yet is kept under its
// clean absolute path and found again once it exists.
void TestPasswordKeeper::bookKeys() {
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    const QString link = path(QStringLiteral("bağ.mdb"));
    QVERIFY(QFile::link(book, link));
    const QString roundabout = path(QStringLiteral("kitaplar/../kitaplar/Kitap.mdb"));
    const QString future = path(QStringLiteral("kitaplar/alt/../Yeni Kitap.mdb"));
    for (const bool present : {false, true}) {
        m_keyring->present = present;
        QCOMPARE(platform::rememberedPassword(QString()), std::nullopt);
        QCOMPARE(platform::rememberPassword(QString(), QStringLiteral("x")), KeptIn::Nowhere);

        QVERIFY(platform::rememberPassword(link, QStringLiteral("bağlı")) != KeptIn::Nowhere);
        QCOMPARE(platform::rememberedPassword(book),
                 std::optional<QString>(QStringLiteral("bağlı")));
        QCOMPARE(platform::rememberedPassword(roundabout),
                 std::optional<QString>(QStringLiteral("bağlı")));

        QVERIFY(platform::rememberPassword(future, QStringLiteral("yeni")) != KeptIn::Nowhere);
        testsupport::writeFile(path(QStringLiteral("kitaplar/Yeni Kitap.mdb")), "kitap");
        QCOMPARE(platform::rememberedPassword(path(QStringLiteral("kitaplar/Yeni Kitap.mdb"))),
                 std::optional<QString>(QStringLiteral("yeni")));
        // A book that was moved away is still forgotten by its old name.
        QVERIFY(QFile::remove(path(QStringLiteral("kitaplar/Yeni Kitap.mdb"))));
        platform::forgetPassword(future);
        QCOMPARE(platform::rememberedPassword(future), std::nullopt);
        platform::forgetPassword(book);
        QCOMPARE(platform::rememberedPassword(link), std::nullopt);
        QVERIFY(m_keyring->entries.isEmpty());
        QVERIFY(!QFile::exists(passwordFile()));
    }
}

// A damaged file means nothing is remembered; its readable lines still
// count, and a new password can be kept unless the file cannot be read at
// all (then the other books' entries would be lost by a rewrite).
void TestPasswordKeeper::damagedFile_data() {
    QTest::addColumn<QByteArray>("bytes"); // KITAP: the book; empty: a folder instead
    QTest::addColumn<bool>("writable");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01=\x80\x81\n\x7f", 9) << true;
    QTest::newRow("no equals sign") << QByteArray("[Sifreler]\nKITAP sifre\n") << true;
    QTest::newRow("broken escape") << QByteArray("KITAP=ab%4\nKITAP=%G1\n") << true;
    QTest::newRow("not UTF-8") << QByteArray("KITAP=\xc3\x28\n") << true;
    QTest::newRow("too big") << QByteArray(2 << 20, 'x') << false;
    QTest::newRow("a folder in its place") << QByteArray() << false;
}

void TestPasswordKeeper::damagedFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, writable);
    m_keyring->present = false;
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    const QString other = makeBook(QStringLiteral("Diğer.mdb"));
    QVERIFY(QDir().mkpath(QFileInfo(passwordFile()).absolutePath()));
    if (bytes.isEmpty()) {
        QVERIFY(QDir().mkpath(passwordFile()));
    } else {
        // A good entry for the other book after the damage.
        bytes.replace("KITAP", QFile::encodeName(book));
        testsupport::writeFile(passwordFile(),
                               bytes + "\n" + QFile::encodeName(other) + "=sağlam\n");
    }

    QCOMPARE(platform::rememberedPassword(book), std::nullopt);
    QCOMPARE(platform::rememberedPassword(other),
             writable ? std::optional<QString>(QStringLiteral("sağlam")) : std::nullopt);
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("yeni")),
             writable ? KeptIn::SettingsFile : KeptIn::Nowhere);
    QCOMPARE(platform::rememberedPassword(book),
             writable ? std::optional<QString>(QStringLiteral("yeni")) : std::nullopt);
    if (writable)
        QCOMPARE(platform::rememberedPassword(other),
                 std::optional<QString>(QStringLiteral("sağlam")));
    platform::forgetPassword(book);
    QCOMPARE(platform::rememberedPassword(book), std::nullopt);
}

// A configuration folder that cannot be made (a file is in the way, which
// holds even for root): nothing is kept, and nothing fails loudly.
void TestPasswordKeeper::unwritableConfigFolderKeepsNothing() {
    m_keyring->present = false;
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    testsupport::writeFile(path(QStringLiteral("dosya")), "bir dosya");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("dosya/config"))));
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("şifre")), KeptIn::Nowhere);
    QCOMPARE(platform::rememberedPassword(book), std::nullopt);
    platform::forgetPassword(book);
    // The store still takes it when there is one.
    m_keyring->present = true;
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("şifre")), KeptIn::Keyring);
}

// The real store on a machine without a session bus: the keeper does not
// wait for D-Bus and keeps the password in the file at once.
void TestPasswordKeeper::desktopStoreWithoutBusDoesNotWait() {
    platform::setKeyringForTests(nullptr);
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!platform::secretServiceOnBus());
    QCOMPARE(platform::rememberPassword(book, QStringLiteral("şifre")), KeptIn::SettingsFile);
    QCOMPARE(platform::rememberedPassword(book), std::optional<QString>(QStringLiteral("şifre")));
    platform::forgetPassword(book);
    QCOMPARE(platform::rememberedPassword(book), std::nullopt);
    // A bus address that leads nowhere is found out as quickly.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-bus-socket");
    QVERIFY(!platform::secretServiceOnBus());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QVERIFY2(clock.elapsed() < 3000, QByteArray::number(clock.elapsed()));
}

// Every path the keeper takes, with all of Qt's debug output switched on:
// no message carries the password.
void TestPasswordKeeper::passwordNeverInMessages() {
    const QString password = QStringLiteral("ÇokGizliŞifre-7319");
    const QString book = makeBook(QStringLiteral("Kitap.mdb"));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    allMessages.clear();
    const QtMessageHandler old = qInstallMessageHandler(collectMessage);
    const auto run = [&] {
        platform::rememberPassword(book, password);
        platform::rememberedPassword(book);
        platform::forgetPassword(book);
    };
    run(); // the store answers
    m_keyring->refused = {Kind::Read, Kind::Write, Kind::Remove};
    run();
    m_keyring->hangs = true;
    run();
    platform::setKeyringForTests(nullptr);
    run();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-bus-socket");
    run();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    testsupport::writeFile(passwordFile(), "\xff=" + password.toUtf8() + "%ZZ\n");
    run();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(book + QStringLiteral("/config")));
    run();
    qInstallMessageHandler(old);
    QLoggingCategory::setFilterRules(QString());
    for (const QString& message : allMessages)
        QVERIFY2(!message.contains(password), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestPasswordKeeper)
#include "test_passwordkeeper.moc"
