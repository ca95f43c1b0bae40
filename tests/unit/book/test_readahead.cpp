// The read-ahead file layer on its own, over a file layer of the test's that
// counts the reads reaching the file and can make them fail or come short:
// reads at and past the end of the file, a window fill that fails or comes
// short, and the window dropped at every lock, shared-memory lock, write and
// file control, so that nothing read before another program could have
// changed the file is served after.

#include "data/readahead.h"
#include "filelayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <vector>

namespace {

// What the test's layer does to reads of at least `from` bytes.
enum class Fault { None, Fail, Short };
struct Faults {
    Fault fault = Fault::None;
    int from = 0;
    int reads = 0; // reads that reached the file
} faults;

// Counts the reads reaching the file and makes them fail or come short.
// The shared memory is the test's own: only the calls matter here.
class FaultLayer : public testsupport::FileLayer {
public:
    int read(File& f, void* buffer, int amount, sqlite3_int64 offset) override {
        ++faults.reads;
        if (faults.fault != Fault::None && amount >= faults.from) {
            if (faults.fault == Fault::Fail)
                return SQLITE_IOERR_READ;
            // Half of it, the rest zeros, as the engine's layers report a short read.
            const int rc = FileLayer::read(f, buffer, amount / 2, offset);
            std::memset(static_cast<char*>(buffer) + amount / 2, 0, size_t(amount - amount / 2));
            return rc == SQLITE_OK ? SQLITE_IOERR_SHORT_READ : rc;
        }
        return FileLayer::read(f, buffer, amount, offset);
    }
    int shmMap(File&, int, int, int, void volatile** map) override {
        *map = m_sharedMemory;
        return SQLITE_OK;
    }
    int shmLock(File&, int, int, int) override { return SQLITE_OK; }
    void shmBarrier(File&) override {}
    int shmUnmap(File&, int) override { return SQLITE_OK; }

private:
    char m_sharedMemory[32768];
} faultLayer;

constexpr int FileBytes = 200000; // not a whole number of pages
constexpr int Page = 1024;

QByteArray pattern(int from, int length, char salt = 0) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(((from + i) * 7) % 251 + salt);
    return bytes;
}

// One file opened through the read-ahead layer with its window on.
class WindowedFile {
public:
    explicit WindowedFile(const QString& path) {
        sqlite3_vfs* layer = sqlite3_vfs_find(data::ReadAhead::vfsName());
        m_storage.resize(size_t(layer->szOsFile));
        m_file = reinterpret_cast<sqlite3_file*>(m_storage.data());
        m_path = QFile::encodeName(path);
        int out = 0;
        opened = layer->xOpen(layer, m_path.constData(), m_file,
                              SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE, &out) == SQLITE_OK;
        int on = 1;
        if (opened)
            m_file->pMethods->xFileControl(m_file, data::ReadAhead::fileControlForTests(), &on);
    }
    ~WindowedFile() {
        if (opened)
            m_file->pMethods->xClose(m_file);
    }
    // The bytes read and the engine's result code.
    std::pair<int, QByteArray> read(sqlite3_int64 offset, int amount = Page) {
        QByteArray buffer(amount, '\xee');
        const int rc = m_file->pMethods->xRead(m_file, buffer.data(), amount, offset);
        return {rc, buffer};
    }
    sqlite3_file* file() const { return m_file; }
    bool opened = false;

private:
    std::vector<char> m_storage;
    sqlite3_file* m_file = nullptr;
    QByteArray m_path;
};

// Changes bytes of the file the way another program would, past the layer.
void changeOutside(const QString& path, int offset, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestReadAhead : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private Q_SLOTS:
    void initTestCase() {
        // Under the read-ahead layer: the default one when that is first asked for.
        QVERIFY(faultLayer.install("sarmalkent-test-faults"));
    }

    void init() {
        faults = Faults();
        m_path = m_dir.filePath(QStringLiteral("dosya.bin"));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(pattern(0, FileBytes));
    }

    // Page after page to the end and beyond: every byte as in the file, a
    // few reads reaching the file, and the end reported as a short read
    // with zeros after the file's last byte.
    void readsToTheEndAndPast() {
        WindowedFile f(m_path);
        QVERIFY(f.opened);
        int offset = 0;
        for (; offset + Page <= FileBytes; offset += Page) {
            const auto [rc, bytes] = f.read(offset);
            QCOMPARE(rc, SQLITE_OK);
            QVERIFY2(bytes == pattern(offset, Page), qPrintable(QString::number(offset)));
        }
        QVERIFY2(faults.reads <= FileBytes / (64 * 1024) + 3,
                 qPrintable(QString::number(faults.reads)));
        const int tail = FileBytes - offset;
        const auto [rcEnd, atEnd] = f.read(offset);
        QCOMPARE(rcEnd, SQLITE_IOERR_SHORT_READ);
        QCOMPARE(atEnd, pattern(offset, tail) + QByteArray(Page - tail, '\0'));
        const auto [rcAt, at] = f.read(FileBytes);
        QCOMPARE(rcAt, SQLITE_IOERR_SHORT_READ);
        QCOMPARE(at, QByteArray(Page, '\0'));
        const auto [rcPast, past] = f.read(FileBytes + 5000);
        QCOMPARE(rcPast, SQLITE_IOERR_SHORT_READ);
        QCOMPARE(past, QByteArray(Page, '\0'));
        // A read that starts in a window and ends past it, then one that
        // goes back: both from the file as it is.
        const auto [rcCross, cross] = f.read(64 * 1024 - 100, 2 * Page);
        QCOMPARE(rcCross, SQLITE_OK);
        QCOMPARE(cross, pattern(64 * 1024 - 100, 2 * Page));
        const auto [rcBack, back] = f.read(Page);
        QCOMPARE(rcBack, SQLITE_OK);
        QCOMPARE(back, pattern(Page, Page));
    }

    // The window's fill fails or comes short: each read is served from the
    // file itself, right; when that fails too the error goes up, and
    // nothing half read is served afterwards.
    void failingOrShortWindowFills_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("fill fails") << int(Fault::Fail);
        QTest::newRow("fill comes short") << int(Fault::Short);
    }
    void failingOrShortWindowFills() {
        QFETCH(int, fault);
        WindowedFile f(m_path);
        QVERIFY(f.opened);
        faults.fault = Fault(fault);
        faults.from = 4 * Page + 1; // the window's fills, not the page reads
        for (int offset = 0; offset < 10 * Page; offset += Page) {
            const auto [rc, bytes] = f.read(offset);
            QCOMPARE(rc, SQLITE_OK);
            QCOMPARE(bytes, pattern(offset, Page));
        }
        // Every read fails: the error reaches the engine.
        faults.from = 1;
        const auto [rc, bytes] = f.read(10 * Page);
        QCOMPARE(rc, Fault(fault) == Fault::Fail ? SQLITE_IOERR_READ : SQLITE_IOERR_SHORT_READ);
        Q_UNUSED(bytes);
        // Mended: the same reads are right again, from a new window.
        faults = Faults();
        for (int offset = 10 * Page; offset < 20 * Page; offset += Page) {
            const auto [again, page] = f.read(offset);
            QCOMPARE(again, SQLITE_OK);
            QCOMPARE(page, pattern(offset, Page));
        }
    }

    // Another program changes bytes the window already holds. Without a
    // lock call the window serves the old bytes (inside one read
    // transaction that is right); each of these calls drops it, so that
    // the next read sees the file as it is.
    void everyLockAndChangeDropsTheWindow_data() {
        QTest::addColumn<QString>("call");
        for (const char* call : {"none", "lock", "unlock", "shm lock", "shm barrier", "shm map",
                                 "shm unmap", "write", "truncate", "file control"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void everyLockAndChangeDropsTheWindow() {
        QFETCH(QString, call);
        WindowedFile f(m_path);
        QVERIFY(f.opened);
        // Fills a window from the second page on.
        QCOMPARE(f.read(0).first, SQLITE_OK);
        QCOMPARE(f.read(Page).first, SQLITE_OK);
        const int reads = faults.reads;
        const QByteArray changed = pattern(3 * Page, Page, 1);
        changeOutside(m_path, 3 * Page, changed);

        sqlite3_file* file = f.file();
        const sqlite3_io_methods* m = file->pMethods;
        void volatile* map = nullptr;
        int value = 0;
        if (call == "lock")
            QCOMPARE(m->xLock(file, SQLITE_LOCK_SHARED), SQLITE_OK);
        else if (call == "unlock")
            QCOMPARE(m->xUnlock(file, SQLITE_LOCK_NONE), SQLITE_OK);
        else if (call == "shm lock")
            QCOMPARE(m->xShmLock(file, 0, 1, SQLITE_SHM_LOCK | SQLITE_SHM_SHARED), SQLITE_OK);
        else if (call == "shm barrier")
            m->xShmBarrier(file);
        else if (call == "shm map")
            QCOMPARE(m->xShmMap(file, 0, 32768, 0, &map), SQLITE_OK);
        else if (call == "shm unmap")
            QCOMPARE(m->xShmUnmap(file, 0), SQLITE_OK);
        else if (call == "write")
            QCOMPARE(m->xWrite(file, "x", 1, FileBytes - 1), SQLITE_OK);
        else if (call == "truncate")
            QCOMPARE(m->xTruncate(file, FileBytes - 1), SQLITE_OK);
        else if (call == "file control")
            QCOMPARE(m->xFileControl(file, SQLITE_FCNTL_HAS_MOVED, &value), SQLITE_OK);

        const auto [rc, bytes] = f.read(3 * Page);
        QCOMPARE(rc, SQLITE_OK);
        if (call == "none") {
            QCOMPARE(faults.reads, reads); // served from the window
            QCOMPARE(bytes, pattern(3 * Page, Page));
        } else {
            QCOMPARE(bytes, changed);
        }
    }
};

QTEST_GUILESS_MAIN(TestReadAhead)
#include "test_readahead.moc"
