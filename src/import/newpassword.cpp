/*
 * Builds a small modal form and hands the confirmed text back as a plain string.
 * askNewBookPassword runs the dialog on the stack, and its OK button leads to okClicked, which
 * closes it only when the two fields agree and are not empty. Because of that check, an empty
 * result can only mean that the user cancelled.
 */
#include "import/newpassword.h"

#include "platform/guard.h"
#include "platform/messagedlg.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace import {
namespace {

QLineEdit* passwordField(QWidget* parent, const QString& name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    // A star for each character, as the program's other password boxes.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return field;
}

} // namespace

NewBookPasswordDialog::NewBookPasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewBookPassword"));
    setWindowTitle(QStringLiteral("Yeni Kitap Şifresi"));

    auto* text = new QLabel(
        QStringLiteral("Eski kitabın veritabanı şifresi yok. Yeni kitap her zaman şifreyle "
                       "korunur: lütfen yeni kitap için bir şifre giriniz. Şifre, kitabın "
                       "ayar dosyasına yazılır."),
        this);
    text->setObjectName(QStringLiteral("Explanation"));
    text->setWordWrap(true);

    // Both fields are created before the buttons, so Tab goes from the first to the second, then
    // to OK and Cancel.
    m_first = passwordField(this, QStringLiteral("NewPassword"));
    m_second = passwordField(this, QStringLiteral("RepeatPassword"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Şifre:"), m_first);
    fields->addRow(QStringLiteral("Şifre (tekrar):"), m_second);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("Tamam"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this,
            platform::guarded(this, &NewBookPasswordDialog::okClicked));
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("İptal"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Push buttons in a dialog are auto-default. With that off, Enter on a focused Cancel button
    // presses the default "Tamam" instead.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    m_first->setFocus();
}

// Reads the first field alone: once the dialog is accepted, okClicked has found the second one
// equal. Before that, it is merely what has been typed so far.
QString NewBookPasswordDialog::password() const {
    return m_first->text();
}

void NewBookPasswordDialog::okClicked() {
    QString refusal;
    // Emptiness is tested first, because two empty fields are equal and would pass the comparison.
    // "abc" with "abd" gets past this test and is refused by the next.
    if (m_first->text().isEmpty())
        refusal = QStringLiteral("Şifre olarak boşluk giremezsiniz");
    else if (m_first->text() != m_second->text())
        refusal = QStringLiteral("Girdiğiniz iki şifre aynı değil; lütfen şifreyi iki kez "
                                 "aynı giriniz.");
    if (refusal.isEmpty()) {
        accept();
        return;
    }
    platform::messageDlg(refusal, platform::MsgDlgType::Error, platform::mbOK);
    // Both are emptied, since masked text does not show which of the two was mistyped.
    m_first->clear();
    m_second->clear();
    m_first->setFocus();
}

QString askNewBookPassword(QWidget* parent) {
    NewBookPasswordDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.password();
}

} // namespace import
