#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace print {

// What one printed page shows: the record's topic and subtopic names and its
// content as RTF.
struct TopicPage {
    QString konu;
    QString altkonu;
    QByteArray aciklama;
};

// Where the page's parts were drawn, in millimetres from the paper's top-left
// corner (tests and the preview's callers read it).
struct PrintedPage {
    QRectF QRBand1;           // the detail band
    QRectF QRDBText1;         // the topic name, grown to its text
    QRectF QRDBText2;         // the subtopic name, grown to its text
    QRectF QRDBRichText1;     // the content box
    double contentHeight = 0; // the whole content's height
    double contentShown = 0;  // how much of it was drawn: whole lines up to the box's edge
};

// The paper the page is laid out on: A4 portrait, 10 mm margins.
void setTopicPageLayout(QPagedPaintDevice* device);

// Draws the page with a painter that is active on the device. Positions are
// worked out from the paper's corner whatever margins the device has, so the
// same page comes out on the preview, a printer and a PDF.
PrintedPage drawTopicPage(QPainter& painter, QPagedPaintDevice* device, const TopicPage& page);

// Draws the whole page over as many sheets as its content needs, each with
// the header band (topic and subtopic) and its sheet number at the foot,
// starting from `firstNumber`. No line is cut in two between sheets. The
// painter must be active on the device; a new sheet is begun for every
// sheet after the first. Returns the number of sheets drawn.
int drawWholeTopicPage(QPainter& painter, QPagedPaintDevice* device, const TopicPage& page,
                       int firstNumber = 1);

// Where a sheet of a laid-out document whose content starts at `start`
// (layout units) ends, at most `limit` below it: the top of the first line
// that would cross its lower edge, or the edge itself.
double sheetEnd(QTextDocument& document, double start, double limit);

// Draws the lines of a laid-out document that lie between `from` and `to`
// (layout units) with the painter's origin at the sheet's content corner.
// Nothing of the lines before and after goes to the device, not even as
// clipped text.
void drawSheetSlice(QPainter& painter, QTextDocument& document, double from, double to);

// The layout's fixed measures, in millimetres.
namespace layout {
constexpr double bandLeft = 10.0;
constexpr double bandTop = 10.0;
constexpr double bandWidth = 190.0;
constexpr double bandHeight = 10.58;
constexpr double konuLeft = bandLeft + 85.46;
constexpr double konuTop = bandTop + 0.0;
constexpr double konuWidth = 11.38;
constexpr double konuHeight = 6.09;
constexpr double altkonuLeft = bandLeft + 10.58;
constexpr double altkonuTop = bandTop + 6.35;
constexpr double altkonuHeight = 4.50;
constexpr double contentLeft = 21.17;
constexpr double contentTop = 21.17;
constexpr double contentWidth = 169.60;
constexpr double contentHeight = 258.50;
} // namespace layout

} // namespace print
