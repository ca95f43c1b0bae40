/*
 * Gets the password a book is opened with, and stores it when the user asks. obtain tests the
 * known passwords through opens first, then shows a fresh BookPasswordDialog in a loop until a
 * password fits or the user cancels. Both dialogs are built from the same field, check box and
 * button helpers; obtain reads password() and remember() after exec() returns, while the dialog
 * still exists. NewBookPasswordDialog compares its two fields with each other instead of testing a
 * book. keep reports where the password went, through a storing function that setKeeperForTests
 * can swap.
 */
#include "book/bookpassword.h"

#include "data/booktable.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "platform/programpaths.h"
#include "platform/userstate.h"
#include "platform/wipe.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>

namespace bookpassword {

namespace {

// Empty until setKeeperForTests fills it. The reference lets keep and the setter work on the same
// object.
Keeper& keeperOverride() {
    static Keeper keeper;
    return keeper;
}

QLineEdit* passwordField(QWidget* parent, const QString& name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    // A star for each character, as the program's other password boxes.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return field;
}

QCheckBox* rememberBox(QWidget* parent) {
    auto* box = new QCheckBox(QStringLiteral("Şifreyi &hatırla"), parent);
    box->setObjectName(QStringLiteral("SifreyiHatirla"));
    return box;
}

// "Tamam" and "İptal" under the fields; "Tamam" answers Enter, "İptal" Esc.
QHBoxLayout* buttonRow(QDialog* dialog, QPushButton** ok) {
    *ok = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogOkButton),
                          QStringLiteral("Tamam"), dialog);
    (*ok)->setObjectName(QStringLiteral("TamamBtn"));
    (*ok)->setDefault(true);
    auto* cancel = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("İptal"), dialog);
    cancel->setObjectName(QStringLiteral("IptalBtn"));
    // A button in a dialog is auto-default unless told otherwise, so with the focus on it Enter
    // would cancel instead of reaching "Tamam".
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(cancel);
    return row;
}

// Only the last suffix is dropped: "/kitaplar/Notlar.eski.db" gives "Notlar.eski (/kitaplar)".
// Both values go into one arg call, so a "%2" within a file name is not taken for a placeholder.
QString shownName(const QString& bookFile) {
    const QFileInfo info(bookFile);
    return QStringLiteral("%1 (%2)").arg(info.completeBaseName(),
                                         QDir::toNativeSeparators(info.absolutePath()));
}

// True when the password opens the book; nullopt when the file cannot be
// a book whatever the password (the opening reports it).
std::optional<bool> opens(const QString& bookFile, const QString& password) {
    try {
        return data::passwordOpensBook(bookFile, password);
    } catch (const platform::Error&) {
        // Only platform::Error becomes nullopt; other exceptions pass through to the caller of
        // obtain.
        return std::nullopt;
    }
}

} // namespace

BookPasswordDialog::BookPasswordDialog(const QString& bookFile, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("KitapSifreDlg"));
    setWindowTitle(QStringLiteral("Kitap Şifresi"));
    auto* text = new QLabel(
        QStringLiteral("%1 kitabının şifresini giriniz.").arg(shownName(bookFile)), this);
    text->setObjectName(QStringLiteral("Aciklama"));
    text->setWordWrap(true);
    m_password = passwordField(this, QStringLiteral("SifreEdit"));
    text->setBuddy(m_password);
    m_remember = rememberBox(this);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = buttonRow(this, &ok);
    // Accepts whatever was typed, even nothing: the test against the book comes in obtain once the
    // dialog has closed.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_password);
    layout->addWidget(m_remember);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    m_password->setFocus();
}

BookPasswordDialog::~BookPasswordDialog() {
    // The field is a child widget, deleted later by the base class destructor, so it can still be
    // used here.
    m_password->clear();
}

QString BookPasswordDialog::password() const {
    return m_password->text();
}

bool BookPasswordDialog::remember() const {
    return m_remember->isChecked();
}

NewBookPasswordDialog::NewBookPasswordDialog(const QString& bookFile, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("YeniKitapSifreDlg"));
    setWindowTitle(QStringLiteral("Yeni Kitap Şifresi"));
    auto* text = new QLabel(QStringLiteral("Yeni kitap %1 şifreyle korunur: lütfen şifreyi "
                                           "iki kez giriniz.")
                                .arg(shownName(bookFile)),
                            this);
    text->setObjectName(QStringLiteral("Aciklama"));
    text->setWordWrap(true);
    m_first = passwordField(this, QStringLiteral("SifreEdit"));
    m_second = passwordField(this, QStringLiteral("SifreTekrarEdit"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Şifre:"), m_first);
    fields->addRow(QStringLiteral("Şifre (&tekrar):"), m_second);
    m_remember = rememberBox(this);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = buttonRow(this, &ok);
    // Goes through okClicked rather than straight to accept, so the dialog closes with Accepted
    // only after the checks pass.
    connect(ok, &QPushButton::clicked, this,
            platform::guarded(this, &NewBookPasswordDialog::okClicked));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addWidget(m_remember);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    m_first->setFocus();
}

NewBookPasswordDialog::~NewBookPasswordDialog() {
    m_first->clear();
    m_second->clear();
}

QString NewBookPasswordDialog::password() const {
    return m_first->text();
}

bool NewBookPasswordDialog::remember() const {
    return m_remember->isChecked();
}

void NewBookPasswordDialog::okClicked() {
    // Emptiness is tested first because two empty fields are equal and would pass the comparison.
    // That comparison is exact: "abc" and "abc " are refused.
    QString refusal;
    if (m_first->text().isEmpty())
        refusal = QStringLiteral("Şifre boş olamaz; lütfen bir şifre giriniz.");
    else if (m_first->text() != m_second->text())
        refusal = QStringLiteral("Girdiğiniz iki şifre aynı değil; lütfen şifreyi iki kez "
                                 "aynı giriniz.");
    if (refusal.isEmpty()) {
        accept();
        return;
    }
    platform::messageDlg(refusal, platform::MsgDlgType::Error, platform::mbOK);
    // accept was not called, so the dialog stays open for another try with both fields empty and
    // the check box as the user left it.
    m_first->clear();
    m_second->clear();
    m_first->setFocus();
}

// True means "go on and open", not that the password was proved right. On cancelling, `password`
// still holds what the caller gave.
bool obtain(const QString& bookFile, QString& password, QWidget* parent) {
    if (BookPasswordFromSettings())
        return true;
    if (std::optional<QString> remembered = platform::rememberedPassword(bookFile)) {
        // Declared after the value it wipes, so it runs before that value is destroyed, on every
        // way out of the block, exceptions included.
        const auto wipeRemembered = qScopeGuard([&remembered] { platform::wipe(*remembered); });
        // Three outcomes: nullopt ends the search with `password` untouched, true takes the
        // remembered password, and false falls through to the next source.
        const std::optional<bool> check = opens(bookFile, *remembered);
        if (!check)
            return true;
        if (*check) {
            // The old value must be wiped before the assignment, which would replace it and leave
            // nothing to wipe.
            platform::wipe(password);
            password = *remembered;
            return true;
        }
    }
    // Books made before passwords were remembered kept theirs in the
    // settings file: it is tried without a word.
    if (!password.isEmpty()) {
        // `!check` asks whether there is an answer, `*check` what it is. A wrong password gives an
        // optional holding false, so both parts fail and the dialog follows.
        const std::optional<bool> check = opens(bookFile, password);
        if (!check || *check)
            return true;
    }
    for (;;) {
        // Made anew for each try, so after a wrong password the field is empty and the box has to
        // be ticked again.
        BookPasswordDialog dialog(bookFile, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        QString typed = dialog.password();
        const auto wipeTyped = qScopeGuard([&typed] { platform::wipe(typed); });
        const std::optional<bool> check = opens(bookFile, typed);
        // A file that is no book also ends the loop, but its password is not kept, since it was
        // never seen to open anything.
        if (!check || *check) {
            platform::wipe(password);
            password = typed;
            if (check && dialog.remember())
                keep(bookFile, typed);
            return true;
        }
        platform::messageDlg(QStringLiteral("Şifre yanlış; kitap bu şifreyle açılamadı. Lütfen "
                                            "yeniden deneyin."),
                             platform::MsgDlgType::Error, platform::mbOK);
    }
}

void keep(const QString& bookFile, const QString& password) {
    const platform::KeptIn where = keeperOverride()
                                       ? keeperOverride()(bookFile, password)
                                       : platform::rememberPassword(bookFile, password);
    // Storing is separate from opening: even when the password is kept nowhere, the user is warned
    // and obtain still returns true.
    switch (where) {
    case platform::KeptIn::Keyring:
        return;
    case platform::KeptIn::SettingsFile:
        if (platform::firstTimeFor(QStringLiteral("SifreAyarDosyasinda")))
            platform::messageDlg(
                QStringLiteral("Masaüstünün şifre deposu yanıt vermedi. Şifre, yalnızca sizin "
                               "okuyabildiğiniz kendi ayar dosyanızda saklanıyor."),
                platform::MsgDlgType::Information, platform::mbOK);
        return;
    case platform::KeptIn::Nowhere:
        platform::messageDlg(QStringLiteral("Şifre saklanamadı; kitap bir dahaki açılışta "
                                            "şifresini yeniden soracak."),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
}

// Passing an empty Keeper brings platform::rememberPassword back, because keep tests the override
// before calling it.
void setKeeperForTests(Keeper keeper) {
    keeperOverride() = std::move(keeper);
}

} // namespace bookpassword
