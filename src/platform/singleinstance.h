#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// One window per book and user: a running copy listens on a local socket
// named from the book's canonical path and the user's id; a second start on
// the same book asks that copy to bring its window to the front and ends.
class BookInstance : public QObject {
    Q_OBJECT
public:
    explicit BookInstance(QObject* parent = nullptr);
    ~BookInstance() override;

    // The socket's name for the book (a hash: the path itself stays private).
    static QString serverName(const QString& bookFile);
    // Asks a copy that has the book open to show its window; true when one
    // answered within the time.
    static bool activateRunning(const QString& bookFile, int timeoutMs = 2000);

    // Listens for the book, in place of the one listened for before. A
    // socket left behind by a copy that ended without removing it is taken
    // over; one whose copy still answers is left to it (false).
    bool listen(const QString& bookFile);
    void stop();
    QString listenedName() const;

Q_SIGNALS:
    // Another start asked for this book's window.
    void activationRequested();

private:
    void answer();
    QLocalServer* m_server = nullptr;
};

} // namespace platform
