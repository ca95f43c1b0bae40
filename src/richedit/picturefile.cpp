/*
 * Loads picture files, carries them over the clipboard and changes the size of pictures in a
 * document. Loading picks the way by the file's extension: raster kinds are decoded by Qt, while a
 * metafile is only checked through the RTF library and represented by a grey box. The original
 * bytes travel with the image in a clipboard format of their own, and pasting builds the
 * document's picture from those bytes, not from the decoded image. Problems with a file are thrown
 * as platform::Error with a message for the user; the document functions report failure through
 * their return value.
 */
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
#include <QSizeF>
#include <QTextCursor>
#include <QTextDocument>

namespace richedit {

namespace {

// Larger files are refused rather than read into memory whole.
constexpr qint64 maxPictureFileSize = 256LL * 1024 * 1024;
// Pictures with more pixels than this (or a side longer than maxPictureSide)
// are refused before they are decoded: their pixels alone would take
// hundreds of megabytes, and a page shows at most 4000 pixels a side.
constexpr qint64 maxPicturePixels = 64LL * 1024 * 1024;
constexpr int maxPictureSide = 30000;

// The Qt image reader of each raster kind; metafiles have none.
QByteArray readerFormat(const QString& extension) {
    // Expects the extension in lower case. The empty result is also how loadPictureFile recognizes
    // a metafile, which works because it has already turned unknown extensions away.
    if (extension == QLatin1String("bmp"))
        return "bmp";
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return "jpeg";
    if (extension == QLatin1String("gif"))
        return "gif";
    if (extension == QLatin1String("png"))
        return "png";
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        return "tiff";
    if (extension == QLatin1String("webp"))
        return "webp";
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
    // At least 1 pixel a side, so a format without a usable size still gives a valid image to
    // paint on.
    const QSize size(qBound(1, qRound(format.width()), 4000),
                     qBound(1, qRound(format.height()), 4000));
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(224, 224, 224));
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel outline is drawn one pixel past the rectangle's width and height, so without the
    // adjustment the right and bottom edges would fall outside the image.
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
    // The header's size is checked before any pixel is decoded.
    const QSize size = reader.size();
    // Both limits are needed: 40000 × 10 has few pixels but too long a side, and 10000 × 10000 has
    // acceptable sides but more than the 67108864 pixels allowed. The product is taken in 64 bits,
    // as it could overflow an int. A reader that cannot tell the size beforehand gives an invalid
    // one, and then read() decides.
    if (size.isValid() && (size.width() > maxPictureSide || size.height() > maxPictureSide ||
                           qint64(size.width()) * size.height() > maxPicturePixels))
        throw platform::Error(
            QStringLiteral("%1 resmi çok büyük (%2 × %3 piksel); en çok %4 piksel genişliğinde "
                           "ve yüksekliğinde, toplam %5 milyon pikselden küçük resimler eklenir")
                .arg(shownName(fileName))
                .arg(size.width())
                .arg(size.height())
                .arg(maxPictureSide)
                .arg(maxPicturePixels / (1024 * 1024)));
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
    return {QStringLiteral("bmp"),  QStringLiteral("emf"),  QStringLiteral("wmf"),
            QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
            QStringLiteral("png"),  QStringLiteral("tif"),  QStringLiteral("tiff"),
            QStringLiteral("webp"), QStringLiteral("ico"),  QStringLiteral("cur"),
            QStringLiteral("ani")};
}

bool canReadPictureKind(const QString& extension) {
    const QByteArray format = readerFormat(extension.toLower());
    // The supported formats depend on the image plugins Qt finds when the program runs, so the
    // answer can differ between systems. Metafiles give false, having no reader format.
    return !format.isEmpty() && QImageReader::supportedImageFormats().contains(format);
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
    // Tested before readAll, which would otherwise bring the whole file into memory first.
    if (file.size() > maxPictureFileSize)
        throw platform::Error(
            QStringLiteral("%1 resim dosyası çok büyük").arg(shownName(fileName)));
    picture.bytes = file.readAll();
    // readAll returns what it got even when reading broke off, so only the file's error state
    // tells a partial read from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(
            QStringLiteral("%1 resim dosyası okunamadı").arg(shownName(fileName)));

    picture.metafile = readerFormat(picture.extension).isEmpty();
    if (!picture.metafile && !canReadPictureKind(picture.extension))
        throw platform::Error(
            QStringLiteral("Bu sistem .%1 resimlerini okuyamıyor: Qt'nin bu tür için resim "
                           "eklentisi kurulu değil")
                .arg(picture.extension));
    if (!picture.metafile) {
        picture.image = readRaster(fileName, picture.bytes, readerFormat(picture.extension));
        return picture;
    }
    // A metafile must be one of the kind its extension names.
    QTextDocument scratch;
    // The scratch document only serves to have the bytes examined; the format that comes back
    // names the kind found in them. An EMF saved as .wmf therefore fails the test below, as does
    // data that gives no picture name.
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
    // The image form holds a single still picture; the original bytes keep an animated GIF whole
    // for programs that take this type.
    if (picture.extension == QLatin1String("gif"))
        data->setData(QStringLiteral("image/gif"), picture.bytes);
    if (picture.metafile)
        data->setData(metafileMimeType(picture.extension), picture.bytes);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    clipboard->setMimeData(data);
}

bool insertPictureFromMimeData(QTextCursor& cursor, const QMimeData* source) {
    // False means nothing was inserted, so the caller can go on to other forms of the same data.
    if (!source || !source->hasFormat(pictureMimeType()) || !cursor.document())
        return false;
    const QTextImageFormat format =
        rtf::makePicture(cursor.document(), source->data(pictureMimeType()));
    if (format.name().isEmpty())
        return false;
    cursor.insertImage(format);
    return true;
}

QTextImageFormat resizedPicture(const QTextImageFormat& format, const QSizeF& size) {
    // Rounded to whole pixels and limited first; the twips below are computed from these values,
    // so the shown size and the stored size agree.
    const int width = qBound(1, qRound(size.width()), maxShownPictureSide);
    const int height = qBound(1, qRound(size.height()), maxShownPictureSide);
    QTextImageFormat resized = format;
    resized.setWidth(width);
    resized.setHeight(height);
    const int twipsWide = qRound(rtf::pixelsToTwips(width));
    const int twipsHigh = qRound(rtf::pixelsToTwips(height));
    resized.setProperty(rtf::PictureGoalWidth, twipsWide);
    resized.setProperty(rtf::PictureGoalHeight, twipsHigh);
    // The goal size already is the final size. An older scale left in place, say 50, would apply
    // on top of it and halve the picture.
    resized.setProperty(rtf::PictureScaleX, 100);
    resized.setProperty(rtf::PictureScaleY, 100);
    // The object size is updated only where the format has one, so an ordinary picture does not
    // gain object properties.
    if (format.hasProperty(rtf::ObjectWidth) || format.hasProperty(rtf::ObjectHeight)) {
        resized.setProperty(rtf::ObjectWidth, twipsWide);
        resized.setProperty(rtf::ObjectHeight, twipsHigh);
    }
    return resized;
}

// A default QTextImageFormat counts as valid; an invalid format made into
// an image format does not.
QTextImageFormat pictureFormatAt(const QTextDocument* document, int position) {
    // The document's last character is its closing paragraph separator, never a picture, so the
    // position must lie before it; this also keeps position + 1 valid for the cursor below.
    if (!document || position < 0 || position + 1 >= document->characterCount() ||
        document->characterAt(position) != QChar::ObjectReplacementCharacter)
        return QTextFormat().toImageFormat();
    QTextCursor cursor(const_cast<QTextDocument*>(document));
    // A cursor reports the format of the character before it, so it has to stand just behind the
    // picture.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    return format.isImageFormat() ? format.toImageFormat() : QTextFormat().toImageFormat();
}

bool resizePictureAt(QTextDocument* document, int position, const QSizeF& size) {
    const QTextImageFormat format = pictureFormatAt(document, position);
    if (!format.isValid())
        return false;
    const QTextImageFormat resized = resizedPicture(format, size);
    // An unchanged size returns before any edit, so it adds no undo step.
    if (resized == format)
        return false;
    QTextCursor cursor(document);
    cursor.setPosition(position);
    // Selects exactly the one character that stands for the picture, so the new format reaches no
    // neighbouring text.
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.setCharFormat(resized);
    cursor.endEditBlock();
    return true;
}

} // namespace richedit
