#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The enter-password dialog "Şifre Gir". It keeps the stored record it checks
// against; "Tamam" closes it only when the typed text matches.
class TGetPassWdFrm : public QDialog {
    Q_OBJECT
public:
    explicit TGetPassWdFrm(QWidget* parent = nullptr);

    // Shows the dialog modally for the record; true when a matching password
    // was confirmed, false when the user gave up.
    bool AskPassword(const QString& record);

private:
    void BitBtn1Click();

    QString m_record;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// The gate: at start-up only when protection is on; asks through the dialog
// for the record the password store keeps.
bool CheckPassword(bool atStartup);
