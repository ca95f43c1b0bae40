#pragma once

#include "editor/finddialog.h"
#include "editor/replacedialog.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

class QTextCursor;
class QTextEdit;

// The page editor's Find and Replace dialogs and its last search. Each
// dialog is made when first asked for and then kept, with its texts and
// options, as long as the editor lives; a dialog made while the other
// exists starts with the other's search text. Find-next repeats the search
// of the dialog that last searched for a non-empty text, with that dialog's
// current text and options.
class FindReplace : public QObject {
    Q_OBJECT
public:
    explicit FindReplace(QTextEdit* editor);

    // Shows the dialog (or brings it to the front); a non-empty text
    // becomes its search text, a non-empty replacement its replacement.
    void openFind(const QString& text);
    void openReplace(const QString& text, const QString& replacement);

    // Repeats the last search; false when it found nothing, or when there
    // has been no search with a non-empty text (then without searching).
    bool findNext();

    FindDialog* findDialog() const { return m_find; }
    ReplaceDialog* replaceDialog() const { return m_replace; }

Q_SIGNALS:
    // A search from a dialog button, a find-next or a replace-all found
    // nothing.
    void textNotFound(const QString& text);
    // The user closed one of the dialogs.
    void dialogClosed(QDialog* dialog);
    // The user asked to change a page that is read-only.
    void readOnlyRefused();

private:
    FindDialog* ensureFind();
    ReplaceDialog* ensureReplace();
    void prepare(SearchDialog* dialog, SearchDialog* other);
    bool search(SearchDialog* dialog, bool fromButton);
    void replace();
    void replaceAll();
    void moveOffHit(SearchDialog* dialog, const QTextCursor& hit);

    QPointer<QTextEdit> m_editor;
    QPointer<FindDialog> m_find;
    QPointer<ReplaceDialog> m_replace;
    QPointer<SearchDialog> m_last;
};
