#pragma once

#include "richedit/finder.h"

#include <QDialog>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the Find and Replace dialogs share: the text to find, the two
// options, the "Sonrakini Bul" and "İptal" buttons. Both dialogs are
// modeless: they stay open beside the main window and report their buttons
// as signals. Closing one (İptal, Esc or its close box) emits finished().
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    QString findText() const;
    void setFindText(const QString& text);
    richedit::FindOptions options() const;

    // Shows the dialog, or brings it to the front when it is shown.
    void present();

Q_SIGNALS:
    void findNextClicked();

protected:
    SearchDialog(QWidget* parent, const QString& caption, const char* objectName);
    // Lays out the search row and the options; the subclass adds its own
    // rows and buttons before finish().
    void finish();
    virtual void updateButtons();
    QPushButton* addButton(const QString& caption, const char* objectName);

    QGridLayout* m_grid = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QGroupBox* m_direction = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_buttons = nullptr;
};

// The Find dialog ("Bul"): text, whole word, match case, direction.
class FindDialog : public SearchDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);
};
