#include "richedit/selectiontype.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace richedit {

namespace {

// An embedded picture or object: the replacement character with an image
// format.
bool isObject(const QTextFragment& fragment) {
    return fragment.charFormat().isImageFormat();
}

} // namespace

int selectionType(const QTextCursor& cursor) {
    if (!cursor.hasSelection())
        return 0;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument* document = cursor.document();
    int objects = 0;
    int characters = 0;
    // Walks the fragments of the selection until both counts are known to
    // be two or more, so a large selection costs little.
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = qMax(start, fragment.position());
            const int to = qMin(end, fragment.position() + fragment.length());
            if (to <= from)
                continue;
            if (isObject(fragment))
                objects += to - from;
            else
                characters += to - from;
            if (objects >= 2 && characters >= 2)
                break;
        }
        // The paragraph end inside the selection is a character too.
        const int separator = block.position() + block.length() - 1;
        if (separator >= start && separator < end)
            ++characters;
        if (objects >= 2 && characters >= 2)
            break;
    }
    int type = 0;
    if (characters > 0)
        type |= SelectionText;
    if (objects > 0)
        type |= SelectionObject;
    if (characters > 1)
        type |= SelectionMultiChar;
    if (objects > 1)
        type |= SelectionMultiObject;
    return type;
}

} // namespace richedit
