#pragma once

#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QTextBlock;
class QTextDocument;
class QTextImageFormat;

// RTF reader and writer for QTextDocument. Knows nothing of books or windows.
//
// How a page lives in the QTextDocument
// -------------------------------------
// Lengths in block, table and image formats are pixels at 96 dots per inch,
// the unit QTextEdit lays out in: one pixel is 15 twips, three quarters of a
// point (see twipsToPixels and friends below). Font sizes are points.
//
// Paragraphs (QTextBlockFormat):
//   \li  leftMargin      left indent of every line but the first
//   \fi  textIndent      first line relative to leftMargin (negative hangs)
//   \ri  rightMargin     \sb topMargin      \sa bottomMargin
//   \ql \qr \qc \qj      alignment AlignLeft, AlignRight, AlignHCenter, AlignJustify
//   \sl \slmult          lineHeight: none or \sl0 = SingleHeight;
//                        \slN\slmult1 = ProportionalHeight N/2.4 percent (1.5 lines = 150);
//                        \slN (N > 0) = MinimumHeight ("at least"); \sl-N = FixedHeight
//   \tx \tqr \tqc \tqdec tabPositions
//   \page, \pagebb       pageBreakPolicy PageBreak_AlwaysBefore on the next block
//   \rtlpar              layoutDirection RightToLeft
// An empty paragraph keeps its character format (size of the empty line) as
// the block's char format. Qt's own indent steps (QTextBlockFormat::indent
// and QTextListFormat::indent, times the document's indentWidth) are written
// as part of \li, so they come back as leftMargin.
//
// Bullets and numbering (QTextList): a bulleted paragraph is a list item with
// style ListDisc; numbered ones ListDecimal, ListLowerAlpha, ListUpperAlpha,
// ListLowerRoman or ListUpperRoman, with number prefix and suffix (the number
// of the first item is the ListStart property below). The
// list format's indent is 0: the paragraph's own margins place the text, as
// in the Windows rich edit control; the marker stands left of the first line.
// Lists read from rich edit (\pn) hold one run of consecutive paragraphs;
// Word lists (\ls) hold every paragraph of the same list and level, so their
// numbering runs on across other paragraphs. The writer writes lists in the
// rich edit form (\pntext and \*\pn).
//
// Characters (QTextCharFormat): fontFamilies (one name), fontPointSize,
// fontWeight Bold, fontItalic, underlineStyle, fontStrikeOut,
// verticalAlignment AlignSubScript / AlignSuperScript, foreground (text
// colour; absent = automatic), background (\highlight, \cb, \chcbpat).
// Hyperlink fields are anchors: isAnchor and anchorHref on the result text.
// The results of other fields are kept as plain text. Hidden text (\v) is
// kept with the Hidden property below and shown with a grey dotted underline
// (when it has no underline of its own).
//
// Tables: \trowd...\cell...\row become a QTextTable whose column widths are
// fixed QTextLengths from \cellx. Merged cells are shown as plain cells; their
// \clmgf, \clmrg, \clvmgf, \clvmrg stay in the cell's format (CellMerge) so
// they are written back. Tables nested in cells are read as paragraphs of the
// outer cell; those paragraphs keep their nesting (TableDepth, NestedCellEnd,
// NestedRow) and are written back as nested tables.
//
// Groups the reader does not model (footnotes and endnotes, headers and
// footers, annotations, the document's information and style sheet, unknown
// \* destinations ...) are kept at their place in the text as objects of type
// KeptGroupObject whose format holds the group's bytes (KeptBytes); the
// writer writes them back unchanged. Notes and annotations show a small
// marker, the rest nothing. Footnote marks (\chftn) are kept the same way
// and show their number (KeptMark), which plainText() gives too.
//
// Pictures: an image (QTextImageFormat) whose name is a resource of the
// document (QTextDocument::ImageResource; the name starts with "rtfimage:")
// and whose width and height are the shown size. The picture's bytes, exactly
// as the page held them, are kept in the format (PictureData and the other
// Picture properties below), so a page saves back what it loaded. A picture
// Qt cannot draw (metafiles and the like) shows a grey placeholder of its size
// and keeps its bytes all the same. A picture without PictureData (say one
// the editor inserted from the clipboard) is written as PNG from its image
// resource. Use makePicture() to build a picture from a file's bytes.
//
// Embedded objects: the picture of the object's result carries the object's
// properties too (ObjectClass, ObjectData, ...). The writer writes such a
// picture as an \object with its data and the picture as the result.
namespace rtf {

// Replaces the document's content with what the bytes hold. Bytes that are
// not RTF are read as plain text (UTF-8 when valid, UTF-16 with a byte-order
// mark, otherwise Windows-1254). Never throws, whatever the input. The undo
// history is cleared.
void read(const QByteArray& bytes, QTextDocument* document);

// Replaces the document's content with the bytes read as plain text, RTF or
// not (for ".txt" files): UTF-8 when valid, UTF-16 with a byte-order mark,
// otherwise Windows-1254. Line ends of any platform.
void readPlainText(const QByteArray& bytes, QTextDocument* document);

// The document as RTF in the form the Windows rich edit control writes.
QByteArray write(const QTextDocument* document);

// The document's text with one line for each paragraph (table cells included,
// in order), line breaks inside a paragraph as line ends, pictures and kept
// groups left out but footnote marks given. A list item's label comes first,
// followed by a space. An empty cell merged into its neighbour gives no line.
QString plainText(const QTextDocument* document);

// The label of a list item as plain text: its number counted from the list's
// ListStart, with the list's prefix and suffix, or a bullet. Empty for a
// paragraph that is no list item.
QString listLabel(const QTextBlock& block);

// Lets the document's layout draw the markers of kept groups (read() does
// this; call it for documents that get kept groups some other way).
void showKeptGroups(QTextDocument* document);

// Whether the bytes look like RTF (they start with "{\rtf").
bool isRtf(const QByteArray& bytes);

// A picture for the document from the bytes of a picture file (PNG, JPEG,
// GIF, BMP, EMF, WMF, ...): registers the image resource and returns the
// format to insert with QTextCursor::insertImage. Formats without an RTF form
// of their own (GIF and the like) are converted to PNG. Returns a format
// with an empty name when the bytes are no picture Qt can read nor a
// metafile.
QTextImageFormat makePicture(QTextDocument* document, const QByteArray& fileBytes);

// Registers the image resources of every picture in the document that has
// PictureData but no resource (pictures pasted from another document).
void restorePictures(QTextDocument* document);

// Format properties the codec adds to QTextImageFormat (pictures and objects)
// and QTextListFormat.
enum Property {
    // QByteArray: the picture's data as the \pict group holds it (PNG or JPEG
    // file bytes, a metafile, a DIB without file header, ...).
    PictureData = QTextFormat::UserProperty + 0x5240,
    // QString: the RTF word naming the picture's kind: "pngblip", "jpegblip",
    // "emfblip", "wmetafile", "dibitmap", "wbitmap", "macpict", "pmmetafile".
    PictureType,
    // int: the number after that word (\wmetafile8: the mapping mode 8).
    PictureTypeParameter,
    // int: \picw and \pich as read (pixels or 0.01 mm, depending on the kind).
    PicturePixelWidth,
    PicturePixelHeight,
    // int: \picwgoal and \pichgoal in twips; 0 = not given.
    PictureGoalWidth,
    PictureGoalHeight,
    // int: \picscalex and \picscaley in percent (100 when not given).
    PictureScaleX,
    PictureScaleY,
    // int: \wbmbitspixel, \wbmplanes, \wbmwidthbytes of a \wbitmap.
    PictureBitsPerPixel,
    PicturePlanes,
    PictureWidthBytes,
    // QString: the object's class (\objclass), e.g. "Paint.Picture", "Package".
    ObjectClass,
    // QByteArray: the object's data (\objdata).
    ObjectData,
    // QString: how the object is held: "objemb" (embedded), "objlink", "objautlink",
    // "objsub", "objpub", "objicemb", "objhtml", "objocx".
    ObjectType,
    // int: \objw and \objh in twips.
    ObjectWidth,
    ObjectHeight,
    // int, on QTextListFormat: the list level (\ilvl), 0 for the first level.
    ListLevel,
    // int, on QTextListFormat: the number of the first item (\pnstart,
    // \levelstartat). Qt 6.4 always counts from 1 on screen.
    ListStart,
    // int, on QTextBlockFormat of a list item: the first-line indent in twips
    // (negative: a hanging bullet). Rich edit draws the bullet at the first
    // line's indent and the text at the left indent; Qt draws the marker just
    // left of the first line's text. So a list item's first line starts at
    // the left indent on screen, and the real first-line indent waits here.
    ListFirstIndent,
    // bool, on QTextCharFormat: hidden text (\v).
    Hidden,
    // On the QTextCharFormat of a kept group (object type KeptGroupObject):
    // QByteArray, the group's RTF exactly as it came;
    KeptBytes,
    // QString, the text it shows (a footnote's number), empty for none;
    KeptMark,
    // bool, whether it shows a small marker (notes and annotations).
    KeptShown,
    // int, on QTextTableCellFormat: how the cell was merged, CellMerge* flags.
    CellMerge,
    // int, on QTextBlockFormat of a paragraph of a nested table: the nesting
    // depth (\itap), 2 or more.
    TableDepth,
    // bool, on the same: the paragraph ends a cell of the nested table.
    NestedCellEnd,
    // QByteArray, on the same: the paragraph ends a row of the nested table;
    // the row's definition (\trowd ... \cellx) as the writer writes it.
    NestedRow,
};

// The object type of a kept group in the document.
constexpr int KeptGroupObject = QTextFormat::UserObject + 0x52;

// CellMerge flags: first and following cells of horizontal and vertical merges.
enum CellMergeFlag {
    CellMergeFirst = 1,         // \clmgf
    CellMergeNext = 2,          // \clmrg
    CellMergeVerticalFirst = 4, // \clvmgf
    CellMergeVerticalNext = 8,  // \clvmrg
};

constexpr double kTwipsPerPixel = 15.0;
constexpr double kTwipsPerPoint = 20.0;
constexpr double twipsToPixels(double twips) {
    return twips / kTwipsPerPixel;
}
constexpr double pixelsToTwips(double pixels) {
    return pixels * kTwipsPerPixel;
}
constexpr double pointsToPixels(double points) {
    return points * 4.0 / 3.0;
}
constexpr double pixelsToPoints(double pixels) {
    return pixels * 3.0 / 4.0;
}

} // namespace rtf
