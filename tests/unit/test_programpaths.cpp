// Where the program finds its book and settings file (portable and
// installed layouts, a book named on the command line) and how it reads
// its command line.
#include "app/commandline.h"
#include "platform/programpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Makes the missing parent folders, so a test can name a file anywhere in its layout without
// preparing it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

// Each test builds its own folder tree and hands the folders to chooseProgramPaths, so the result
// does not depend on where the test program is or on the user's real settings.
class TestProgramPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layouts_data();
    void layouts();
    void installedCopyIsPrivateAndKept();
    void installedCopyIsNeverOpenToOthers();
    void commandLine_data();
    void commandLine();
};

// Folder names in the table: exe, config, cwd, books; "share" holds the
// installed default settings.
void TestProgramPaths::layouts_data() {
    QTest::addColumn<QStringList>("existing"); // files made before the choice
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("portable");

    // Settings beside the executable make the layout portable, and then the file in the current
    // folder is passed over. The installed row with the same cwd file below does use it.
    QTest::newRow("portable, current folder's book")
        << QStringList{"exe/Sarmalkent.ini", "cwd/Sarmalkent.ini"} << ""
        << "cwd/Data.mdb"
        << "exe/Sarmalkent.ini" << true;
    // A book named on the command line brings the settings from its own folder, which go before
    // those beside the executable.
    QTest::newRow("portable, named book with its own settings")
        << QStringList{"exe/Sarmalkent.ini", "books/Sarmalkent.ini"} << "../books/K.mdb"
        << "books/K.mdb"
        << "books/Sarmalkent.ini" << true;
    QTest::newRow("portable, named book without settings")
        << QStringList{"exe/Sarmalkent.ini"} << "../books/K.mdb"
        << "books/K.mdb"
        << "exe/Sarmalkent.ini" << true;
    // With no settings beside the book or the executable, the file in the config folder is used,
    // made from the installed default.
    QTest::newRow("installed, first start") << QStringList{} << ""
                                            << "cwd/Data.mdb"
                                            << "config/Sarmalkent.ini" << false;
    QTest::newRow("installed, book folder with its settings")
        << QStringList{"cwd/Sarmalkent.ini"} << ""
        << "cwd/Data.mdb"
        << "cwd/Sarmalkent.ini" << false;
    QTest::newRow("installed, named book, relative path")
        << QStringList{"books/Sarmalkent.ini"} << "../books/K.mdb"
        << "books/K.mdb"
        << "books/Sarmalkent.ini" << false;
    QTest::newRow("installed, named book without settings") << QStringList{} << "../books/K.mdb"
                                                            << "books/K.mdb"
                                                            << "config/Sarmalkent.ini" << false;
}

void TestProgramPaths::layouts() {
    QFETCH(QStringList, existing);
    QFETCH(QString, argument);
    QFETCH(QString, book);
    QFETCH(QString, ini);
    QFETCH(bool, portable);

    QTemporaryDir dir;
    const QDir root(dir.path());
    writeFile(root.filePath("share/Sarmalkent.ini"), "[Veritabani]\nSifre=varsayilan\n");
    // Each file holds its own path as its value, so its text also tells where it came from.
    for (const QString& f : existing)
        writeFile(root.filePath(f), "[Veritabani]\nSifre=" + f.toUtf8() + "\n");
    // These folders exist even in rows that put no file in them. "config" is left out on purpose:
    // on the first start it has to be made along with the copy.
    for (const char* folder : {"exe", "cwd", "books"})
        root.mkpath(folder);

    ProgramFolders folders;
    folders.executableFolder = root.filePath("exe");
    folders.configFolder = root.filePath("config");
    folders.defaultSettings = root.filePath("share/Sarmalkent.ini");
    folders.currentFolder = root.filePath("cwd");

    const ProgramPaths paths = chooseProgramPaths(folders, argument);
    QCOMPARE(paths.portable, portable);
    // A named book is relative to the currentFolder passed in, so the path may still read
    // cwd/../books/K.mdb; cleanPath makes that books/K.mdb.
    QCOMPARE(QDir::cleanPath(paths.bookFile), root.filePath(book));
    QCOMPARE(QDir::cleanPath(paths.iniFile), root.filePath(ini));
    // The installed layout's first start copies the default; nothing is
    // written anywhere else.
    const bool fromDefault = ini.startsWith("config/");
    // Checked in both directions: the copy is there when it is the chosen file, and absent when
    // another settings file was found.
    QCOMPARE(QFile::exists(root.filePath("config/Sarmalkent.ini")), fromDefault);
    if (fromDefault)
        QCOMPARE(readFile(paths.iniFile), readFile(folders.defaultSettings));
    // Choosing only names the book; making or opening it is left to the caller.
    QVERIFY(!QFile::exists(root.filePath(book)));
}

void TestProgramPaths::installedCopyIsPrivateAndKept() {
    QTemporaryDir dir;
    const QDir root(dir.path());
    writeFile(root.filePath("share/Sarmalkent.ini"), "[Veritabani]\nSifre=varsayilan\n");
    ProgramFolders folders{root.filePath("exe"), root.filePath("config"),
                           root.filePath("share/Sarmalkent.ini"), root.filePath("cwd")};
    const QString ini = chooseProgramPaths(folders, QString()).iniFile;
    // It holds the book's password: readable by its owner only.
    QCOMPARE(QFile::permissions(ini) & 0x0077, QFileDevice::Permissions{});
    // The user's own settings are never replaced by the default again.
    writeFile(ini, "[Gorunum]\nB1=0\n");
    // The second start finds the changed file and must leave it as it is.
    chooseProgramPaths(folders, QString());
    QCOMPARE(readFile(ini), QByteArray("[Gorunum]\nB1=0\n"));
    // Without an installed default nothing is made.
    QTemporaryDir other;
    ProgramFolders bare{other.filePath("exe"), other.filePath("config"), QString(),
                        other.filePath("cwd")};
    // The path is still returned, so the caller must be ready for a settings file that does not
    // exist.
    QVERIFY(!QFile::exists(chooseProgramPaths(bare, QString()).iniFile));
}

// The copy holds the book's password, so it must not be readable by others
// even for a moment: no file in the folder has its permissions changed
// while the copy is made (as a copy made with the default's mode and then
// narrowed would), and the copy ends owner-only; so it never was anything
// else. The kernel queues the folder's events as they happen.
void TestProgramPaths::installedCopyIsNeverOpenToOthers() {
    QTemporaryDir dir;
    const QDir root(dir.path());
    writeFile(root.filePath("share/Sarmalkent.ini"), "[Veritabani]\nSifre=varsayilan\n");
    // The default is readable by everyone, as an installed file usually is, so a copy that took
    // over its mode would show up in the checks.
    QVERIFY(QFile::setPermissions(root.filePath("share/Sarmalkent.ini"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // A watch can only be set on an existing folder, so it is made here before the copy.
    QVERIFY(root.mkpath("config"));
    ProgramFolders folders{root.filePath("exe"), root.filePath("config"),
                           root.filePath("share/Sarmalkent.ini"), root.filePath("cwd")};

    // Non-blocking, so that the reading loop ends when the queue is empty and does not wait for
    // further events.
    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(events >= 0);
    // The watch must be in place before the copy starts. A file may appear by being created under
    // its final name or by being renamed to it, so both events are asked for.
    QVERIFY(::inotify_add_watch(events, QFile::encodeName(folders.configFolder).constData(),
                                IN_ATTRIB | IN_CREATE | IN_MOVED_TO) >= 0);
    const QString ini = chooseProgramPaths(folders, QString()).iniFile;

    QStringList changed;
    bool appeared = false;
    // The buffer is read as inotify_event structures and needs their alignment.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event about the folder itself has no name. A change of its permissions is still
            // recorded, as an empty entry, and fails the test as well.
            const QString name = event->len ? QFile::decodeName(event->name) : QString();
            if (event->mask & IN_ATTRIB)
                changed << name;
            if ((event->mask & (IN_CREATE | IN_MOVED_TO)) &&
                name == QLatin1String("Sarmalkent.ini"))
                appeared = true;
            // Events differ in length: a header of 16 bytes, then the name padded with zeros.
            // "Sarmalkent.ini" takes 15 bytes with its zero, padded to 16, so the step is 32.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(events);
    // Without this, a watch that reported nothing would pass the next check for the wrong reason.
    QVERIFY(appeared);
    QCOMPARE(changed, QStringList());
    // In Qt's permission flags 0x0070 is the group and 0x0007 the others. The owner's bits lie
    // higher and are left out.
    QCOMPARE(QFile::permissions(ini) & 0x0077, QFileDevice::Permissions{});
    QCOMPARE(readFile(ini), readFile(folders.defaultSettings));
    // Nothing else is left in the folder.
    QCOMPARE(QDir(folders.configFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Sarmalkent.ini"});
}

void TestProgramPaths::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    // The action goes through the table as an int, so the enum needs no meta-type declaration.
    QTest::addColumn<QString>("book");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << int(A::Run) << "";
    QTest::newRow("a book") << QStringList{"Kitap.mdb"} << int(A::Run) << "Kitap.mdb";
    QTest::newRow("help") << QStringList{"--help"} << int(A::Help) << "";
    // Help wins over a book that was already read, so the order of the arguments does not matter
    // here.
    QTest::newRow("help after a book") << QStringList{"K.mdb", "-h"} << int(A::Help) << "";
    QTest::newRow("version") << QStringList{"--version"} << int(A::Version) << "";
    QTest::newRow("short version") << QStringList{"-v"} << int(A::Version) << "";
    QTest::newRow("two books") << QStringList{"a.mdb", "b.mdb"} << int(A::Invalid) << "";
    QTest::newRow("unknown option") << QStringList{"--xyz"} << int(A::Invalid) << "";
    // An empty argument is an error and is not treated like a missing one, which would open the
    // default book.
    QTest::newRow("empty name") << QStringList{""} << int(A::Invalid) << "";
    // After "--" a leading dash no longer marks an option, which is the way to open a book with
    // such a name.
    QTest::newRow("a dash name after --")
        << QStringList{"--", "-eski.mdb"} << int(A::Run) << "-eski.mdb";
    QTest::newRow("stdin dash is a name") << QStringList{"-"} << int(A::Run) << "-";
}

void TestProgramPaths::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, book);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(int(line.action), action);
    // The book is compared for Run only, so the empty names in the other rows are mere fillers.
    if (line.action == CommandLine::Action::Run)
        QCOMPARE(line.book, book);
    // A refused command line must say why, but the wording is left free.
    if (line.action == CommandLine::Action::Invalid)
        QVERIFY(!line.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestProgramPaths)
#include "test_programpaths.moc"
