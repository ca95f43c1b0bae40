#pragma once

#include <QByteArray>
#include <QString>
#include <QTextImageFormat>

class QTextDocument;

namespace rtf::detail {

// A picture as an RTF \pict group describes it.
struct Picture {
    QByteArray data;
    QString type; // "pngblip", "wmetafile", ...; empty = unknown kind
    int typeParameter = 0;
    int pixelWidth = 0; // \picw, \pich
    int pixelHeight = 0;
    int goalWidth = 0; // twips
    int goalHeight = 0;
    int scaleX = 100;
    int scaleY = 100;
    int bitsPerPixel = 0;
    int planes = 0;
    int widthBytes = 0;
};

// Registers the picture's image resource in the document and gives the
// format that shows it. `budget` is the number of bytes of decoded pixels the
// document may still take: a picture whose pixels do not fit is shown as the
// placeholder (its bytes are kept all the same).
QTextImageFormat pictureFormat(QTextDocument* document, const Picture& picture, qint64& budget);

// The picture an image format stands for, as the writer writes it: the kept
// bytes when there are any, otherwise the image resource encoded as PNG.
// Returns a picture with empty data when there is nothing to write.
Picture pictureOf(const QTextDocument* document, const QTextImageFormat& format);

} // namespace rtf::detail
