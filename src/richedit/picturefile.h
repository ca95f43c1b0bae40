#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class QMimeData;
class QSizeF;
class QTextCursor;
class QTextDocument;
class QTextImageFormat;

namespace richedit {

// A picture file as the program inserts it into a page: its kind, chosen by
// the file name's extension, its bytes exactly as the file holds them, and
// what it looks like (the first frame of an animation; a grey placeholder of
// its size for a metafile, which Qt cannot draw).
struct PictureFile {
    QString fileName;
    QString extension; // lower case, without the dot
    QByteArray bytes;
    QImage image;
    bool metafile = false;
};

// The extensions whose pictures the program knows, lower case, in the order
// of the picture Open dialog, then icons and cursors. PNG, TIFF and WebP
// pictures go into the page as PNG.
QStringList pictureExtensions();

// Whether this system's Qt has a reader for the raster kind with the
// extension (TIFF and WebP need Qt's extra image format plugins). False for
// metafiles, which Qt does not read.
bool canReadPictureKind(const QString& extension);

// Loads a picture file. Raises platform::Error with a Turkish text naming
// the extension when no picture kind has it (or this system cannot read the
// kind), and naming the file when it cannot be read, its content is not a
// picture of its kind, or its dimensions are absurd.
PictureFile loadPictureFile(const QString& fileName);

// Empties the clipboard and puts the picture on it: as an image (for a GIF
// its first frame, plus the GIF file itself; for a metafile the metafile
// itself beside its placeholder), and in the program's own format that
// keeps the file's bytes for pasting into a page.
void putPictureOnClipboard(const PictureFile& picture);

// The MIME type of the program's own picture format on the clipboard.
QString pictureMimeType();

// Inserts the picture the program put into the MIME data over the cursor's
// selection, keeping its bytes. Returns false (and does nothing) when the
// data holds no such picture.
bool insertPictureFromMimeData(QTextCursor& cursor, const QMimeData* source);

// The longest side a picture is shown with in a page, in pixels.
constexpr int maxShownPictureSide = 4000;

// The picture's format shown at the size (pixels; each side is bounded to
// 1 .. maxShownPictureSide). The page's RTF keeps the size as the picture's
// goal size (\picwgoal, \pichgoal) at a scale of 100 percent, so that it
// reads back exactly; an object's own size (\objw, \objh) follows.
QTextImageFormat resizedPicture(const QTextImageFormat& format, const QSizeF& size);

// The picture at the position (its character) shown at the size, as one
// undo step. Returns false (and changes nothing) when there is no picture
// there or its size is already that.
bool resizePictureAt(QTextDocument* document, int position, const QSizeF& size);

// The picture format of the character at the position, or an invalid one.
QTextImageFormat pictureFormatAt(const QTextDocument* document, int position);

} // namespace richedit
