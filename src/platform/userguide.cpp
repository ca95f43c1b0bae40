/*
 * Finds the sample book and gives each user a copy of it to open. userGuideBook() leads through
 * the steps: it returns an existing copy at once, and otherwise locates the sample, makes the
 * folder, and copies the settings file and then the book. Both folder functions look at the shared
 * overrides first, so a folder set there wins over the standard places.
 */
#include "platform/userguide.h"

#include "platform/error.h"
#include "platform/privatecopy.h"
#include "platform/programpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

const QString kBook = QStringLiteral("Data.mdb");
const QString kSettings = QStringLiteral("Sarmalkent.ini");

struct Folders {
    QString sample;
    QString copy;
};

// An empty field means that no override is set, which is the state at start.
Folders& overrides() {
    static Folders folders;
    return folders;
}

} // namespace

QString sampleBookFolder() {
    if (!overrides().sample.isEmpty())
        return overrides().sample;
    const QString installed = installedDataPath(QStringLiteral("ornek-kitap"));
    // The book file decides, not the folder: a folder without the book falls through to the
    // executable's own.
    if (QFileInfo::exists(QDir(installed).filePath(kBook)))
        return installed;
    return QCoreApplication::applicationDirPath();
}

QString guideCopyFolder() {
    if (!overrides().copy.isEmpty())
        return overrides().copy;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("kilavuz"));
}

QString userGuideBook() {
    const QDir copy(guideCopyFolder());
    const QString book = copy.filePath(kBook);
    // The book is copied last, so once it exists the settings step is over. It is returned as it
    // is, which keeps whatever the user wrote in it.
    if (QFileInfo::exists(book))
        return book;
    const QDir sample(sampleBookFolder());
    if (!QFileInfo::exists(sample.filePath(kBook)))
        throw Error(QStringLiteral("Kullanım kılavuzu bulunamadı: %1")
                        .arg(QDir::toNativeSeparators(sample.filePath(kBook))));
    if (!QDir().mkpath(copy.path()))
        throw Error(QStringLiteral("Kullanım kılavuzu için klasör oluşturulamadı: %1")
                        .arg(QDir::toNativeSeparators(copy.path())));
    // The settings file goes first: a book without it would be opened with
    // the wrong password. A settings file left from an earlier try is kept.
    const QString settings = copy.filePath(kSettings);
    // A sample without a settings file is no error; the step is then skipped. The copy happens
    // only when the user's folder has none yet.
    if (!QFileInfo::exists(settings) && QFileInfo::exists(sample.filePath(kSettings)) &&
        !copyPrivately(sample.filePath(kSettings), settings))
        throw Error(QStringLiteral("Kullanım kılavuzunun ayar dosyası kopyalanamadı: %1")
                        .arg(QDir::toNativeSeparators(settings)));
    if (!copyPrivately(sample.filePath(kBook), book))
        throw Error(QStringLiteral("Kullanım kılavuzu kopyalanamadı: %1")
                        .arg(QDir::toNativeSeparators(book)));
    return book;
}

void setGuideFoldersForTests(const QString& sampleFolder, const QString& copyFolder) {
    overrides() = {sampleFolder, copyFolder};
}

} // namespace platform
