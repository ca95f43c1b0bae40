/*
 * Keeps a book open in one running copy per user, over a local socket. serverName() is the meeting
 * point: both sides work out the same name from the book's path, so nothing else has to be agreed.
 * The asking side, activateRunning(), blocks while it sends one line and reads one back. The
 * listening side works from the event loop: answer() replies to each request line and then emits
 * activationRequested().
 */
#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace platform {

namespace {

const QByteArray kRequest = "goster\n";
const QByteArray kAnswer = "tamam\n";

} // namespace

BookInstance::BookInstance(QObject* parent) : QObject(parent) {}

BookInstance::~BookInstance() {
    stop();
}

QString BookInstance::serverName(const QString& bookFile) {
    // Symbolic links and relative paths to one file resolve to the same canonical path, hence the
    // same name. A file that does not exist has no canonical path, and its absolute path is used
    // instead.
    const QFileInfo info(bookFile);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    // 24 hexadecimal digits keep 96 bits of the hash: enough to tell books apart, and short enough
    // for the limited length of a socket path.
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("sarmalkent-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool BookInstance::activateRunning(const QString& bookFile, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName(bookFile));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The reply may arrive in pieces, so this waits until a whole line is there. Each wait gets
    // the full timeoutMs anew.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == kAnswer;
}

bool BookInstance::listen(const QString& bookFile) {
    // The own server has to go first: when listening again for the same book, the probe below
    // would reach it and report the book as taken.
    stop();
    const QString name = serverName(bookFile);
    // A copy that is alive takes the connection (even while busy): the book
    // is its. A socket left behind refuses it and is removed. (Listening
    // would otherwise put a new socket in place of a live one.)
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(this);
    // Only the same user may ask.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &BookInstance::answer);
    // Set only once listening has succeeded, so a null m_server means that no book is listened
    // for.
    m_server = server;
    return true;
}

void BookInstance::stop() {
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

QString BookInstance::listenedName() const {
    return m_server ? m_server->serverName() : QString();
}

void BookInstance::answer() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Half a line stays in the socket's buffer until the next readyRead brings the rest.
            if (!socket->canReadLine())
                return;
            const bool asked = socket->readLine() == kRequest;
            if (asked) {
                socket->write(kAnswer);
                // The reply is sent off before the signal, so the asking copy need not wait for
                // what the receivers do. The socket is not touched after the signal.
                socket->flush();
            }
            socket->disconnectFromServer();
            if (asked)
                Q_EMIT activationRequested();
        });
    }
}

} // namespace platform
