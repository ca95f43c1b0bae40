/*
 * Runs the searches and replacements asked for by the two dialogs and remembers which dialog
 * searched last. A button click arrives as a signal, search() moves the editor's selection to the
 * hit, and the dialog is moved aside if it covers it. The dialogs are held in guarded pointers,
 * because the editor's window owns them and may delete them first.
 */
#include "editor/findreplace.h"

#include "editor/finddialog.h"
#include "editor/replacedialog.h"
#include "richedit/finder.h"

#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

FindReplace::FindReplace(QTextEdit* editor) : QObject(editor), m_editor(editor) {}

// Called once for a new dialog, right after it is made; a second call would double its connections
// and run every search twice.
void FindReplace::prepare(SearchDialog* dialog, SearchDialog* other) {
    if (other)
        dialog->setFindText(other->findText());
    connect(dialog, &QDialog::finished, this, [this, dialog] { Q_EMIT dialogClosed(dialog); });
    connect(dialog, &SearchDialog::findNextClicked, this, [this, dialog] { search(dialog, true); });
}

FindDialog* FindReplace::ensureFind() {
    if (!m_find) {
        m_find = new FindDialog(m_editor->window());
        prepare(m_find, m_replace);
    }
    return m_find;
}

ReplaceDialog* FindReplace::ensureReplace() {
    if (!m_replace) {
        m_replace = new ReplaceDialog(m_editor->window());
        prepare(m_replace, m_find);
        connect(m_replace, &ReplaceDialog::replaceClicked, this, &FindReplace::replace);
        connect(m_replace, &ReplaceDialog::replaceAllClicked, this, &FindReplace::replaceAll);
    }
    return m_replace;
}

void FindReplace::openFind(const QString& text) {
    FindDialog* dialog = ensureFind();
    if (!text.isEmpty())
        dialog->setFindText(text);
    dialog->present();
}

void FindReplace::openReplace(const QString& text, const QString& replacement) {
    ReplaceDialog* dialog = ensureReplace();
    if (!text.isEmpty())
        dialog->setFindText(text);
    if (!replacement.isEmpty())
        dialog->setReplaceText(replacement);
    dialog->present();
}

bool FindReplace::findNext() {
    // The text is read from the dialog now, so a search field emptied since the last search also
    // ends here.
    if (!m_last || m_last->findText().isEmpty())
        return false;
    return search(m_last, false);
}

bool FindReplace::search(SearchDialog* dialog, bool fromButton) {
    const QString text = dialog->findText();
    if (text.isEmpty() || !m_editor)
        return false;
    // Set before the search, so find-next repeats this dialog's search even when it found nothing.
    m_last = dialog;
    const QTextCursor hit =
        richedit::findText(m_editor->document(), text, m_editor->textCursor(), dialog->options());
    if (hit.isNull()) {
        Q_EMIT textNotFound(text);
        return false;
    }
    m_editor->setTextCursor(hit);
    // Find-next leaves the dialog where it is; only the dialog's own buttons make it give way.
    if (fromButton)
        moveOffHit(dialog, hit);
    return true;
}

void FindReplace::replace() {
    ReplaceDialog* dialog = m_replace;
    if (!dialog || dialog->findText().isEmpty() || !m_editor)
        return;
    // The first click usually only selects a hit; the next one replaces it and goes on to the
    // following hit. The read-only check sits inside, so on a read-only page the button can still
    // search.
    if (richedit::isHit(m_editor->textCursor(), dialog->findText(), dialog->options())) {
        if (m_editor->isReadOnly()) {
            Q_EMIT readOnlyRefused();
            return;
        }
        richedit::replaceSelection(m_editor, dialog->replaceText());
    }
    search(dialog, true);
}

void FindReplace::replaceAll() {
    ReplaceDialog* dialog = m_replace;
    if (!dialog || dialog->findText().isEmpty() || !m_editor)
        return;
    // Find-next follows this dialog from here on, even if the page turns out to be read-only.
    m_last = dialog;
    if (m_editor->isReadOnly()) {
        Q_EMIT readOnlyRefused();
        return;
    }
    const QString text = dialog->findText();
    if (richedit::replaceAll(m_editor, text, dialog->replaceText(), dialog->options()) == 0) {
        Q_EMIT textNotFound(text);
        return;
    }
    moveOffHit(dialog, m_editor->textCursor());
}

// A dialog that covers the hit moves above it, or below it when there is
// no room above.
void FindReplace::moveOffHit(SearchDialog* dialog, const QTextCursor& hit) {
    if (!dialog->isVisible())
        return;
    // The rectangle spans the carets at both ends of the hit. cursorRect() counts from the
    // viewport, while the dialog's frame is in screen coordinates, hence the mapping.
    QTextCursor start(hit);
    start.setPosition(hit.selectionStart());
    QTextCursor end(hit);
    end.setPosition(hit.selectionEnd());
    QRect rect = m_editor->cursorRect(start).united(m_editor->cursorRect(end));
    rect.moveTopLeft(m_editor->viewport()->mapToGlobal(rect.topLeft()));
    const QRect frame = dialog->frameGeometry();
    if (!frame.intersects(rect))
        return;
    const QRect screen = dialog->screen() ? dialog->screen()->availableGeometry() : QRect();
    const int margin = 8;
    // With the hit from 300 down and a dialog 150 high, the top becomes 300 - 150 - 8 = 142. With
    // the hit from 100 to 116 on a screen starting at 0 it would be -58, so the dialog goes below,
    // to 116 + 8 = 124.
    int top = rect.top() - frame.height() - margin;
    if (screen.isValid() && top < screen.top())
        top = rect.bottom() + margin;
    dialog->move(frame.left(), top);
}
