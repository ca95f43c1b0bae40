#pragma once

#include <QString>
#include <QStringView>
#include <QTextCursor>

class QTextDocument;
class QTextEdit;

// Searching and replacing in a page, for people who write Turkish: a search
// that ignores case folds the two Turkish i's correctly, whatever the
// system's locale.
namespace richedit {

struct FindOptions {
    bool down = true;       // towards the end of the page
    bool wholeWord = false; // hits only where no letter or digit touches them
    bool matchCase = false; // letters compare with their case
};

// The text folded for a search that ignores case: the simple case folding of
// every character, with the Turkish rule for the i's: "I" folds to dotless
// "ı" and "İ" to "i". So "i" matches "İ" and "ı" matches "I", while "i" and
// "I" do not match. The result is exactly as long as the text.
QString foldCase(QStringView text);

// Whether the character is part of a word: letters, digits and the
// combining marks that stand on them, of every script.
bool isWordCharacter(char32_t c);

// The next hit for the text in the page, as a selection: searching down
// from the end of the selection, or up from its start (a hit ends at or
// before it). A hit may span paragraphs when the text holds paragraph
// separators (U+2029), as a selected text does. A null cursor when there
// is none.
QTextCursor findText(const QTextDocument* document, const QString& text, const QTextCursor& from,
                     const FindOptions& options);

// Whether the selection is exactly a hit for the text under the options.
bool isHit(const QTextCursor& selection, const QString& text, const FindOptions& options);

// Replaces the editor's selection by the text, in the format of the first
// replaced character, as one undo step; the caret follows the new text.
void replaceSelection(QTextEdit* editor, const QString& replacement);

// Replaces every hit from the editor's selection on, going down or up (the
// selection itself counts when it is a hit), as one undo step, and returns
// how many it replaced. The editor's own notifications stay silent while it
// works; when it replaced anything it then reports one content change and
// one selection change, with the caret after the last replacement. Does
// nothing on a read-only editor.
int replaceAll(QTextEdit* editor, const QString& text, const QString& replacement,
               const FindOptions& options);

} // namespace richedit
