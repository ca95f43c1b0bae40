#include "richedit/picturefile.h"

#include "platform/error.h"
#include "rtf/rtf.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace richedit {

namespace {

// Larger files are refused rather than read into memory whole.
constexpr qint64 maxPictureFileSize = 256LL * 1024 * 1024;

// The Qt image reader of each raster kind; metafiles have none.
QByteArray readerFormat(const QString& extension) {
    if (extension == QLatin1String("bmp"))
        return "bmp";
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return "jpeg";
    if (extension == QLatin1String("gif"))
        return "gif";
    if (extension == QLatin1String("ico"))
        return "ico";
    if (extension == QLatin1String("cur") || extension == QLatin1String("ani"))
        return "cur";
    return {};
}

QString shownName(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

platform::Error unreadable(const QString& fileName) {
    return platform::Error(
        QStringLiteral("%1 resim dosyası okunamadı: dosya bozuk ya da uzantısının türünde değil")
            .arg(shownName(fileName)));
}

// A grey box of the metafile's shown size, with a frame, for the clipboard's
// image form.
QImage placeholder(const QTextImageFormat& format) {
    const QSize size(qBound(1, qRound(format.width()), 4000),
                     qBound(1, qRound(format.height()), 4000));
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(224, 224, 224));
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

QImage readRaster(const QString& fileName, const QByteArray& bytes, const QByteArray& format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The extension decides the kind: a PNG named .bmp is no bitmap.
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        throw unreadable(fileName);
    return image;
}

QString metafileMimeType(const QString& extension) {
    return extension == QLatin1String("emf") ? QStringLiteral("image/x-emf")
                                             : QStringLiteral("image/x-wmf");
}

} // namespace

QStringList pictureExtensions() {
    return {QStringLiteral("bmp"), QStringLiteral("emf"),  QStringLiteral("wmf"),
            QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
            QStringLiteral("ico"), QStringLiteral("cur"),  QStringLiteral("ani")};
}

QString pictureMimeType() {
    return QStringLiteral("application/x-sarmalkent-picture");
}

PictureFile loadPictureFile(const QString& fileName) {
    PictureFile picture;
    picture.fileName = fileName;
    picture.extension = QFileInfo(fileName).suffix().toLower();
    if (!pictureExtensions().contains(picture.extension))
        throw platform::Error(
            QStringLiteral("Bilinmeyen resim dosyası uzantısı (.%1)").arg(picture.extension));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("%1 resim dosyası açılamadı").arg(shownName(fileName)));
    if (file.size() > maxPictureFileSize)
        throw platform::Error(
            QStringLiteral("%1 resim dosyası çok büyük").arg(shownName(fileName)));
    picture.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(
            QStringLiteral("%1 resim dosyası okunamadı").arg(shownName(fileName)));

    picture.metafile = readerFormat(picture.extension).isEmpty();
    if (!picture.metafile) {
        picture.image = readRaster(fileName, picture.bytes, readerFormat(picture.extension));
        return picture;
    }
    // A metafile must be one of the kind its extension names.
    QTextDocument scratch;
    const QTextImageFormat format = rtf::makePicture(&scratch, picture.bytes);
    const QString type = format.property(rtf::PictureType).toString();
    const bool emf = picture.extension == QLatin1String("emf");
    if (format.name().isEmpty() ||
        type != (emf ? QLatin1String("emfblip") : QLatin1String("wmetafile")))
        throw unreadable(fileName);
    picture.image = placeholder(format);
    return picture;
}

void putPictureOnClipboard(const PictureFile& picture) {
    auto* data = new QMimeData;
    data->setImageData(picture.image);
    data->setData(pictureMimeType(), picture.bytes);
    if (picture.extension == QLatin1String("gif"))
        data->setData(QStringLiteral("image/gif"), picture.bytes);
    if (picture.metafile)
        data->setData(metafileMimeType(picture.extension), picture.bytes);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data);
}

bool insertPictureFromMimeData(QTextCursor& cursor, const QMimeData* source) {
    if (!source || !source->hasFormat(pictureMimeType()) || !cursor.document())
        return false;
    const QTextImageFormat format =
        rtf::makePicture(cursor.document(), source->data(pictureMimeType()));
    if (format.name().isEmpty())
        return false;
    cursor.insertImage(format);
    return true;
}

} // namespace richedit
