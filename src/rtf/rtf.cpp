/*
 * Turns a document into plain text, and makes the image formats and resources for its pictures.
 * For text, the blocks are walked in order: those of merged-away cells are left out, and list
 * items get a label worked out from the list's format and their place in it. For pictures, a
 * file's first bytes decide its kind, its measures are brought to the units RTF uses, and
 * detail::pictureFormat makes the format. Restoring pictures takes that same last step from the
 * data kept in the document. Nothing is remembered between calls.
 */
#include "rtf/rtf.h"

#include "rtf/picture.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QtEndian>

#include <limits>

namespace rtf {

namespace {

// Letters count without a zero, hence the n - 1 in both places: 28 gives 27 % 26 = 1, "b", then 27
// / 26 = 1, "a", so "ab" follows "aa". Zero or less gives an empty string.
QString alphabetic(int n, bool upper) {
    QString out;
    for (; n > 0; n = (n - 1) / 26)
        out.prepend(QChar((upper ? u'A' : u'a') + (n - 1) % 26));
    return out;
}

// Values are taken greedily from the largest down; with pairs such as "cm" in the table no later
// correction is needed: 1994 gives m, cm, xc, iv. Numbers outside 1 to 4999 come back as plain
// digits.
QString roman(int n, bool upper) {
    static const std::pair<int, const char*> parts[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    if (n <= 0 || n >= 5000)
        return QString::number(n);
    QString out;
    for (const auto& [value, text] : parts) {
        for (; n >= value; n -= value)
            out += QLatin1String(text);
    }
    return upper ? out.toUpper() : out;
}

// An empty cell merged into the one before or above it: it shows no line.
bool isMergedAway(const QTextDocument* document, const QTextBlock& block) {
    // A block's length includes its separator, so an empty one has length 1.
    if (block.length() > 1)
        return false;
    const auto* table = qobject_cast<const QTextTable*>(document->frameAt(block.position()));
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(block.position());
    // Equal first and last positions mean the cell holds just this one empty paragraph. A merged
    // cell with text or several paragraphs keeps its lines.
    return cell.isValid() && cell.firstPosition() == cell.lastPosition() &&
           (cell.format().intProperty(CellMerge) & (CellMergeNext | CellMergeVerticalNext));
}

} // namespace

QString listLabel(const QTextBlock& block) {
    const QTextList* list = block.textList();
    if (!list)
        return {};
    const QTextListFormat f = list->format();
    const int start = f.hasProperty(ListStart) ? f.intProperty(ListStart) : 1;
    // itemNumber counts from 0: in a list starting at 5 the third item is 5 + 2 = 7.
    const int n = start + list->itemNumber(block);
    QString number;
    switch (f.style()) {
    case QTextListFormat::ListDisc:
        return QStringLiteral("\u2022");
    case QTextListFormat::ListCircle:
        return QStringLiteral("\u25E6");
    case QTextListFormat::ListSquare:
        return QStringLiteral("\u25AA");
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
        number = alphabetic(n, f.style() == QTextListFormat::ListUpperAlpha);
        break;
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        number = roman(n, f.style() == QTextListFormat::ListUpperRoman);
        break;
    case QTextListFormat::ListDecimal:
        number = QString::number(n);
        break;
    default:
        return {};
    }
    // Qt puts a full stop after the number unless told otherwise.
    const QString suffix =
        f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral(".");
    return f.numberPrefix() + number + suffix;
}

QString plainText(const QTextDocument* document) {
    QString out;
    if (!document)
        return out;
    bool first = true;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        if (isMergedAway(document, b))
            continue;
        // The line end goes before a block, not after it, so the text has none at its end and a
        // skipped block leaves no blank line.
        if (!first)
            out.append(QLatin1Char('\n'));
        first = false;
        // The empty paragraph that ends a document is no list item to show.
        const bool endsDocument = !b.next().isValid() && b.length() <= 1;
        const QString label = endsDocument ? QString() : listLabel(b);
        if (!label.isEmpty())
            out.append(label + QLatin1Char(' '));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            if (f.objectType() == KeptGroupObject) {
                // Kept groups are left out, but for footnote marks.
                const QString mark = f.stringProperty(KeptMark);
                // Neighbouring objects with equal formats share one fragment, one character for
                // each, so the mark is repeated by the fragment's length.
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
        // Reading past the end gives 0, so a short file fails the signature tests below instead of
        // being read out of bounds.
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
        // Right minus left and bottom minus top. A frame 2540 wide is one inch, which becomes 1440
        // twips below.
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
        // The same bounds in two units: 2880 at 1440 to the inch is two inches, so 5080 hundredths
        // of a millimetre and 2880 twips. The product is taken in 64 bits to leave it room.
        p.pixelWidth = int(qint64(w) * 2540 / unitsPerInch);
        p.pixelHeight = int(qint64(h) * 2540 / unitsPerInch);
        p.goalWidth = int(qint64(w) * 1440 / unitsPerInch);
        p.goalHeight = int(qint64(h) * 1440 / unitsPerInch);
    } else if (bytes.size() > 18 && (le16s(0) == 1 || le16s(0) == 2) && le16s(2) == 9) {
        // A metafile without the placeable header states no size, so the measures are left unset.
        p.type = QStringLiteral("wmetafile");
        p.typeParameter = 8;
        p.data = bytes;
    } else if (bytes.startsWith("BM") && bytes.size() > 14) {
        p.type = QStringLiteral("dibitmap");
        // The RTF form of a bitmap has no file header, so its 14 bytes are cut off.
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
        // The probe reads the file's own bytes, not p.data, because a bitmap there has lost its
        // header. Metafiles are left out, as their sizes are not in pixels.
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
        // At 15 twips to the pixel, an image 100 pixels wide gets 1500.
        p.goalWidth = int(p.pixelWidth * kTwipsPerPixel);
        p.goalHeight = int(p.pixelHeight * kTwipsPerPixel);
    } else if (p.goalWidth <= 0 && p.pixelWidth > 0 && p.pixelHeight > 0) {
        // For metafiles the size is in hundredths of a millimetre, 2540 to the inch. Placeable
        // ones normally have their goal already and do not come here.
        p.goalWidth = int(qint64(p.pixelWidth) * 1440 / 2540);
        p.goalHeight = int(qint64(p.pixelHeight) * 1440 / 2540);
    }
    // The largest value means no practical limit for a single picture.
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
            // An image without PictureData has nothing to rebuild its resource from.
            if (!f.isImageFormat() || !f.hasProperty(PictureData))
                continue;
            const QTextImageFormat image = f.toImageFormat();
            if (document->resource(QTextDocument::ImageResource, QUrl(image.name())).isValid())
                continue;
            // The returned format is dropped and the one in the text stays as it is: the call is
            // made for the resource it registers.
            detail::pictureFormat(document, detail::pictureOf(document, image), budget);
        }
    }
}

} // namespace rtf
