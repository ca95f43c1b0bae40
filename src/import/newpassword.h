#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace import {

// Asks for the password of a book that is to be made from an old book that
// had none: typed twice, a star for each character. An empty password or
// two that differ are refused with a message, and the dialog stays open.
class NewBookPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewBookPasswordDialog(QWidget* parent = nullptr);

    // The password confirmed with "Tamam".
    QString password() const;

private:
    void okClicked();

    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
};

// Shows the dialog modally; the password, or an empty text when the user
// gave up.
QString askNewBookPassword(QWidget* parent);

} // namespace import
