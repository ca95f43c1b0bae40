#pragma once

// An update appended to a finished PDF file, as the format allows: new
// objects and new versions of old ones, a cross-reference section for them
// and a trailer pointing back at the file's own. Only the few objects the
// update changes are read; the rest of the file is never parsed, so memory
// does not grow with the file.
//
// It reads what Qt's PDF writer makes: one cross-reference table (not a
// stream), objects that are plain dictionaries or arrays, and a flat page
// tree. Anything else is refused with std::runtime_error rather than
// guessed at.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <map>
#include <vector>

namespace bookexport::pdf {

// An indirect object's number and generation.
struct Ref {
    int number = 0;
    int generation = 0;
    QByteArray text() const; // "N G R"
};

class Update {
public:
    explicit Update(const QString& fileName);

    Ref root() const { return m_root; }
    // The text of an object of the file as it is, without "N G obj" and
    // "endobj". Streams are refused.
    QByteArray object(Ref ref);
    // The pages in order, from the root's page tree, which must be flat.
    std::vector<Ref> pages(Ref* tree);

    // A number for a new object; objects are numbered in the order asked.
    Ref reserve();
    // Writes a new object (reserved before, in the same order) or a new
    // version of an old one.
    void write(Ref ref, const QByteArray& body);
    // The cross-reference section and the trailer; the update is complete.
    void finish();

private:
    qint64 offset(Ref ref);
    QByteArray readUntil(qint64 from, const QByteArray& end, qint64 limit);
    void put(const QByteArray& bytes);

    QFile m_file;
    qint64 m_size = 0;    // the file's length before the update
    qint64 m_xref = 0;    // its cross-reference table
    QByteArray m_trailer; // its trailer dictionary
    Ref m_root;
    int m_firstNew = 0; // the file's /Size: new objects are numbered from it
    int m_nextNew = 0;
    qint64 m_written = 0;
    bool m_started = false;
    std::vector<qint64> m_newOffsets;
    std::map<int, std::pair<int, qint64>> m_changed; // number -> generation, offset
};

// Reads a dictionary entry's value that is a reference; false when absent.
bool refValue(const QByteArray& dictionary, const char* key, Ref* ref);
// The dictionary with `key` set to `value` (given as PDF text), replacing
// an old value that is a reference, a name, a number or an array.
QByteArray withKey(const QByteArray& dictionary, const char* key, const QByteArray& value);
// The array's items as text, whether the value is written in place or is a
// reference to an array object of the file; empty when absent.
QByteArray arrayItems(Update& file, const QByteArray& dictionary, const char* key);
// A text string that takes any character: UTF-16BE with its byte order
// mark, written in hex (so parentheses and backslashes need no escapes).
QByteArray textString(const QString& text);
QByteArray number(double value);

} // namespace bookexport::pdf
