#pragma once

#include <QObject>

class FindReplace;
class QAction;
class QDialog;

namespace richedit {
class RichEdit;
} // namespace richedit

// Finding and replacing in the page editor: the commands that open the
// editor's Find and Replace dialogs with the selected text, and the one that
// repeats the last search. It gives the keyboard back to the editor and
// words the message when nothing is found.
class FindController : public QObject {
    Q_OBJECT
public:
    FindController(richedit::RichEdit* editor, QObject* parent);

    FindReplace* findReplace() const { return m_findReplace; }

private:
    void Bul1Click();
    void BulDegistir1Click();
    void SonrakiniBul1Click();
    void EditFindDialogClose(QDialog* dialog);
    void YaziTextNotFound(const QString& text);

    richedit::RichEdit* Yazi;
    FindReplace* m_findReplace = nullptr;
};
