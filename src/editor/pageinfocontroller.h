#pragma once

#include "editor/pagecount.h"

#include <QDialog>
#include <QObject>
#include <QTimer>

class QLabel;
class QPushButton;
class QStatusBar;

namespace richedit {
class RichEdit;
} // namespace richedit

// "Sayfa Bilgisi": the words, characters (with and without blanks) and
// paragraphs of the selection, or of the whole page when nothing is
// selected.
class TSayfaBilgisiDialog : public QDialog {
    Q_OBJECT
public:
    TSayfaBilgisiDialog(const editor::TextCount& count, bool selection, QWidget* parent = nullptr);

    QLabel* LblKapsam = nullptr;
    QLabel* LblSozcuk = nullptr;
    QLabel* LblKarakter = nullptr;
    QLabel* LblKarakterBosluksuz = nullptr;
    QLabel* LblParagraf = nullptr;
    QPushButton* BtnTamam = nullptr;
};

// The page information: the "Sayfa Bilgisi" command and a short word and
// character count of the page in a status bar panel of its own. The panel
// follows the page once typing pauses; the page is counted in short steps
// from the event loop, so a very long page does not hold up typing.
class PageInfoController : public QObject {
    Q_OBJECT
public:
    // The panel is added to the status bar's right end.
    PageInfoController(richedit::RichEdit* editor, QStatusBar* statusBar, QObject* parent);

    // How long typing must pause before the panel is brought up to date.
    static constexpr int pauseMilliseconds = 600;

    // The panel's text for a count.
    static QString panelText(const editor::TextCount& count);

private:
    void SayfaBilgisi1Click();
    void pageChanged();
    void watchDocument();
    void countNow();
    void showCount(const editor::TextCount& count);

    richedit::RichEdit* Yazi;
    QLabel* m_panel = nullptr;
    QTimer* m_pause = nullptr;
    editor::StepCounter m_counter;
};
