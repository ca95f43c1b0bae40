// One running copy per book: the socket's name, a copy answering a second
// start, and a socket left behind by a copy that ended without removing it.

#include "platform/singleinstance.h"
#include "testsupport.h"

#include <QLocalServer>
#include <QSignalSpy>

#include <cstring>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Asks from another thread, as a second program would, while this one's
// loop runs to answer.
bool askFromElsewhere(const QString& book) {
    auto answer = std::async(
        std::launch::async, [book] { return platform::BookInstance::activateRunning(book, 2000); });
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return answer.get();
}

// A socket file bound and never served, as a copy that crashed leaves it.
bool leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= int(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The name is the same for every spelling of the path, differs between
    // books, and does not show the path.
    void nameFollowsTheCanonicalPath() {
        QTemporaryDir dir;
        testsupport::writeFile(dir.filePath("a.mdb"), "x");
        testsupport::writeFile(dir.filePath("b.mdb"), "x");
        QVERIFY(QFile::link(dir.filePath("a.mdb"), dir.filePath("bag.mdb")));
        using platform::BookInstance;
        const QString name = BookInstance::serverName(dir.filePath("a.mdb"));
        QCOMPARE(BookInstance::serverName(dir.path() + "/./a.mdb"), name);
        QCOMPARE(BookInstance::serverName(dir.filePath("bag.mdb")), name);
        QVERIFY(BookInstance::serverName(dir.filePath("b.mdb")) != name);
        QVERIFY(!name.contains("a.mdb"));
        QVERIFY(name.contains(QString::number(::getuid())));
    }

    // A copy listening for the book answers, and says so once per request;
    // none listening: no answer. Stopping ends the answers.
    void runningCopyAnswers() {
        QTemporaryDir dir;
        const QString book = dir.filePath("Data.mdb");
        testsupport::writeFile(book, "x");
        QVERIFY(!askFromElsewhere(book));
        platform::BookInstance instance;
        QSignalSpy asked(&instance, &platform::BookInstance::activationRequested);
        QVERIFY(instance.listen(book));
        QVERIFY(askFromElsewhere(book));
        QTRY_COMPARE(asked.count(), 1);
        QVERIFY(askFromElsewhere(book));
        QTRY_COMPARE(asked.count(), 2);
        // A second copy on the same book leaves it to the first.
        platform::BookInstance second;
        QVERIFY(!second.listen(book));
        instance.stop();
        QVERIFY(!askFromElsewhere(book));
        QCOMPARE(asked.count(), 2);
    }

    // A socket left behind is taken over.
    void staleSocketIsReplaced() {
        QTemporaryDir dir;
        const QString book = dir.filePath("Data.mdb");
        testsupport::writeFile(book, "x");
        QString path;
        {
            platform::BookInstance first;
            QVERIFY(first.listen(book));
            auto* server = first.findChild<QLocalServer*>();
            QVERIFY(server);
            path = server->fullServerName();
        }
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(leaveStaleSocket(path));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!askFromElsewhere(book));
        platform::BookInstance instance;
        QVERIFY(instance.listen(book));
        QVERIFY(askFromElsewhere(book));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
