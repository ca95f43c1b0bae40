/*
 * Extracts a page's searchable text: its plain text first, then each note on a new line. Notes sit
 * in the document as kept RTF groups, so textOf() hands each group to noteText(), which reads it
 * as a small document and calls textOf() again one level deeper. The depth counter ends this
 * recursion.
 */
#include "search/pagetext.h"

#include "rtf/rtf.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cctype>

namespace search {

namespace {

// Notes inside notes are read this deep, no deeper.
constexpr int maxNoteDepth = 2;

// The destination word of a kept group ("footnote" for "{\*\footnote ...")
// and where the group's content starts after it.
QByteArray destinationOf(const QByteArray& group, qsizetype& contentStart) {
    qsizetype i = 0;
    if (i < group.size() && group.at(i) == '{')
        ++i;
    if (group.mid(i, 2) == "\\*")
        i += 2;
    while (i < group.size() && (group.at(i) == ' ' || group.at(i) == '\r' || group.at(i) == '\n'))
        ++i;
    // Without a control word contentStart is left untouched, and the empty word makes noteText()
    // drop the group.
    if (i >= group.size() || group.at(i) != '\\')
        return {};
    ++i;
    const qsizetype start = i;
    while (i < group.size() && std::isalpha(static_cast<unsigned char>(group.at(i))))
        ++i;
    const QByteArray word = group.mid(start, i - start);
    // A numeric parameter belongs to the control word, not to the content.
    while (i < group.size() &&
           (std::isdigit(static_cast<unsigned char>(group.at(i))) || group.at(i) == '-'))
        ++i;
    // One space merely ends the control word; further ones are content. For "{\*\footnote abc}"
    // the content starts at "a".
    if (i < group.size() && group.at(i) == ' ')
        ++i;
    contentStart = i;
    return word;
}

QString textOf(const QTextDocument* document, int depth);

// The text of a note kept as its RTF group, read as a page of its own.
QString noteText(const QByteArray& group, int depth) {
    qsizetype start = 0;
    const QByteArray word = destinationOf(group, start);
    if (word != "footnote" && word != "annotation")
        return {};
    QByteArray body = group.mid(start);
    // The group's opening brace was skipped with the destination, so its closing one must go too
    // or it would end the wrapper below early.
    if (body.endsWith('}'))
        body.chop(1);
    QTextDocument document;
    // The bare content has no header of its own; this one sets code page 1254, the Turkish one,
    // for its escaped bytes.
    rtf::read("{\\rtf1\\ansi\\ansicpg1254\\deff0 " + body + "}", &document);
    return textOf(&document, depth + 1);
}

QString textOf(const QTextDocument* document, int depth) {
    QString text = rtf::plainText(document);
    // The page is depth 0, its notes 1 and notes inside those 2, where the text is still returned
    // but no further groups are opened.
    if (depth >= maxNoteDepth)
        return text;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != rtf::KeptGroupObject)
                continue;
            const QString note = noteText(format.property(rtf::KeptBytes).toByteArray(), depth);
            if (!note.isEmpty()) {
                text += QLatin1Char('\n');
                text += note;
            }
        }
    }
    return text;
}

} // namespace

QString pageText(const QTextDocument* document) {
    return textOf(document, 0);
}

QString pageText(const QByteArray& rtf) {
    QTextDocument document;
    rtf::read(rtf, &document);
    return pageText(&document);
}

} // namespace search
