#pragma once

#include "platform/passwordkeeper.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;

// The password of a book that does not keep it in a settings file beside
// it: asked for, checked against the book, and kept when the user asks.
namespace bookpassword {

// The dialog that asks for an existing book's password: one try per
// showing. "Şifreyi hatırla" asks to keep the password once it opens the book.
class BookPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookPasswordDialog(const QString& bookFile, QWidget* parent = nullptr);
    ~BookPasswordDialog() override;
    QString password() const;
    bool remember() const;

private:
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
};

// The dialog that asks for a new book's password: typed twice, not empty.
class NewBookPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewBookPasswordDialog(const QString& bookFile, QWidget* parent = nullptr);
    ~NewBookPasswordDialog() override;
    QString password() const;
    bool remember() const;

private:
    void okClicked();
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
    QCheckBox* m_remember = nullptr;
};

// Finds the password for the book about to be opened. A book whose password
// is its settings file's (BookPasswordFromSettings()) keeps `password` as
// given. Any other book takes, in this order, the password the user asked
// to remember, `password` (the settings file's) when it opens the book, or
// one the user types, asked again after a wrong one. False when the user
// gave up: the book stays closed. A file that is no book at all is left to
// the opening to report.
bool obtain(const QString& bookFile, QString& password, QWidget* parent);

// Keeps the password for the book as the user asked ("Şifreyi hatırla"),
// and tells the user where it went when that is not the desktop's store.
void keep(const QString& bookFile, const QString& password);

// Tests replace the keeper to see what the user is told for each answer.
using Keeper = std::function<platform::KeptIn(const QString& bookFile, const QString& password)>;
void setKeeperForTests(Keeper keeper);

} // namespace bookpassword
