#include "richedit/embeddedobject.h"

#include "rtf/rtf.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QtEndian>

static void initObjectTemplates() {
    Q_INIT_RESOURCE(objects);
}

namespace richedit {

namespace {

constexpr quint32 oleVersion = 0x00000501;
constexpr quint32 formatLinked = 1;
constexpr quint32 formatEmbedded = 2;
constexpr quint32 packageEmbeddedFile = 0x00030000;
constexpr quint32 updateOnRequest = 3;
const char* const packageClass = "Package";
const QString markerKey = QStringLiteral("Sarmalkent-Nesne");
const QString markerIcon = QStringLiteral("simge");
const QString markerContent = QStringLiteral("icerik");

QByteArray ansi(const QString& text) {
    QStringEncoder encoder("windows-1254");
    if (!encoder.isValid())
        return text.toLatin1();
    QByteArray bytes = encoder.encode(text);
    bytes.replace('\0', '?');
    return bytes;
}

QString fromAnsi(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1254");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

// Writes little-endian numbers and strings.
class Out {
public:
    void u16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    }
    void u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    // NUL-ended.
    void zstring(const QByteArray& s) {
        bytes.append(s);
        bytes.append('\0');
    }
    // Length (with the NUL) first; an empty text is a length of 0 alone.
    void lengthPrefixed(const QByteArray& s) {
        if (s.isEmpty()) {
            u32(0);
            return;
        }
        u32(quint32(s.size() + 1));
        zstring(s);
    }
    void unicode(const QString& s) {
        u32(quint32(s.size()));
        for (QChar c : s)
            u16(c.unicode());
    }
    QByteArray bytes;
};

// Reads little-endian numbers and strings; any read past the end makes it
// fail, and it stays failed.
class In {
public:
    explicit In(const QByteArray& data, qsizetype from = 0, qsizetype to = -1)
        : m_data(data), m_at(from), m_end(to < 0 ? data.size() : to) {}
    bool ok() const { return m_ok; }
    qsizetype at() const { return m_at; }
    qsizetype left() const { return m_ok ? m_end - m_at : 0; }
    quint16 u16() {
        if (!need(2))
            return 0;
        const quint16 v = qFromLittleEndian<quint16>(m_data.constData() + m_at);
        m_at += 2;
        return v;
    }
    quint32 u32() {
        if (!need(4))
            return 0;
        const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_at);
        m_at += 4;
        return v;
    }
    QByteArray block(qint64 n) {
        if (n < 0 || !need(n))
            return {};
        const QByteArray b = m_data.mid(m_at, qsizetype(n));
        m_at += qsizetype(n);
        return b;
    }
    QByteArray zstring() {
        if (!m_ok)
            return {};
        const qsizetype nul = m_data.indexOf('\0', m_at);
        if (nul < 0 || nul >= m_end) {
            m_ok = false;
            return {};
        }
        const QByteArray s = m_data.mid(m_at, nul - m_at);
        m_at = nul + 1;
        return s;
    }
    QByteArray lengthPrefixed() {
        const quint32 n = u32();
        if (n == 0)
            return {};
        QByteArray s = block(n);
        // The text ends at its NUL.
        const qsizetype nul = s.indexOf('\0');
        if (nul >= 0)
            s.truncate(nul);
        return s;
    }
    QString unicode() {
        const quint32 n = u32();
        if (n > quint32(left() / 2)) {
            m_ok = false;
            return {};
        }
        QString s(qsizetype(n), Qt::Uninitialized);
        for (quint32 i = 0; i < n; ++i)
            s[qsizetype(i)] = QChar(u16());
        return s;
    }

private:
    bool need(qint64 n) {
        if (m_ok && n <= m_end - m_at)
            return true;
        m_ok = false;
        return false;
    }
    const QByteArray& m_data;
    qsizetype m_at;
    qsizetype m_end;
    bool m_ok = true;
};

QString extensionOf(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower();
}

// The name after the last "/" or "\": paths in object data may come from
// any system.
QString baseName(const QString& path) {
    const qsizetype cut =
        qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromAnsi(bytes);
}

QFont pictureFont(int pointSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    return font;
}

// A text's first lines on a white sheet.
QImage textPicture(const QByteArray& bytes) {
    constexpr int maxLines = 12;
    constexpr int width = 360;
    QStringList lines =
        decodeText(bytes.left(64 * 1024)).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.size() > maxLines)
        lines = lines.mid(0, maxLines);
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    const QFont font = pictureFont(9);
    const QFontMetrics metrics(font);
    const int margin = 6;
    const int height = qMax(1, int(lines.size())) * metrics.lineSpacing() + 2 * margin;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = margin + metrics.ascent();
    for (QString line : lines) {
        line.replace(QLatin1Char('\t'), QStringLiteral("    "));
        painter.drawText(margin, y, metrics.elidedText(line, Qt::ElideRight, width - 2 * margin));
        y += metrics.lineSpacing();
    }
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

// The rows of a CSV text, split at the separator its first line uses most
// (";", "," or a tab), with quoted fields.
QList<QStringList> csvRows(const QString& text, int maxRows) {
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    QChar separator = QLatin1Char(';');
    if (first.count(QLatin1Char(',')) > first.count(separator))
        separator = QLatin1Char(',');
    if (first.count(QLatin1Char('\t')) > first.count(separator))
        separator = QLatin1Char('\t');
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size() && rows.size() < maxRows; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    if ((!field.isEmpty() || !row.isEmpty()) && rows.size() < maxRows) {
        row << field;
        rows << row;
    }
    return rows;
}

// A table's first rows and columns in a grid.
QImage csvPicture(const QByteArray& bytes) {
    constexpr int maxRows = 10;
    constexpr int maxColumns = 6;
    QList<QStringList> rows = csvRows(decodeText(bytes.left(64 * 1024)), maxRows);
    int columns = 0;
    for (const QStringList& row : rows)
        columns = qMax(columns, int(row.size()));
    columns = qBound(3, columns, maxColumns);
    while (rows.size() < 3)
        rows << QStringList();
    const QFont font = pictureFont(9);
    const QFontMetrics metrics(font);
    const int rowHeight = metrics.lineSpacing() + 6;
    QList<int> widths(columns, 48);
    for (const QStringList& row : rows)
        for (int c = 0; c < columns && c < row.size(); ++c)
            widths[c] = qBound(widths[c], metrics.horizontalAdvance(row[c]) + 10, 140);
    int width = 1;
    for (int w : widths)
        width += w;
    QImage image(width, int(rows.size()) * rowHeight + 1, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    int y = 0;
    for (const QStringList& row : rows) {
        int x = 0;
        for (int c = 0; c < columns; ++c) {
            const QRect cell(x, y, widths[c], rowHeight);
            painter.setPen(QColor(170, 170, 170));
            painter.drawRect(cell);
            if (c < row.size()) {
                painter.setPen(Qt::black);
                painter.drawText(cell.adjusted(5, 0, -5, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 metrics.elidedText(row[c], Qt::ElideRight, widths[c] - 10));
            }
            x += widths[c];
        }
        y += rowHeight;
    }
    return image;
}

// A drawing at its own size, made smaller to fit 480 x 360.
QImage svgPicture(const QByteArray& bytes) {
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return {};
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty())
        size = QSizeF(320, 200);
    size = size.scaled(QSizeF(480, 360).boundedTo(size.expandedTo(QSizeF(16, 16))),
                       Qt::KeepAspectRatio);
    QImage image(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())),
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// A sheet with a turned corner and the extension on it, for file kinds
// the desktop's icon theme does not know.
QImage drawnFileIcon(const QString& extension, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size * 0.72, h = size * 0.92, x = (size - w) / 2, y = (size - h) / 2;
    const qreal corner = size * 0.22;
    QPolygonF sheet;
    sheet << QPointF(x, y) << QPointF(x + w - corner, y) << QPointF(x + w, y + corner)
          << QPointF(x + w, y + h) << QPointF(x, y + h);
    painter.setPen(QPen(QColor(90, 90, 90), 1.2));
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet);
    QPolygonF fold;
    fold << QPointF(x + w - corner, y) << QPointF(x + w - corner, y + corner)
         << QPointF(x + w, y + corner);
    painter.setBrush(QColor(220, 220, 220));
    painter.drawPolygon(fold);
    if (!extension.isEmpty()) {
        QFont font = pictureFont(7);
        font.setBold(true);
        font.setPixelSize(qMax(6, size / 5));
        painter.setFont(font);
        const QRectF band(x - 2, y + h * 0.55, w + 4, h * 0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 90, 170));
        painter.drawRect(band);
        painter.setPen(Qt::white);
        painter.drawText(band, Qt::AlignCenter, extension.left(4).toUpper());
    }
    return image;
}

QImage fileIcon(const QString& fileName, int size) {
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (!icon.isNull()) {
        const QImage themed = icon.pixmap(size, size).toImage();
        if (!themed.isNull())
            return themed.convertToFormat(QImage::Format_ARGB32);
    }
    return drawnFileIcon(extensionOf(fileName), size);
}

// The icon with the file name beneath, on two lines at most.
QImage iconPicture(const QString& fileName) {
    constexpr int iconSize = 48;
    constexpr int width = 128;
    const QFont font = pictureFont(8);
    const QFontMetrics metrics(font);
    const QString name = fileName.isEmpty() ? QStringLiteral("Paket") : fileName;
    const QRect textArea(2, iconSize + 6, width - 4, 2 * metrics.lineSpacing());
    const QRect used =
        metrics.boundingRect(textArea, Qt::AlignHCenter | Qt::TextWrapAnywhere, name);
    QImage image(width, iconSize + 8 + qMin(used.height(), textArea.height()),
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(QRect((width - iconSize) / 2, 2, iconSize, iconSize),
                      fileIcon(name, iconSize));
    painter.setFont(font);
    painter.setPen(Qt::black);
    QString shown = name;
    if (used.height() > textArea.height())
        shown = metrics.elidedText(name, Qt::ElideMiddle, 2 * (width - 8));
    painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, shown);
    return image;
}

QImage contentPicture(const EmbeddedObject& object) {
    const QString extension = extensionOf(object.fileName());
    if (extension == QLatin1String("txt"))
        return textPicture(object.bytes);
    if (extension == QLatin1String("csv"))
        return csvPicture(object.bytes);
    if (extension == QLatin1String("svg"))
        return svgPicture(object.bytes);
    return {};
}

QByteArray pngWithMarker(QImage image, bool icon) {
    image.setText(markerKey, icon ? markerIcon : markerContent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QString EmbeddedObject::fileName() const {
    if (!label.isEmpty())
        return label;
    return baseName(sourcePath);
}

QList<ObjectTemplate> objectTemplates() {
    return {{QStringLiteral("Metin Belgesi"), QStringLiteral("Belge.txt")},
            {QStringLiteral("Hesap Tablosu"), QStringLiteral("Tablo.csv")},
            {QStringLiteral("Çizim"), QStringLiteral("Çizim.svg")}};
}

QByteArray templateBytes(const ObjectTemplate& objectTemplate) {
    initObjectTemplates();
    QFile file(QStringLiteral(":/objects/bos.") + extensionOf(objectTemplate.fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString objectTypeName(const QString& fileName) {
    const QString extension = extensionOf(fileName);
    if (extension == QLatin1String("txt"))
        return QStringLiteral("Metin Belgesi");
    if (extension == QLatin1String("csv"))
        return QStringLiteral("Hesap Tablosu");
    if (extension == QLatin1String("svg"))
        return QStringLiteral("Çizim");
    if (extension.isEmpty())
        return QStringLiteral("Paket");
    return QStringLiteral("%1 Dosyası").arg(extension.toUpper());
}

QByteArray packageObjectData(const EmbeddedObject& object) {
    Out out;
    out.u32(oleVersion);
    out.u32(object.linked ? formatLinked : formatEmbedded);
    out.lengthPrefixed(packageClass);
    if (object.linked) {
        out.lengthPrefixed(ansi(object.sourcePath));
        out.u32(0); // item name
        out.u32(0); // network name
        out.u32(0); // reserved
        out.u32(updateOnRequest);
    } else {
        out.u32(0); // topic name
        out.u32(0); // item name
        const QString label = object.fileName();
        const QString source = object.sourcePath.isEmpty() ? label : object.sourcePath;
        Out native;
        native.u16(2);
        native.zstring(ansi(label));
        native.zstring(ansi(source));
        native.u32(packageEmbeddedFile);
        const QByteArray temp = ansi(source);
        native.u32(quint32(temp.size() + 1));
        native.zstring(temp);
        native.u32(quint32(object.bytes.size()));
        native.bytes.append(object.bytes);
        native.unicode(source);
        native.unicode(label);
        native.unicode(source);
        out.u32(quint32(native.bytes.size()));
        out.bytes.append(native.bytes);
    }
    // No presentation: the RTF result's picture shows the object.
    out.u32(oleVersion);
    out.u32(0);
    return out.bytes;
}

std::optional<EmbeddedObject> readPackageObjectData(const QByteArray& data) {
    In in(data);
    in.u32(); // version: any
    const quint32 format = in.u32();
    const QByteArray className = in.lengthPrefixed();
    const QByteArray topic = in.lengthPrefixed();
    in.lengthPrefixed(); // item
    if (!in.ok() || className != packageClass)
        return std::nullopt;
    EmbeddedObject object;
    if (format == formatLinked) {
        object.linked = true;
        object.sourcePath = fromAnsi(topic);
        object.label = baseName(object.sourcePath);
        if (object.sourcePath.isEmpty())
            return std::nullopt;
        return object;
    }
    if (format != formatEmbedded)
        return std::nullopt;
    const quint32 nativeSize = in.u32();
    if (!in.ok() || nativeSize > quint32(in.left()))
        return std::nullopt;
    In native(data, in.at(), in.at() + qsizetype(nativeSize));
    native.u16();
    object.label = fromAnsi(native.zstring());
    object.sourcePath = fromAnsi(native.zstring());
    native.u32();            // the package's kind
    native.lengthPrefixed(); // temporary path
    const quint32 size = native.u32();
    object.bytes = native.block(size);
    if (!native.ok())
        return std::nullopt;
    // The UTF-16 names, when the whole tail is there, are the exact ones.
    if (native.left() >= 4) {
        native.unicode();
        const QString label = native.unicode();
        const QString source = native.unicode();
        if (native.ok()) {
            object.label = label;
            object.sourcePath = source;
        }
    }
    // A label that is a path shows only its file name.
    object.label = baseName(object.label);
    return object;
}

bool canShowContent(const EmbeddedObject& object) {
    const QString extension = extensionOf(object.fileName());
    if (extension == QLatin1String("svg"))
        return QSvgRenderer(object.bytes).isValid();
    return extension == QLatin1String("txt") || extension == QLatin1String("csv");
}

QImage objectPicture(const EmbeddedObject& object) {
    if (!object.asIcon) {
        const QImage content = contentPicture(object);
        if (!content.isNull())
            return content;
    }
    return iconPicture(object.fileName());
}

QTextImageFormat objectFormat(QTextDocument* document, const EmbeddedObject& object) {
    const QImage picture = objectPicture(object);
    // The content of a kind that cannot be drawn is shown, and kept, as the icon.
    const bool icon = object.asIcon || !canShowContent(object);
    QTextImageFormat format = rtf::makePicture(document, pngWithMarker(picture, icon));
    format.setProperty(rtf::ObjectClass, QString::fromLatin1(packageClass));
    format.setProperty(rtf::ObjectType,
                       object.linked ? QStringLiteral("objlink") : QStringLiteral("objemb"));
    format.setProperty(rtf::ObjectData, packageObjectData(object));
    format.setProperty(rtf::ObjectWidth, qRound(rtf::pixelsToTwips(format.width())));
    format.setProperty(rtf::ObjectHeight, qRound(rtf::pixelsToTwips(format.height())));
    return format;
}

bool isObject(const QTextFormat& format) {
    return format.isImageFormat() &&
           (format.hasProperty(rtf::ObjectData) || format.hasProperty(rtf::ObjectClass));
}

std::optional<EmbeddedObject> objectOf(const QTextImageFormat& format) {
    if (!isObject(format) || format.stringProperty(rtf::ObjectClass) != QLatin1String(packageClass))
        return std::nullopt;
    std::optional<EmbeddedObject> object =
        readPackageObjectData(format.property(rtf::ObjectData).toByteArray());
    if (!object)
        return std::nullopt;
    const QString type = format.stringProperty(rtf::ObjectType);
    if (type == QLatin1String("objlink") || type == QLatin1String("objautlink"))
        object->linked = true;
    // A picture without our mark (another program's package) is an icon.
    QByteArray png = format.property(rtf::PictureData).toByteArray();
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    object->asIcon = reader.text(markerKey) != markerContent;
    return object;
}

} // namespace richedit
