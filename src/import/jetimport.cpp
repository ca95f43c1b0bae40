#include "import/jetimport.h"

#include "data/bookwriter.h"
#include "data/sqlite.h"
#include "import/jetheader.h"
#include "import/jetreader.h"
#include "import/pagebytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace import {
namespace {

// How often the progress callback hears from us.
constexpr qint64 kProgressStep = 32;

QString shown(const QString& fileName) {
    return QDir::toNativeSeparators(QFileInfo(fileName).fileName());
}

// What each record was when written, to compare with what reads back.
struct Written {
    QString konu;
    QString altkonu;
    QByteArray digest;
};

QByteArray digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

class Reporter {
public:
    Reporter(const ImportProgress& progress, qint64 total) : m_progress(progress), m_total(total) {}
    void step() {
        ++m_done;
        if (m_done % kProgressStep == 0)
            report();
    }
    void report() {
        if (m_progress && !m_progress(m_done, std::max(m_total, m_done)))
            throw ImportCancelled();
    }

private:
    const ImportProgress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
};

void syncFolder(const QString& fileName) {
    const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The mode the new book gets: the old file's read and write bits, or owner
// only when the old file cannot be looked at.
mode_t bookMode(const QString& oldFile) {
    struct stat info {};
    if (::stat(QFile::encodeName(oldFile).constData(), &info) != 0)
        return S_IRUSR | S_IWUSR;
    return info.st_mode & 0666;
}

// The new book while it is written and checked: an empty file we create
// ourselves (never one found under its name) in a folder of our own beside
// `near`, which mkdtemp makes readable, writable and enterable by us alone,
// so that no other user can read the book half written or put a file in
// its place for the engine to open. The folder goes, with whatever is left
// in it, when this goes out of scope.
class NewBookFile {
public:
    explicit NewBookFile(const QString& near)
        : m_dir(QFileInfo(near).absoluteDir().filePath(
              QStringLiteral(".%1.donusum-XXXXXX").arg(QFileInfo(near).fileName()))) {
        const QString folder = QDir::toNativeSeparators(QFileInfo(near).absolutePath());
        if (!m_dir.isValid())
            throw platform::Error(
                QStringLiteral("%1 klasörüne yazılamıyor: %2").arg(folder, m_dir.errorString()));
        m_file = m_dir.filePath(QFileInfo(near).fileName());
        const int fd =
            ::open(QFile::encodeName(m_file).constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            throw platform::Error(QStringLiteral("%1 klasörüne yazılamıyor: %2")
                                      .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
    }
    const QString& fileName() const { return m_file; }
    // Gives the finished book its mode; nobody else can reach it before
    // it leaves our folder.
    void setMode(mode_t mode) const {
        if (::chmod(QFile::encodeName(m_file).constData(), mode) != 0)
            throw platform::Error(QStringLiteral("Yeni kitabın izinleri verilemedi: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void requirePassword(const QString& password) {
    if (password.isEmpty())
        throw platform::Error(QStringLiteral(
            "Veritabanı şifresi boş: yeni kitap her zaman şifreyle korunur, şifresiz kitap "
            "yazılmaz. Dosya dönüştürülmedi, hiçbir şey yazılmadı."));
}

// Reads every record of the old book into a new book at `target`, then reads
// the new book back and compares.
ImportSummary writeAndVerify(const QString& jetFile, const QString& password, const QString& target,
                             const ImportProgress& progress) {
    const JetHeader header = readJetHeader(jetFile);
    checkJetPassword(header, password, jetFile);
    requirePassword(password);
    JetReader reader(jetFile);
    const QString table = QString::fromLatin1(kJetTable);
    const qint64 recorded = reader.recordedRowCount(table);

    ImportSummary summary;
    std::vector<Written> written;
    written.reserve(size_t(std::max<qint64>(recorded, 0)));
    QHash<QPair<QString, QString>, int> pairs;
    Reporter reporter(progress, 2 * recorded);
    reporter.report();
    {
        data::BookWriter writer(target, password, data::BookWriter::Target::EmptyFile);
        reader.readRows(table, {QStringLiteral("Konu"), QStringLiteral("Altkonu")},
                        QStringLiteral("Aciklama"), [&](const JetRow& row) {
                            const PageBytes page = pageBytes(row.page);
                            writer.addPage(row.texts[0], row.texts[1], page.bytes);
                            written.push_back({row.texts[0], row.texts[1], digestOf(page.bytes)});
                            if (page.recoded)
                                ++summary.recodedPages;
                            if (row.texts[0].isEmpty() || row.texts[1].isEmpty())
                                ++summary.emptyNames;
                            ++pairs[qMakePair(row.texts[0], row.texts[1])];
                            reporter.step();
                            return true;
                        });
        if (qint64(written.size()) < recorded)
            throw platform::Error(
                QStringLiteral("%1 bozuk: tabloda %2 kayıt olmalı, %3 kayıt okunabildi. Dosya "
                               "dönüştürülmedi.")
                    .arg(shown(jetFile))
                    .arg(recorded)
                    .arg(written.size()));
        writer.finish();
    }
    summary.records = qint64(written.size());
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        if (it.value() > 1) {
            summary.duplicatePairs << it.key();
            summary.duplicateRecords += it.value();
        }
    }
    std::sort(summary.duplicatePairs.begin(), summary.duplicatePairs.end());

    // Read the new book back: every record, in order, equal to what was written.
    data::SqliteDb db;
    if (db.open(target) != 0)
        throw platform::Error(
            QStringLiteral("Yeni kitap dosyası açılamadı: %1").arg(db.lastError()));
    db.key(password.toUtf8());
    data::SqliteStatement select(db,
                                 "SELECT Konu, Altkonu, Aciklama FROM Sarmalkent ORDER BY rowid");
    size_t index = 0;
    while (select.step()) {
        const bool equal = index < written.size() && select.columnText(0) == written[index].konu &&
                           select.columnText(1) == written[index].altkonu &&
                           digestOf(select.columnValue(2).toByteArray()) == written[index].digest;
        if (!equal)
            throw platform::Error(
                QStringLiteral("Yeni kitap denetlenirken %1. kayıt eskisiyle aynı çıkmadı; "
                               "dönüştürme yarıda bırakıldı, eski dosya olduğu gibi duruyor.")
                    .arg(index + 1));
        ++index;
        reporter.step();
    }
    if (index != written.size())
        throw platform::Error(
            QStringLiteral("Yeni kitapta %1 kayıt var, %2 olmalıydı; dönüştürme yarıda "
                           "bırakıldı, eski dosya olduğu gibi duruyor.")
                .arg(index)
                .arg(written.size()));
    reporter.report();
    return summary;
}

// Copies the file `from` to a new file `to` (never one found under that
// name) with the mode, and flushes it to the disk. Returns 0, or -1 with
// errno set and nothing left under `to`.
int copyFile(const char* from, const char* to, mode_t mode) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return -1;
    }
    int error = 0;
    char buffer[64 * 1024];
    while (error == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        for (ssize_t put = 0; error == 0 && put < got;) {
            const ssize_t n = ::write(out, buffer + put, size_t(got - put));
            if (n > 0)
                put += n;
            else if (n == 0)
                error = EIO;
            else if (errno != EINTR)
                error = errno;
        }
    }
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error == 0)
        return 0;
    ::unlink(to);
    errno = error;
    return -1;
}

SwapOperationForTests& swapOperationHook() {
    static SwapOperationForTests hook;
    return hook;
}

int swapStep(SwapStepForTests step, const QByteArray& from, const QByteArray& to) {
    if (const auto& hook = swapOperationHook())
        return hook(step, from.constData(), to.constData());
    return realSwapOperationForTests(step, from.constData(), to.constData());
}

// Converts into the new book file, then gives it the old file's mode.
void convertToNewFile(const QString& jetFile, const QString& password, const NewBookFile& book,
                      const ImportProgress& progress, ImportSummary* summary) {
    *summary = writeAndVerify(jetFile, password, book.fileName(), progress);
    book.setMode(bookMode(jetFile));
}

} // namespace

ImportCancelled::ImportCancelled()
    : platform::Error(QStringLiteral("Dönüştürme iptal edildi; hiçbir şey değişmedi.")) {}

QString ImportSummary::text() const {
    QStringList lines;
    lines << QStringLiteral("%1 kayıt dönüştürüldü ve denetlendi.").arg(records);
    if (!duplicatePairs.isEmpty())
        lines << QStringLiteral("%1 konu ve alt konu adı birden çok kayıtta geçiyor (%2 kayıt); "
                                "hepsi olduğu gibi alındı.")
                     .arg(duplicatePairs.size())
                     .arg(duplicateRecords);
    if (emptyNames > 0)
        lines << QStringLiteral("%1 kaydın konu ya da alt konu adı boş; olduğu gibi alındı.")
                     .arg(emptyNames);
    if (recodedPages > 0)
        lines << QStringLiteral("%1 sayfada Türkçe kod sayfasında olmayan karakterler vardı; "
                                "bunlar kaybolmadan yeni biçimde yazıldı.")
                     .arg(recodedPages);
    if (!backupFile.isEmpty())
        lines << QStringLiteral("Eski dosya %1 adıyla saklandı.").arg(shown(backupFile));
    return lines.join(QLatin1Char('\n'));
}

QString backupName(const QString& jetFile) {
    const QFileInfo info(jetFile);
    const QDir dir = info.absoluteDir();
    const QString base = info.completeBaseName();
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1.jet-yedek.mdb").arg(base)
                                    : QStringLiteral("%1.jet-yedek-%2.mdb").arg(base).arg(n);
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

ImportSummary convertJetBook(const QString& jetFile, const QString& password,
                             const QString& bookFile, const ImportProgress& progress) {
    if (QFileInfo::exists(bookFile) || QFileInfo(bookFile).isSymLink())
        throw platform::Error(QStringLiteral("%1 zaten var; üzerine yazılmaz. Başka bir ad verin.")
                                  .arg(shown(bookFile)));
    ImportSummary summary;
    const NewBookFile book(bookFile);
    convertToNewFile(jetFile, password, book, progress, &summary);
    // A link never replaces a file that appeared meanwhile.
    const QByteArray from = QFile::encodeName(book.fileName());
    const QByteArray to = QFile::encodeName(bookFile);
    if (::link(from.constData(), to.constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        throw platform::Error(QStringLiteral("%1 yazılamadı: %2").arg(shown(bookFile), reason));
    }
    syncFolder(bookFile);
    return summary;
}

ImportSummary convertJetBookInPlace(const QString& jetFile, const QString& password,
                                    const ImportProgress& progress) {
    ImportSummary summary;
    const NewBookFile book(jetFile);
    convertToNewFile(jetFile, password, book, progress, &summary);
    const QByteArray oldPath = QFile::encodeName(jetFile);
    const QByteArray newPath = QFile::encodeName(book.fileName());
    auto fail = [&](const QString& what, int error) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        throw platform::Error(
            QStringLiteral("%1: %2. Eski dosya olduğu gibi duruyor.").arg(what, reason));
    };
    // Keep the old file under its backup name before anything replaces it:
    // a hard link where the file system has them, else a copy. Both fail
    // rather than replace a file that appeared meanwhile, and the book's
    // own name keeps the old file all along.
    QString backup;
    bool kept = false;
    bool copying = false;
    int error = 0;
    for (int attempt = 0; attempt < 100 && !kept; ++attempt) {
        backup = backupName(jetFile);
        const QByteArray backupPath = QFile::encodeName(backup);
        if (!copying) {
            if (swapStep(SwapStepForTests::Link, oldPath, backupPath) == 0) {
                kept = true;
                continue;
            }
            error = errno;
            if (error == EEXIST)
                continue;
            // No hard links here (FAT, network shares): copy instead.
            copying = true;
        }
        if (swapStep(SwapStepForTests::Copy, oldPath, backupPath) == 0) {
            kept = true;
            continue;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    if (!kept)
        fail(QStringLiteral("Eski dosya %1 adıyla saklanamadı").arg(shown(backup)), error);
    syncFolder(jetFile);
    // One rename puts the new book in the old one's place.
    if (swapStep(SwapStepForTests::Rename, newPath, oldPath) != 0) {
        const int saved = errno;
        ::unlink(QFile::encodeName(backup).constData());
        fail(QStringLiteral("Yeni kitap %1 adına taşınamadı").arg(shown(jetFile)), saved);
    }
    syncFolder(jetFile);
    summary.backupFile = backup;
    return summary;
}

void setSwapOperationForTests(SwapOperationForTests operation) {
    swapOperationHook() = std::move(operation);
}

int realSwapOperationForTests(SwapStepForTests step, const char* from, const char* to) {
    switch (step) {
    case SwapStepForTests::Link:
        return ::link(from, to);
    case SwapStepForTests::Rename:
        return ::rename(from, to);
    case SwapStepForTests::Copy:
        return copyFile(from, to, bookMode(QFile::decodeName(from)));
    }
    errno = EINVAL;
    return -1;
}

} // namespace import
