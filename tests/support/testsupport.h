#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

#include "platform/application.h"
#include "platform/messagedlg.h"

// Shared helpers for the test executables.
namespace testsupport {

struct Page {
    QString konu;
    QString altkonu;
    QByteArray aciklama;
};

// A small RTF page holding one paragraph of text.
QByteArray rtfPage(const QString& text);

// Writes a book file with the pages (encrypted when password is not empty).
void makeBook(const QString& fileName, const QString& password, const QList<Page>& pages);

// Limits the size of files this process may write, so that a write fails
// even for root; restores the limit when it goes out of scope.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// A temporary folder made the current folder, with its own settings file
// (holding the database password) and its own win.ini.
class Workspace {
public:
    explicit Workspace(const QString& databasePassword = QString());
    ~Workspace();
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString bookPath() const { return path(QStringLiteral("Data.mdb")); }
    QString iniPath() const { return path(QStringLiteral("Sarmalkent.ini")); }
    QString winIniPath() const { return path(QStringLiteral("win.ini")); }
    void makeBook(const QList<Page>& pages) const;

private:
    QTemporaryDir m_dir;
    QString m_password;
    QString m_oldCurrent;
};

} // namespace testsupport

// Like QTEST_MAIN, with the program's own application object.
#define SK_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char** argv) {                                                              \
        platform::Application app(argc, argv);                                                     \
        app.setTitle(QStringLiteral("Sarmalkent 2.3"));                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        platform::setUnattended(true);                                                             \
        platform::setRecordShownMessages(true);                                                    \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
