#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QShowEvent;

// The change-password dialog "Şifre Değiştir": the old password (when one is
// stored) and the new one, at most 15 characters each. "Tamam" closes it only
// when the old password matches and the new one is not empty. It writes
// nothing itself: the caller stores the new password.
class TPassWdFrm : public QDialog {
    Q_OBJECT
public:
    explicit TPassWdFrm(QWidget* parent = nullptr);
    ~TPassWdFrm() override;

    // Shows the dialog for the stored record (empty: no password set) with
    // both fields emptied; true when it closed through "Tamam".
    bool AskNewPassword(const QString& record);
    // The new password, after AskNewPassword returned true.
    QString GetNewPassword() const;

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    QString m_record;
    QLineEdit* OldPassWdText = nullptr;
    QLineEdit* NewPassWdText = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// The one change-password dialog, made by the start-up sequence.
extern TPassWdFrm* PassWdFrm;
