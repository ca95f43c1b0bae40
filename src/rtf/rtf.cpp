#include "rtf/rtf.h"

#include "rtf/picture.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <QtEndian>

#include <limits>

namespace rtf {

namespace {

// A list item's label as it shows: the number with its prefix and suffix, or
// a bullet.
QString listLabel(const QTextBlock& block) {
    const QTextList* list = block.textList();
    if (!list)
        return {};
    switch (list->format().style()) {
    case QTextListFormat::ListDisc:
        return QStringLiteral("\u2022");
    case QTextListFormat::ListCircle:
        return QStringLiteral("\u25E6");
    case QTextListFormat::ListSquare:
        return QStringLiteral("\u25AA");
    default:
        return list->itemText(block);
    }
}

} // namespace

QString plainText(const QTextDocument* document) {
    QString out;
    if (!document)
        return out;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        if (b != document->begin())
            out.append(QLatin1Char('\n'));
        const QString label = listLabel(b);
        if (!label.isEmpty())
            out.append(label + QLatin1Char('\t'));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            if (f.objectType() == KeptGroupObject) {
                // Kept groups are left out, but for footnote marks.
                const QString mark = f.stringProperty(KeptMark);
                for (qsizetype i = 0; i < fragment.length(); ++i)
                    out.append(mark);
                continue;
            }
            for (const QChar c : fragment.text()) {
                if (c == QChar::LineSeparator)
                    out.append(QLatin1Char('\n'));
                else if (c != QChar::ObjectReplacementCharacter)
                    out.append(c);
            }
        }
    }
    return out;
}

QTextImageFormat makePicture(QTextDocument* document, const QByteArray& bytes) {
    detail::Picture p;
    const auto le32 = [&](qsizetype at) -> quint32 {
        return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
    };
    const auto le16s = [&](qsizetype at) -> qint16 {
        return at + 2 <= bytes.size() ? qFromLittleEndian<qint16>(bytes.constData() + at) : 0;
    };
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        p.type = QStringLiteral("pngblip");
        p.data = bytes;
    } else if (bytes.startsWith("\xFF\xD8\xFF")) {
        p.type = QStringLiteral("jpegblip");
        p.data = bytes;
    } else if (le32(0) == 1 && le32(40) == 0x464D4520) {
        // Enhanced metafile: its frame is in hundredths of a millimetre.
        p.type = QStringLiteral("emfblip");
        p.data = bytes;
        p.pixelWidth = int(le32(32)) - int(le32(24));
        p.pixelHeight = int(le32(36)) - int(le32(28));
    } else if (le32(0) == 0x9AC6CDD7 && bytes.size() > 22) {
        // Placeable Windows metafile: the RTF form holds it without its
        // 22-byte header, sized from the header's bounds and units per inch.
        const int unitsPerInch = le16s(14) > 0 ? le16s(14) : 1440;
        const int w = le16s(10) - le16s(6), h = le16s(12) - le16s(8);
        p.type = QStringLiteral("wmetafile");
        p.typeParameter = 8;
        p.data = bytes.mid(22);
        p.pixelWidth = int(qint64(w) * 2540 / unitsPerInch);
        p.pixelHeight = int(qint64(h) * 2540 / unitsPerInch);
        p.goalWidth = int(qint64(w) * 1440 / unitsPerInch);
        p.goalHeight = int(qint64(h) * 1440 / unitsPerInch);
    } else if (bytes.size() > 18 && (le16s(0) == 1 || le16s(0) == 2) && le16s(2) == 9) {
        p.type = QStringLiteral("wmetafile");
        p.typeParameter = 8;
        p.data = bytes;
    } else if (bytes.startsWith("BM") && bytes.size() > 14) {
        p.type = QStringLiteral("dibitmap");
        p.data = bytes.mid(14);
    } else {
        QImage image;
        if (!image.loadFromData(bytes))
            return QTextImageFormat();
        QBuffer buffer(&p.data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        p.type = QStringLiteral("pngblip");
    }
    if (p.pixelWidth <= 0 || p.pixelHeight <= 0) {
        QImage probe;
        if (p.type != QLatin1String("wmetafile") && p.type != QLatin1String("emfblip") &&
            probe.loadFromData(bytes)) {
            p.pixelWidth = probe.width();
            p.pixelHeight = probe.height();
        }
    }
    // Shown at its own size (one pixel a pixel on screen) until resized.
    if (p.goalWidth <= 0 && p.type != QLatin1String("wmetafile") &&
        p.type != QLatin1String("emfblip") && p.pixelWidth > 0 && p.pixelHeight > 0) {
        p.goalWidth = int(p.pixelWidth * kTwipsPerPixel);
        p.goalHeight = int(p.pixelHeight * kTwipsPerPixel);
    } else if (p.goalWidth <= 0 && p.pixelWidth > 0 && p.pixelHeight > 0) {
        p.goalWidth = int(qint64(p.pixelWidth) * 1440 / 2540);
        p.goalHeight = int(qint64(p.pixelHeight) * 1440 / 2540);
    }
    qint64 budget = std::numeric_limits<qint64>::max();
    return detail::pictureFormat(document, p, budget);
}

void restorePictures(QTextDocument* document) {
    if (!document)
        return;
    qint64 budget = std::numeric_limits<qint64>::max();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat() || !f.hasProperty(PictureData))
                continue;
            const QTextImageFormat image = f.toImageFormat();
            if (document->resource(QTextDocument::ImageResource, QUrl(image.name())).isValid())
                continue;
            detail::pictureFormat(document, detail::pictureOf(document, image), budget);
        }
    }
}

} // namespace rtf
