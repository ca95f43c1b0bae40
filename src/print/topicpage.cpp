#include "print/topicpage.h"

#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>

namespace print {

namespace {

constexpr double mmPerInch = 25.4;
// The content is laid out as the editor lays it out on screen: in pixels at
// 96 per inch, whatever the device's resolution.
constexpr double layoutDpi = 96.0;

// Converts between the paper's millimetres and the device's pixels. A
// painter on a paged device starts at the top-left corner of the margins
// (unless the printer is set to full page), so that corner is taken off.
class PaperScale {
public:
    explicit PaperScale(QPagedPaintDevice* device)
        : m_dpiX(device->logicalDpiX()), m_dpiY(device->logicalDpiY()) {
        auto* printer = dynamic_cast<QPrinter*>(device);
        if (!printer || !printer->fullPage())
            m_origin = device->pageLayout().paintRectPixels(device->logicalDpiX()).topLeft();
    }
    QRectF toDevice(const QRectF& mm) const {
        return QRectF(mm.left() * m_dpiX / mmPerInch - m_origin.x(),
                      mm.top() * m_dpiY / mmPerInch - m_origin.y(), mm.width() * m_dpiX / mmPerInch,
                      mm.height() * m_dpiY / mmPerInch);
    }
    double widthToMm(double pixels) const { return pixels * mmPerInch / m_dpiX; }
    double dpiX() const { return m_dpiX; }
    double dpiY() const { return m_dpiY; }

private:
    double m_dpiX;
    double m_dpiY;
    QPointF m_origin;
};

QFont arial(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::Helvetica);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A label that grows to its text on one line: white, opaque, black text.
// Returns its box in millimetres.
QRectF drawLabel(QPainter& painter, QPagedPaintDevice* device, const PaperScale& scale,
                 const QString& text, const QFont& font, QRectF designed, bool centred) {
    const double width = scale.widthToMm(QFontMetricsF(font, device).horizontalAdvance(text));
    QRectF box = designed;
    if (centred)
        box.moveLeft(designed.left() + (designed.width() - width) / 2);
    box.setWidth(width);
    if (text.isEmpty())
        return box;
    const QRectF onDevice = scale.toDevice(box);
    painter.fillRect(onDevice, Qt::white);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(onDevice, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return box;
}

// How far from the top the content can be drawn without cutting a line in
// two: the top of the first line that crosses the edge, or the edge itself.
double shownHeight(QTextDocument& document, double limit) {
    double shown = limit;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        if (blockRect.top() >= shown)
            continue;
        const QTextLayout* lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double top = blockRect.top() + line.y();
            if (top < shown && top + line.height() > limit)
                shown = top;
        }
    }
    return shown;
}

// Draws the content into the box, from its beginning, cut at the box's
// lower edge. Returns the whole and the drawn height in millimetres.
std::pair<double, double> drawContent(QPainter& painter, const PaperScale& scale,
                                      const QByteArray& rtfBytes, const QRectF& boxMm) {
    // A device of 96 dots per inch makes the layout's fonts, margins and
    // pictures the sizes the editor shows.
    QImage screenDevice(1, 1, QImage::Format_RGB32);
    screenDevice.setDotsPerMeterX(qRound(layoutDpi / 0.0254));
    screenDevice.setDotsPerMeterY(qRound(layoutDpi / 0.0254));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&screenDevice);
    document.setDefaultFont(arial(9, false));
    if (!rtfBytes.isEmpty())
        rtf::read(rtfBytes, &document);
    document.setDocumentMargin(0);
    const double toPixels = layoutDpi / mmPerInch;
    document.setTextWidth(boxMm.width() * toPixels);

    const double limit = boxMm.height() * toPixels;
    const double whole = document.size().height();
    const double shown = whole <= limit ? whole : shownHeight(document, limit);

    const QRectF onDevice = scale.toDevice(boxMm);
    painter.save();
    painter.translate(onDevice.topLeft());
    painter.scale(scale.dpiX() / layoutDpi, scale.dpiY() / layoutDpi);
    // A line that starts exactly at the cut is not drawn at all.
    drawSheetSlice(painter, document, 0, shown);
    painter.restore();
    return {whole / toPixels, shown / toPixels};
}

} // namespace

void setTopicPageLayout(QPagedPaintDevice* device) {
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

PrintedPage drawTopicPage(QPainter& painter, QPagedPaintDevice* device, const TopicPage& page) {
    using namespace layout;
    const PaperScale scale(device);
    PrintedPage printed;
    printed.QRBand1 = QRectF(bandLeft, bandTop, bandWidth, bandHeight);
    painter.fillRect(scale.toDevice(printed.QRBand1), Qt::white);
    printed.QRDBText1 =
        drawLabel(painter, device, scale, page.konu, arial(12, true),
                  QRectF(konuLeft, konuTop, konuWidth, konuHeight), /*centred=*/true);
    // The subtopic's designed width does not matter: it grows from its left.
    printed.QRDBText2 =
        drawLabel(painter, device, scale, page.altkonu, arial(10, true),
                  QRectF(altkonuLeft, altkonuTop, 12.96, altkonuHeight), /*centred=*/false);

    // The content box belongs to the page: it is drawn after the band.
    printed.QRDBRichText1 = QRectF(contentLeft, contentTop, layout::contentWidth, contentHeight);
    painter.fillRect(scale.toDevice(printed.QRDBRichText1), Qt::white);
    const auto [whole, shown] = drawContent(painter, scale, page.aciklama, printed.QRDBRichText1);
    printed.contentHeight = whole;
    printed.contentShown = shown;
    return printed;
}

// Where a sheet whose content starts at `start` ends: the top of the first
// line that would cross its lower edge, or the edge itself.
double sheetEnd(QTextDocument& document, double start, double limit) {
    const double edge = start + limit;
    double cut = edge;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        if (blockRect.bottom() <= start || blockRect.top() >= cut)
            continue;
        const QTextLayout* lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double top = blockRect.top() + line.y();
            if (top > start && top < cut && top + line.height() > edge)
                cut = top;
        }
    }
    return cut;
}

void drawSheetSlice(QPainter& painter, QTextDocument& document, double from, double to) {
    const QRectF clip(0, from, document.textWidth(), to - from);
    painter.save();
    painter.translate(0, -from);
    painter.setClipRect(clip);
    painter.setPen(Qt::black);
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The text layout draws a paragraph's lines from the one just above the
    // area it is asked for: hidden by the painter's clip, that line would
    // still be in a PDF's text, twice. A paragraph of the main text cut by
    // the sheet's top has its lines on this sheet drawn one by one, and the
    // layout is asked only for what comes after it.
    double top = from;
    for (QTextBlock block = document.begin(); from > 0 && block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.top() >= from)
            break;
        if (rect.bottom() <= from)
            continue;
        // A paragraph in a table is left to the layout.
        if (QTextCursor(block).currentFrame() != document.rootFrame())
            break;
        const QTextLayout* lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double lineTop = rect.top() + line.y();
            if (lineTop > from - 0.5 && lineTop < to - 0.5)
                line.draw(&painter, lines->position());
        }
        top = rect.bottom();
        break;
    }
    QAbstractTextDocumentLayout::PaintContext context;
    // Only the paragraphs after that one, and of them only the lines that
    // start on this sheet: a line starting at the lower edge belongs to the
    // next sheet. Half a pixel inside the edges is less than any line's
    // height and more than the layout's rounding.
    context.clip = QRectF(0, top, clip.width(), to - top).adjusted(0, 0.5, 0, -0.5);
    context.palette.setColor(QPalette::Text, Qt::black);
    if (context.clip.height() > 0)
        layout->draw(&painter, context);
    painter.restore();
}

int drawWholeTopicPage(QPainter& painter, QPagedPaintDevice* device, const TopicPage& page,
                       int firstNumber) {
    using namespace layout;
    const PaperScale scale(device);
    QImage screenDevice(1, 1, QImage::Format_RGB32);
    screenDevice.setDotsPerMeterX(qRound(layoutDpi / 0.0254));
    screenDevice.setDotsPerMeterY(qRound(layoutDpi / 0.0254));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&screenDevice);
    document.setDefaultFont(arial(9, false));
    if (!page.aciklama.isEmpty())
        rtf::read(page.aciklama, &document);
    document.setDocumentMargin(0);
    const double toPixels = layoutDpi / mmPerInch;
    const double width = layout::contentWidth * toPixels;
    document.setTextWidth(width);
    // The sheet's foot keeps room for its number.
    const double limit = (contentHeight - 6) * toPixels;
    const double whole = document.size().height();
    std::vector<std::pair<double, double>> sheets;
    double start = 0;
    do {
        const double end = whole - start <= limit ? whole : sheetEnd(document, start, limit);
        // A line taller than a whole sheet is cut at the edge rather than never ending.
        sheets.emplace_back(start, end > start ? end : start + limit);
        start = sheets.back().second;
    } while (start < whole - 0.5);

    const QRectF box(contentLeft, contentTop, layout::contentWidth, contentHeight - 6);
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0)
            device->newPage();
        painter.fillRect(scale.toDevice(QRectF(bandLeft, bandTop, bandWidth, bandHeight)),
                         Qt::white);
        drawLabel(painter, device, scale, page.konu, arial(12, true),
                  QRectF(konuLeft, konuTop, konuWidth, konuHeight), /*centred=*/true);
        drawLabel(painter, device, scale, page.altkonu, arial(10, true),
                  QRectF(altkonuLeft, altkonuTop, 12.96, altkonuHeight), /*centred=*/false);
        const auto [from, to] = sheets[i];
        const QRectF onDevice = scale.toDevice(box);
        painter.save();
        painter.translate(onDevice.topLeft());
        painter.scale(scale.dpiX() / layoutDpi, scale.dpiY() / layoutDpi);
        drawSheetSlice(painter, document, from, to);
        painter.restore();
        const QString number = QString::number(firstNumber + int(i));
        const QFont font = arial(9, false);
        const double numberWidth =
            scale.widthToMm(QFontMetricsF(font, device).horizontalAdvance(number));
        drawLabel(painter, device, scale, number, font,
                  QRectF(bandLeft + (bandWidth - numberWidth) / 2, contentTop + contentHeight - 4.5,
                         numberWidth, 4.5),
                  /*centred=*/false);
    }
    return int(sheets.size());
}

} // namespace print
