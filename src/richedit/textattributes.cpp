/*
 * Reads and writes character formatting through the editor's text cursor, with nothing cached
 * between calls. Each getter asks format() for one representative character format and takes a
 * single property from it, falling back to the document's default font or to black. Each setter
 * builds a QTextCharFormat that holds just what it changes and passes it to merge(), which decides
 * what text receives it, so properties left out stay as they were. setStyle() also reads before it
 * writes, because it compares the wanted flags with the current ones.
 */
#include "richedit/textattributes.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace richedit {

namespace {

constexpr int kMaxNameLength = 31;

// The font the document falls back to for characters without a font of
// their own.
QFont defaultFont(const QTextEdit* editor) {
    return editor->document()->defaultFont();
}

// Whether a letter or digit stands right before or right after the caret.
bool touchesWord(const QTextCursor& caret) {
    // Position 0 has no left neighbour, hence the range test. At the end of the document
    // characterAt() gives no letter, so only the left side counts there.
    const QTextDocument* document = caret.document();
    const int position = caret.position();
    // Combining marks count as part of a word, so a caret after a letter and its separate accent
    // still touches it.
    const auto wordCharacter = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    return (position > 0 && wordCharacter(document->characterAt(position - 1))) ||
           wordCharacter(document->characterAt(position));
}

} // namespace

QTextCharFormat TextAttributes::format() const {
    QTextCursor cursor = m_editor->textCursor();
    if (m_target == Target::Selection && cursor.hasSelection()) {
        // The format of the first selected character is the one before the
        // position just after it.
        QTextCursor first(m_editor->document());
        // For a selection from 2 to 5 this moves to 3, whose charFormat() describes character 2,
        // whichever end the caret is at.
        first.setPosition(cursor.selectionStart() + 1);
        return first.charFormat();
    }
    return cursor.charFormat();
}

void TextAttributes::merge(const QTextCharFormat& change) {
    // A read-only page takes no formatting either.
    if (m_editor->isReadOnly())
        return;
    QTextCursor cursor = m_editor->textCursor();
    // A Word target with a selection also writes to the selection; the word search is for a bare
    // caret.
    if (m_target == Target::Selection || cursor.hasSelection()) {
        if (cursor.hasSelection())
            cursor.mergeCharFormat(change);
        else
            m_editor->mergeCurrentCharFormat(change);
        return;
    }
    // Selecting on a copy leaves the user's caret and visible selection alone.
    QTextCursor word = cursor;
    if (touchesWord(cursor))
        word.select(QTextCursor::WordUnderCursor);
    if (!word.hasSelection()) {
        // No word at the caret: what is typed next takes the format.
        m_editor->mergeCurrentCharFormat(change);
        return;
    }
    word.mergeCharFormat(change);
}

int TextAttributes::style() const {
    const QTextCharFormat f = format();
    int style = 0;
    // Semi-bold and heavier weights read as bold; medium does not.
    if (f.fontWeight() >= QFont::DemiBold)
        style |= StyleBold;
    if (f.fontItalic())
        style |= StyleItalic;
    if (f.fontUnderline())
        style |= StyleUnderline;
    if (f.fontStrikeOut())
        style |= StyleStrikeOut;
    return style;
}

void TextAttributes::setStyle(int style) {
    // With style() at 1 (bold) and 3 wanted, changed is 2, so only italic is written. A flag
    // turned off is written as an explicit value, since a merge cannot remove a property.
    const int changed = style ^ this->style();
    if (changed == 0)
        return;
    QTextCharFormat change;
    if (changed & StyleBold)
        change.setFontWeight(style & StyleBold ? QFont::Bold : QFont::Normal);
    if (changed & StyleItalic)
        change.setFontItalic(style & StyleItalic);
    if (changed & StyleUnderline)
        change.setFontUnderline(style & StyleUnderline);
    if (changed & StyleStrikeOut)
        change.setFontStrikeOut(style & StyleStrikeOut);
    merge(change);
}

int TextAttributes::script() const {
    switch (format().verticalAlignment()) {
    case QTextCharFormat::AlignSubScript:
        return ScriptSub;
    case QTextCharFormat::AlignSuperScript:
        return ScriptSuper;
    default:
        return ScriptNone;
    }
}

void TextAttributes::setScript(int script) {
    QTextCharFormat change;
    change.setVerticalAlignment(script == ScriptSub     ? QTextCharFormat::AlignSubScript
                                : script == ScriptSuper ? QTextCharFormat::AlignSuperScript
                                                        : QTextCharFormat::AlignNormal);
    merge(change);
}

int TextAttributes::size() const {
    const QTextCharFormat f = format();
    // A format without a point size, or with one of 0 or less, takes the default font's. If that
    // is set in pixels, pointSizeF() is negative and the result is 0. A size of 10.5 reads as 10.
    double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0.0;
    if (points <= 0)
        points = defaultFont(m_editor).pointSizeF();
    return points > 0 ? static_cast<int>(std::trunc(points)) : 0;
}

void TextAttributes::setSize(int points) {
    if (points <= 0)
        return;
    QTextCharFormat change;
    change.setFontPointSize(points);
    merge(change);
}

QString TextAttributes::name() const {
    const QTextCharFormat f = format();
    QString name;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        name = families.first();
    if (name.isEmpty())
        name = defaultFont(m_editor).family();
    return name.left(kMaxNameLength);
}

void TextAttributes::setName(const QString& name) {
    if (name.isEmpty())
        return;
    QTextCharFormat change;
    change.setFontFamilies({name.left(kMaxNameLength)});
    merge(change);
}

QColor TextAttributes::color() const {
    const QTextCharFormat f = format();
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return QColor(Qt::black);
    return f.foreground().color().toRgb();
}

void TextAttributes::setColor(const QColor& color) {
    QTextCharFormat change;
    // Going through rgb() drops transparency, so the stored colour is opaque.
    change.setForeground(QColor(color.rgb()));
    merge(change);
}

} // namespace richedit
