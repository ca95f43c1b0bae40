#pragma once

class QTextCursor;

namespace richedit {

// What a selection holds: a set of these flags, 0 for an empty selection.
// A selection of exactly one picture or object is SelectionObject alone.
enum SelectionFlag {
    SelectionText = 1,        // at least one character
    SelectionObject = 2,      // at least one picture or object
    SelectionMultiChar = 4,   // more than one character
    SelectionMultiObject = 8, // more than one picture or object
};

int selectionType(const QTextCursor& cursor);

} // namespace richedit
