/*
 * Lets the user replace the start-up password, or set the first one, in a modal dialog.
 * AskNewPassword takes the stored record and prepares the fields, the confirm handler checks the
 * old password against it and requires a new one, and GetNewPassword then hands over the text.
 * Nothing is written to the store here; that is left to the caller after an accepted result. An
 * empty record means that no password exists yet, and it switches off everything about the old
 * one.
 */
#include "settings/passwdu.h"

#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "settings/passwordstore.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TPassWdFrm* PassWdFrm = nullptr;

namespace {

// Applies to the old and the new field alike, so a password set here can be typed again as the old
// one. Lowering it would lock out existing passwords that are longer.
constexpr int kMaxPasswordLength = 15;

QLineEdit* passwordField(QWidget* parent, const char* name, int top) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setEchoMode(QLineEdit::Password);
    // A star for each character, in place of the style's round dot.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Typed or pasted text beyond the limit is cut off.
    field->setMaxLength(kMaxPasswordLength);
    field->setGeometry(72, top, 105, 21);
    return field;
}

} // namespace

TPassWdFrm::TPassWdFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PassWdFrm"));
    setWindowTitle(QStringLiteral("Şifre Değiştir"));
    setFixedSize(193, 126);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    // Its designed place on the screen, not centred.
    move(212, 140);

    // Created before the labels and fields, and so stacked behind them.
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 8, 177, 81);

    auto* label1 = new QLabel(QStringLiteral("Eski Şifre:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(16, 24);
    auto* label2 = new QLabel(QStringLiteral("Yeni Şifre:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(16, 56);

    OldPassWdText = passwordField(this, "OldPassWdText", 16);
    NewPassWdText = passwordField(this, "NewPassWdText", 48);
    // A screen reader names each field after its label.
    label1->setBuddy(OldPassWdText);
    label2->setBuddy(NewPassWdText);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("Tamam"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(32, 96, 72, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this,
            platform::guarded(this, &TPassWdFrm::BitBtn1Click));

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("İptal"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(112, 96, 72, 25);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Tab goes from "Tamam" to "İptal", then to the old and the new password. Set explicitly,
    // since the order of creation would put the fields first.
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, OldPassWdText);
    setTabOrder(OldPassWdText, NewPassWdText);
}

TPassWdFrm::~TPassWdFrm() {
    if (PassWdFrm == this)
        PassWdFrm = nullptr;
}

// The record has to be stored before exec, as showing the dialog already reads it to place the
// focus. With an empty record the old-password field is disabled.
bool TPassWdFrm::AskNewPassword(const QString& record) {
    m_record = record;
    OldPassWdText->clear();
    NewPassWdText->clear();
    OldPassWdText->setEnabled(!record.isEmpty());
    return exec() == QDialog::Accepted;
}

// Meaningful after AskNewPassword returned true. The text stays in the field until the next
// AskNewPassword clears it.
QString TPassWdFrm::GetNewPassword() const {
    return NewPassWdText->text();
}

// The dialog object is reused, so the focus is set at each showing and not once in the
// constructor.
void TPassWdFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TPassWdFrm::FormShow() {
    // A disabled field cannot take the focus, so without a stored password the cursor goes
    // straight to the new one.
    if (m_record.isEmpty())
        NewPassWdText->setFocus();
    else
        OldPassWdText->setFocus();
}

void TPassWdFrm::BitBtn1Click() {
    // The old password is checked before the new one is looked at. Without a record there is
    // nothing to compare, and the check is skipped.
    if (!m_record.isEmpty() && !MatchPassword(OldPassWdText->text(), m_record)) {
        // A broken record matches nothing: say how to get rid of it.
        const QString text = passwordstore::isUnusableRecord(m_record)
                                 ? passwordstore::unusableRecordAdvice()
                                 : QStringLiteral("Geçersiz şifre.");
        platform::messageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
        OldPassWdText->setFocus();
        return;
    }
    if (NewPassWdText->text().isEmpty()) {
        platform::messageDlg(QStringLiteral("Şifre olarak boşluk giremezsiniz"),
                             platform::MsgDlgType::Error, platform::mbOK);
        NewPassWdText->setFocus();
        return;
    }
    accept();
}
