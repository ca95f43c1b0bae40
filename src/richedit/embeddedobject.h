#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QTextFormat>

#include <optional>

class QTextDocument;
class QTextImageFormat;

// Objects in a page: a file kept inside the page (embedded) or named by its
// path (linked), shown as a picture of its content or as a file icon.
//
// In the page an object is a picture (see rtf/rtf.h) whose format also holds
// the object's properties: ObjectClass "Package", ObjectType "objemb" or
// "objlink", and ObjectData, an OLE1 object other RTF readers open too:
//
//   OLE1 header   version 0x00000501, format 2 (embedded) or 1 (linked),
//                 class name "Package", topic and item names
//   embedded      native data size and the Package native data: 2 (16 bits),
//                 label and source path (NUL-ended, Windows-1254), 0x00030000,
//                 the temporary path (length, text, NUL), the file's size and
//                 bytes, then the temporary path, label and source path again
//                 in UTF-16 (each its character count, then the characters)
//   linked        the source path is the topic name; no native data; network
//                 name empty, a reserved 0 and the update option 3 (on request)
//   both end with an empty presentation (version 0x00000501, format 0):
//   the picture of the RTF \result shows the object.
//
// The picture is a PNG; a text chunk in it records whether it is the icon or
// the content, so a reloaded page shows the object the same way.
namespace richedit {

struct EmbeddedObject {
    bool linked = false;
    QString label;      // the file name shown under the icon, "Belge.txt"
    QString sourcePath; // the file it was made from; a linked object's source
    QByteArray bytes;   // the file's content (a linked one: as last read)
    bool asIcon = false;

    // The file name the object goes by: the label, else the source's name.
    QString fileName() const;
};

// The kinds a new object can be made of, each from a small empty file.
struct ObjectTemplate {
    QString typeName; // "Metin Belgesi"
    QString fileName; // "Belge.txt"
};
QList<ObjectTemplate> objectTemplates();
// The template's bytes (from the program's resources).
QByteArray templateBytes(const ObjectTemplate& objectTemplate);

// The kind of the file by its extension: "Metin Belgesi", "Hesap Tablosu",
// "Çizim", or "<EXT> Dosyası" ("Paket" without an extension).
QString objectTypeName(const QString& fileName);

// The OLE1 object for the RTF \objdata, and reading it back. Reading gives
// nothing for data that is not an OLE1 Package object or is broken; it never
// reads past the data.
QByteArray packageObjectData(const EmbeddedObject& object);
std::optional<EmbeddedObject> readPackageObjectData(const QByteArray& data);

// What the object looks like in the page: its content (a text's first
// lines, a table's grid, a drawing) when asIcon is off and the kind can be
// shown, otherwise the file-type icon with the file name beneath.
QImage objectPicture(const EmbeddedObject& object);
// Whether the object's content can be drawn (text, table, drawing).
bool canShowContent(const EmbeddedObject& object);

// The picture format to insert into the document for the object: the
// picture, registered as the document's resource, with the object's
// properties.
QTextImageFormat objectFormat(QTextDocument* document, const EmbeddedObject& object);

// Whether the picture carries an object (ours or another program's).
bool isObject(const QTextFormat& format);
// The object a picture of the page carries. Nothing for a plain picture,
// another program's object or broken object data. A linked object's bytes
// are not read here.
std::optional<EmbeddedObject> objectOf(const QTextImageFormat& format);

// Files larger than this are not made into objects.
constexpr qint64 maxObjectFileSize = 64LL * 1024 * 1024;

// On the picture format of an object opened for editing: the number of the
// editing session, so that the session finds it again (never written out).
constexpr int ObjectSession = QTextFormat::UserProperty + 0x5310;

} // namespace richedit
