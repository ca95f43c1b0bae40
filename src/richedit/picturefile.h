#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class QMimeData;
class QTextCursor;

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
// of the picture Open dialog, then icons and cursors.
QStringList pictureExtensions();

// Loads a picture file. Raises platform::Error with a Turkish text naming
// the extension when no picture kind has it, and naming the file when it
// cannot be read or its content is not a picture of its kind.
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

} // namespace richedit
