// The export's shared pieces that are not written in their header.

#include "export/exportparts.h"

#include "rtf/rtf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

namespace bookexport::detail {

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString pictureMime(const QTextImageFormat& image) {
    const QString type = image.property(rtf::PictureType).toString();
    if (type == QLatin1String("pngblip"))
        return QStringLiteral("image/png");
    if (type == QLatin1String("jpegblip"))
        return QStringLiteral("image/jpeg");
    return QString();
}

// The picture as the bytes of a file other programs read, with its type.
std::pair<QByteArray, QString> pictureFile(const QTextDocument* document,
                                           const QTextImageFormat& image) {
    const QString mime = pictureMime(image);
    const QByteArray data = image.property(rtf::PictureData).toByteArray();
    if (!mime.isEmpty() && !data.isEmpty())
        return {data, mime};
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(image.name()));
    QImage picture = qvariant_cast<QImage>(resource);
    if (picture.isNull())
        picture =
            QImage(qMax(1, int(image.width())), qMax(1, int(image.height())), QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return {png, QStringLiteral("image/png")};
}

// The file the picture numbered `number` goes to, in the "resimler" folder
// of the formats that keep pictures as files.
QString pictureFileName(int number, const QString& mime) {
    return QStringLiteral("resimler/r%1.%2")
        .arg(number)
        .arg(mime == QLatin1String("image/jpeg") ? QStringLiteral("jpg") : QStringLiteral("png"));
}

// What a picture is called in the written page: its data address, or the
// name of the file it went to.
using PictureSource = std::function<QString(const QTextDocument*, const QTextImageFormat&)>;

QString dataAddress(const QTextDocument* document, const QTextImageFormat& image) {
    const auto [bytes, mime] = pictureFile(document, image);
    return QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(bytes.toBase64()));
}

// Each picture of the document once, by its name, with its address.
QHash<QString, QString> pictureAddresses(const QTextDocument* document,
                                         const PictureSource& source) {
    QHash<QString, QString> addresses;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            if (addresses.contains(image.name()))
                continue;
            addresses.insert(image.name(), source(document, image));
        }
    }
    // Tables hold blocks too; QTextDocument::begin() walks them all.
    return addresses;
}

// Checks that the target's folder takes new files.
void checkWritableFolder(const Options& options) {
    if (!QFileInfo(QFileInfo(options.target).absolutePath()).isWritable())
        throw platform::Error(QStringLiteral("%1 yazılamadı: klasöre yazma izni yok.")
                                  .arg(shownPath(options.target)));
}

// Gives the finished file under a temporary name the target's name.
void renameIntoPlace(QTemporaryFile& done, const Options& options) {
    if (QFileInfo::exists(options.target) && !options.replace)
        throw platform::Error(QStringLiteral("%1 zaten var.").arg(shownPath(options.target)));
    if (std::rename(QFile::encodeName(done.fileName()).constData(),
                    QFile::encodeName(options.target).constData()) != 0)
        throw platform::Error(
            QStringLiteral("%1 yazılamadı: %2")
                .arg(shownPath(options.target), QString::fromLocal8Bit(std::strerror(errno))));
    done.setAutoRemove(false);
}

// A temporary file beside the target, closed, that the finished output is
// written to before it takes the target's name.
void openBeside(QTemporaryFile& file, const Options& options, const QString& suffix) {
    file.setFileTemplate(QFileInfo(options.target).absolutePath() +
                         QStringLiteral("/.disaaktar-XXXXXX.") + suffix);
    if (!file.open())
        throw platform::Error(
            QStringLiteral("%1 yazılamadı: %2").arg(shownPath(options.target), file.errorString()));
    file.close();
}

} // namespace bookexport::detail
