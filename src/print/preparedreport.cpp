/*
 * Stores a topic page in a report file, reads it back, and writes it as a PDF. The save and load
 * functions mirror each other: marker, format number, then the three texts in the same order, so a
 * change to one needs the same change in the other. Both writers go through QSaveFile, which
 * leaves an existing file untouched until commit() succeeds.
 */
#include "print/preparedreport.h"

#include "platform/error.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace print {

namespace {

const QByteArray marker = QByteArrayLiteral("SARMALKENT RAPOR\n");
constexpr quint32 formatVersion = 1;

platform::Error cannotWrite(const QString& fileName) {
    return platform::Error(
        QStringLiteral("%1 dosyası yazılamadı").arg(QDir::toNativeSeparators(fileName)));
}

platform::Error notAReport(const QString& fileName) {
    return platform::Error(
        QStringLiteral("%1 bir rapor dosyası değil").arg(QDir::toNativeSeparators(fileName)));
}

} // namespace

void savePreparedReport(const QString& fileName, const TopicPage& page) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(fileName);
    // Written as plain bytes, not through the stream, which would put a length in front and defeat
    // the comparison on loading.
    file.write(marker);
    QDataStream out(&file);
    // The fixed stream version keeps the byte layout the same under later Qt releases; loading
    // must name the same one.
    out.setVersion(QDataStream::Qt_6_0);
    out << formatVersion << page.konu << page.altkonu << page.aciklama;
    if (out.status() != QDataStream::Ok || !file.commit())
        throw cannotWrite(fileName);
}

TopicPage loadPreparedReport(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("%1 dosyası açılamadı").arg(QDir::toNativeSeparators(fileName)));
    // A file shorter than the marker yields fewer bytes and so fails the comparison too.
    if (file.read(marker.size()) != marker)
        throw notAReport(fileName);
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    TopicPage page;
    in >> version;
    // The number is checked before the texts are read, since another format could lay them out
    // differently.
    if (in.status() != QDataStream::Ok || version != formatVersion)
        throw notAReport(fileName);
    // QDataStream reads sizes with care: a damaged length fails the stream
    // rather than allocating what it claims.
    in >> page.konu >> page.altkonu >> page.aciklama;
    // Bytes left over after the last text also make the file invalid.
    if (in.status() != QDataStream::Ok || !file.atEnd())
        throw notAReport(fileName);
    return page;
}

PrintedPage savePdf(const QString& fileName, const TopicPage& page) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(fileName);
    PrintedPage printed;
    {
        // The writer lives in a block of its own so that it is finished with the file before
        // commit(). If begin() fails, the exception leaves the file uncommitted and the old one
        // stays.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Sarmalkent"));
        writer.setTitle(page.altkonu);
        setTopicPageLayout(&writer);
        QPainter painter;
        if (!painter.begin(&writer))
            throw cannotWrite(fileName);
        printed = drawTopicPage(painter, &writer, page);
        painter.end();
    }
    if (!file.commit())
        throw cannotWrite(fileName);
    return printed;
}

} // namespace print
