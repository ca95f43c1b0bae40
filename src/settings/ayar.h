#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QKeyEvent;
class QPushButton;
class QTabWidget;
class QWidget;
class WindowOptions;

// The "Genel Ayarlar" dialog: the start-up password on its first page, the
// docking of the two tool bars and the read-only option on "Seçenekler",
// which formatting controls show on "Butonlar", spell checking and its
// dictionary on "Yazım". The option pages act on the
// main window's controls directly and keep nothing of their own; each page's
// "Tamam" applies that page only.
//
// Made once at start-up and kept for the program's life. Its creation loads
// the password page from the password store; its destruction writes the
// page's tick as the store's "Active" flag.
class TAyarFrm : public QDialog {
    Q_OBJECT
public:
    explicit TAyarFrm(WindowOptions* window, QWidget* parent = nullptr);
    ~TAyarFrm() override;

    // The option pages from the main window's present state.
    void FillFromMainWindow();

    // Password page.
    void LoadProtectionState();
    void StoreProtectionState();

    // Handlers.
    void BtnSecenekClick();
    void BtnButonClick();
    void BtnYazimClick();
    void Button1Click();
    void OKBtnClick();
    void CancelBtnClick();
    void SifreChkClick();
    void ChangePasswdBtnClick();

protected:
    // Esc on the password page is its "İptal"; elsewhere it closes the
    // dialog without applying anything, like the close box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* createPasswordPage();
    QWidget* createOptionsPage();
    QWidget* createButtonsPage();
    QWidget* createSpellingPage();
    // The page history's budget and the backups' folder.
    QWidget* createHistoryPage();
    void BtnGecmisClick();
    // One page's "İptal" and "Tamam" at their fixed places.
    std::pair<QPushButton*, QPushButton*> addPageButtons(QWidget* page, const char* cancelName,
                                                         const char* okName);

    WindowOptions* m_form;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QCheckBox* SifreChk = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ChangePasswdBtn = nullptr;
    QCheckBox* ChkArac = nullptr;
    QCheckBox* ChkBicim = nullptr;
    QCheckBox* ChkAlfa = nullptr;
    QCheckBox* ChkRead = nullptr;
    // The "Butonlar" boxes in the page's order (column by column) with the
    // formatting control each one hides.
    QList<std::pair<QCheckBox*, QString>> m_buttonBoxes;
    // The "Yazım" page: spell checking on or off and the dictionary.
    QCheckBox* ChkYazim = nullptr;
    QComboBox* CmbSozluk = nullptr;
    QLabel* LblSozlukYok = nullptr;
};

// The one settings dialog, made by the start-up sequence; none before that
// and after the program's end.
extern TAyarFrm* AyarFrm;
