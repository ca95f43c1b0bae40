/*
 * Turns a parsed RTF picture into an image format for a QTextDocument, and turns such a format
 * back into a picture. pictureFormat() looks for something Qt can draw, registers it or a
 * placeholder as a document resource, works out the shown size, and stores the original bytes and
 * measurements as format properties. pictureOf() reads those properties back, so a picture shown
 * as a placeholder still keeps its data. Images without them are encoded as PNG, and a size
 * changed in the editor comes back as a new scale.
 */
#include "rtf/picture.h"

#include "rtf/rtf.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace rtf::detail {

namespace {

// One name for all pictures that cannot be drawn, so a document holds a single placeholder image.
const QString kPlaceholderName = QStringLiteral("rtfimage:placeholder");
constexpr double kMaxShownPixels = 4000; // about 42 inches
constexpr double kDefaultShownPixels = 96;

// Reads past the end give 0, so truncated data shows up as a zero field that the callers' checks
// handle.
quint32 readLe32(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 readLe16(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// A device-independent bitmap (as \dibitmap holds it) with the file header
// that Qt's BMP reader wants in front.
QByteArray bmpFile(const QByteArray& dib) {
    const quint32 headerSize = readLe32(dib, 0);
    // The first field is the header's own size, and 12 bytes is the smallest kind. An empty result
    // sends the caller to the placeholder.
    if (headerSize < 12 || headerSize > 256 || dib.size() < qsizetype(headerSize))
        return {};
    quint32 paletteBytes = 0;
    // The 12-byte header has 16-bit fields, with the bit count at 10, and three-byte palette
    // entries: 8 bits give 3 << 8 = 768 bytes.
    if (headerSize == 12) {
        const quint16 bits = readLe16(dib, 10);
        if (bits <= 8)
            paletteBytes = 3u << bits;
    } else {
        const quint16 bits = readLe16(dib, 14);
        const quint32 compression = readLe32(dib, 16);
        quint32 colours = readLe32(dib, 32);
        // A colour count of 0 means a full palette at 8 bits or fewer: 4 bits give 16 colours, or
        // 64 bytes.
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        // The cap also keeps a huge count from overflowing the sums below.
        if (colours > 256)
            colours = 256;
        paletteBytes = colours * 4;
        // Colour masks follow only the 40-byte header, three or four of them at four bytes each;
        // longer headers contain them.
        if (headerSize == 40 && (compression == 3 || compression == 6))
            paletteBytes += compression == 3 ? 12 : 16;
    }
    // Where the pixels start, counted from the file's start. A 40-byte header with 256 colours
    // gives 14 + 40 + 1024 = 1078.
    const quint32 offset = 14 + headerSize + paletteBytes;
    QByteArray file;
    file.reserve(14 + dib.size());
    file.append("BM", 2);
    char buf[4];
    qToLittleEndian<quint32>(quint32(14 + dib.size()), buf);
    file.append(buf, 4);
    file.append(4, '\0');
    qToLittleEndian<quint32>(offset, buf);
    file.append(buf, 4);
    file.append(dib);
    return file;
}

// A device-dependent bitmap (\wbitmap): rows top down, each widthBytes long.
// Only the kinds whose colours need no palette are drawn.
QImage ddbImage(const Picture& p) {
    const int w = p.pixelWidth, h = p.pixelHeight, stride = p.widthBytes;
    if (w <= 0 || h <= 0 || stride <= 0 || p.planes > 1 || w > 20000 || h > 20000)
        return {};
    // Multiplied in 64 bits because stride times height can exceed an int. This check is what
    // keeps the row copy below inside the data.
    if (qint64(stride) * h > p.data.size())
        return {};
    QImage::Format format;
    int minStride;
    switch (p.bitsPerPixel) {
    case 1:
        format = QImage::Format_Mono;
        // Rounded up to whole bytes: 10 pixels need 2.
        minStride = (w + 7) / 8;
        break;
    case 24:
        format = QImage::Format_BGR888;
        minStride = w * 3;
        break;
    case 32:
        format = QImage::Format_RGB32;
        minStride = w * 4;
        break;
    default:
        return {};
    }
    if (stride < minStride)
        return {};
    QImage image(w, h, format);
    if (image.isNull())
        return {};
    if (format == QImage::Format_Mono) {
        image.setColorCount(2);
        image.setColor(0, qRgb(0, 0, 0));
        image.setColor(1, qRgb(255, 255, 255));
    }
    // Copied row by row because the source's row length and QImage's own aligned one may differ.
    // Only the bytes that hold pixels are taken, so padding in the source is ignored.
    for (int y = 0; y < h; ++y)
        memcpy(image.scanLine(y), p.data.constData() + qint64(y) * stride, size_t(minStride));
    if (format == QImage::Format_BGR888)
        return image.convertToFormat(QImage::Format_RGB32);
    return image;
}

QImage placeholderImage() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter painter(&image);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(0, 0, 63, 63);
    painter.drawLine(0, 0, 63, 63);
    painter.drawLine(0, 63, 63, 0);
    return image;
}

double clampShown(double pixels) {
    // Written as a negation so that NaN also ends up as 1.
    if (!(pixels >= 1))
        return 1;
    return std::min(pixels, kMaxShownPixels);
}

bool isMetafile(const QString& type) {
    return type == QLatin1String("wmetafile") || type == QLatin1String("emfblip") ||
           type == QLatin1String("pmmetafile") || type == QLatin1String("macpict");
}

// Named by content, so the same picture inserted twice shares one resource. The type is hashed
// too, which separates equal bytes declared as different kinds.
QString resourceName(const Picture& p) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(p.type.toUtf8());
    hash.addData(p.data);
    return QStringLiteral("rtfimage:") + QString::fromLatin1(hash.result().toHex());
}

} // namespace

// `budget` is the number of decoded bytes still allowed. It is reduced here, so a caller can pass
// the same variable for a series of pictures.
QTextImageFormat pictureFormat(QTextDocument* document, const Picture& p, qint64& budget) {
    QByteArray drawable;
    QImage decoded;
    if (p.type == QLatin1String("pngblip") || p.type == QLatin1String("jpegblip"))
        drawable = p.data;
    else if (p.type == QLatin1String("dibitmap"))
        drawable = bmpFile(p.data);
    else if (p.type == QLatin1String("wbitmap"))
        decoded = ddbImage(p);

    QSize natural;
    if (!drawable.isEmpty()) {
        QBuffer buffer(&drawable);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The size comes from the image header without decoding the pixels. Data whose size cannot
        // be read is treated as not drawable.
        natural = reader.size();
        if (!natural.isValid() || natural.isEmpty())
            drawable.clear();
    } else if (!decoded.isNull()) {
        natural = decoded.size();
    }
    QString name;
    // Estimated at four bytes per pixel: 1000 by 500 costs 2,000,000.
    const qint64 pixelBytes =
        natural.isValid() ? qint64(natural.width()) * natural.height() * 4 : 0;
    if ((!drawable.isEmpty() || !decoded.isNull()) && pixelBytes <= budget) {
        budget -= pixelBytes;
        name = resourceName(p);
        const QUrl url(name);
        if (!document->resource(QTextDocument::ImageResource, url).isValid()) {
            // Qt decodes a byte-array resource the first time it is drawn.
            if (!drawable.isEmpty())
                document->addResource(QTextDocument::ImageResource, url, drawable);
            else
                document->addResource(QTextDocument::ImageResource, url, decoded);
        }
    } else {
        // `natural` is left as it is, so a picture refused for the budget still takes up its own
        // size on the page.
        name = kPlaceholderName;
        const QUrl url(name);
        if (!document->resource(QTextDocument::ImageResource, url).isValid())
            document->addResource(QTextDocument::ImageResource, url, placeholderImage());
    }

    const double sx = (p.scaleX > 0 ? p.scaleX : 100) / 100.0;
    const double sy = (p.scaleY > 0 ? p.scaleY : 100) / 100.0;
    double w, h;
    // Sources of size in order of preference: the goal size, the decoded image's size, then the
    // declared width and height.
    if (p.goalWidth > 0 && p.goalHeight > 0) {
        w = p.goalWidth / kTwipsPerPixel * sx;
        h = p.goalHeight / kTwipsPerPixel * sy;
    } else if (natural.isValid() && !natural.isEmpty()) {
        w = natural.width() * sx;
        h = natural.height() * sy;
    } else if (isMetafile(p.type) && p.pixelWidth > 0 && p.pixelHeight > 0) {
        // Metafile extents are in hundredths of a millimetre.
        w = p.pixelWidth * 96.0 / 2540.0 * sx;
        // An extent of 2540 is one inch, so it gives 96 pixels at scale 100.
        h = p.pixelHeight * 96.0 / 2540.0 * sy;
    } else if (p.pixelWidth > 0 && p.pixelHeight > 0) {
        w = p.pixelWidth * sx;
        h = p.pixelHeight * sy;
    } else {
        w = h = kDefaultShownPixels;
    }

    QTextImageFormat format;
    format.setName(name);
    // Each side is limited on its own, so 8000 by 100 becomes 4000 by 100.
    format.setWidth(clampShown(w));
    format.setHeight(clampShown(h));
    format.setProperty(PictureData, p.data);
    format.setProperty(PictureType, p.type);
    format.setProperty(PictureTypeParameter, p.typeParameter);
    format.setProperty(PicturePixelWidth, p.pixelWidth);
    format.setProperty(PicturePixelHeight, p.pixelHeight);
    format.setProperty(PictureGoalWidth, p.goalWidth);
    format.setProperty(PictureGoalHeight, p.goalHeight);
    format.setProperty(PictureScaleX, p.scaleX);
    format.setProperty(PictureScaleY, p.scaleY);
    // Raw bitmap rows cannot be interpreted without these three values; for other types they are
    // left out and read back as 0.
    if (p.type == QLatin1String("wbitmap")) {
        format.setProperty(PictureBitsPerPixel, p.bitsPerPixel);
        format.setProperty(PicturePlanes, p.planes);
        format.setProperty(PictureWidthBytes, p.widthBytes);
    }
    return format;
}

Picture pictureOf(const QTextDocument* document, const QTextImageFormat& format) {
    Picture p;
    if (format.hasProperty(PictureData)) {
        p.data = format.property(PictureData).toByteArray();
        p.type = format.stringProperty(PictureType);
        p.typeParameter = format.intProperty(PictureTypeParameter);
        p.pixelWidth = format.intProperty(PicturePixelWidth);
        p.pixelHeight = format.intProperty(PicturePixelHeight);
        p.goalWidth = format.intProperty(PictureGoalWidth);
        p.goalHeight = format.intProperty(PictureGoalHeight);
        // A missing property would read as 0, so the default of 100 percent is given explicitly.
        p.scaleX = format.hasProperty(PictureScaleX) ? format.intProperty(PictureScaleX) : 100;
        p.scaleY = format.hasProperty(PictureScaleY) ? format.intProperty(PictureScaleY) : 100;
        p.bitsPerPixel = format.intProperty(PictureBitsPerPixel);
        p.planes = format.intProperty(PicturePlanes);
        p.widthBytes = format.intProperty(PictureWidthBytes);
    } else {
        // A resource may be held as an image, a pixmap or encoded bytes; anything else leaves the
        // image null and returns a picture without data.
        const QVariant resource =
            document->resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (resource.userType() == QMetaType::QImage)
            image = resource.value<QImage>();
        else if (resource.userType() == QMetaType::QPixmap)
            image = resource.value<QPixmap>().toImage();
        else if (resource.userType() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        if (image.isNull())
            return p;
        QBuffer buffer(&p.data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        p.type = QStringLiteral("pngblip");
        p.pixelWidth = image.width();
        p.pixelHeight = image.height();
        const double w = format.width() > 0 ? format.width() : image.width();
        const double h = format.height() > 0 ? format.height() : image.height();
        // The goal size carries the shown size, while the pixel fields keep the image's real one.
        p.goalWidth = int(std::lround(w * kTwipsPerPixel));
        p.goalHeight = int(std::lround(h * kTwipsPerPixel));
        return p;
    }
    // The shown size may have been changed in the editor: like the rich edit
    // control, keep the goal size and change the scale.
    const auto scaleFor = [](double shownPixels, int goal, int current) {
        if (goal <= 0 || shownPixels <= 0)
            return current;
        // The percentage that would produce the shown size: a goal worth 100 pixels shown at 150
        // gives 150.
        const double want = shownPixels * kTwipsPerPixel * 100.0 / goal;
        const double now = goal * (current > 0 ? current : 100) / 100.0 / kTwipsPerPixel;
        // Two cases keep the stored scale. A difference under half a pixel is no real resize, and
        // a computed size outside clampShown()'s limits means the shown size came from the clamp,
        // as when 5000 pixels are shown as 4000.
        if (std::abs(now - shownPixels) < 0.5 || std::abs(now - clampShown(now)) > 0.5)
            return current;
        return int(std::clamp(std::lround(want), 1L, 100000L));
    };
    // Width and height are handled separately, so stretching one side changes only that side's
    // scale.
    if (format.hasProperty(QTextFormat::ImageWidth))
        p.scaleX = scaleFor(format.width(), p.goalWidth, p.scaleX);
    if (format.hasProperty(QTextFormat::ImageHeight))
        p.scaleY = scaleFor(format.height(), p.goalHeight, p.scaleY);
    return p;
}

} // namespace rtf::detail
