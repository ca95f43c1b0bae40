#pragma once

#include <QColor>
#include <QString>

class QTextCharFormat;
class QTextEdit;

namespace richedit {

// Character style flags.
enum StyleFlag { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };

// Vertical position of the characters.
enum Script { ScriptNone = 0, ScriptSub = 1, ScriptSuper = 2 };

// The character formatting of an editor's selection, or of the word at its
// caret. Every read looks at the text afresh and every write goes straight
// into it, so an object taken once stays true to what the editor holds.
//
// Selection attributes read the first selected character and write to the
// whole selection. Word attributes read the format at the caret and write to
// the whole word that holds the caret (to the caret's typing format when the
// caret is in no word).
class TextAttributes {
public:
    enum class Target { Selection, Word };
    TextAttributes(QTextEdit* editor, Target target) : m_editor(editor), m_target(target) {}

    // A set of StyleFlag values.
    int style() const;
    // Writes only the flags that differ from what style() reads now, so that
    // the other flags of a mixed selection keep their values per character.
    void setStyle(int style);

    // ScriptNone, ScriptSub or ScriptSuper.
    int script() const;
    void setScript(int script);

    // Whole points, cut toward zero.
    int size() const;
    // Sizes of 0 or less are ignored.
    void setSize(int points);

    // The face name, at most 31 characters.
    QString name() const;
    void setName(const QString& name);

    // The text colour; black when the text uses the automatic colour.
    QColor color() const;
    void setColor(const QColor& color);

private:
    QTextCharFormat format() const;
    void merge(const QTextCharFormat& change);

    QTextEdit* m_editor;
    Target m_target;
};

} // namespace richedit
