#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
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

// Writes the bytes to the file, replacing what it held.
void writeFile(const QString& name, const QByteArray& bytes);
// The file's bytes, "<none>" when it cannot be read.
QByteArray fileBytes(const QString& name);

// The image as the bytes of a file of the format ("PNG", "JPEG", "BMP", ...).
QByteArray imageBytes(const QImage& image, const char* format = "PNG");
// A picture of one colour as the bytes of a file of the format.
QByteArray imageBytes(const char* format, QSize size, QColor colour);
// A small picture of one colour as PNG bytes.
QByteArray pngBytes(QSize size = QSize(8, 8), QColor colour = Qt::red);

// Writes a book file with the pages (encrypted when password is not empty).
void makeBook(const QString& fileName, const QString& password, const QList<Page>& pages);

// The pages of an encrypted book file as the engine sees them once
// deciphered with the book's key (the first page without its salt), in file
// order. Their seals are not checked: a damaged page comes out as noise.
QList<QByteArray> decipheredPages(const QString& fileName, const QString& password);
// The book file's page size and the bytes each page keeps for its IV and seal.
constexpr int BookPageBytes = 1024;
constexpr int BookPageReserve = 48;

// A page longer than several file pages, ending in bigPageTail().
QByteArray bigPage();
QByteArray bigPageTail();
// Adds a page to a book and returns its bookmark: with the rowid given, or
// else at the end. Added after the book was made, a big page's pieces are
// the last pages of the file, the piece holding its end the very last.
qint64 appendPage(const QString& fileName, const QString& password, const Page& page,
                  qint64 rowid = 0);

// Damage done to a book file outside the program, to its last page: one
// byte changed, the file cut short inside the page, or the page zeroed.
enum class Damage { ChangedByte, CutShort, Zeroed };
void damageLastPage(const QString& fileName, Damage damage);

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
    // A folder of the user's own, apart from the book's: the recent list
    // ("kitaplar.ini"), the installed sample ("ornek-kitap") and the user
    // guide's copy ("veri/kilavuz").
    QString userPath(const QString& name) const { return m_userDir.filePath(name); }
    void makeBook(const QList<Page>& pages) const;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_userDir;
    QString m_password;
    QString m_oldCurrent;
    QByteArray m_oldConfigHome;
    QByteArray m_oldCacheHome;
    QByteArray m_oldDataHome;
};

// Run as root, gives up root for the rest of the process (to nobody and
// nogroup), so that file permissions hold; false when that fails.
bool dropRootPrivileges();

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
