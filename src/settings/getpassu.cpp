/*
 * Asks for the password in a modal dialog and compares it with a stored record. CheckPassword is
 * the entry: it decides whether to ask at all, reads the record and runs a fresh dialog through
 * AskPassword. The confirm handler is the only way to an accepted result; a wrong password shows a
 * message and keeps the dialog open, so the loop ends with a match or with the user giving up.
 */
#include "settings/getpassu.h"

#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "settings/passwordstore.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// A plain golden key, for when the picture resource is not linked in.
QPixmap drawnKey() {
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xa6, 0x6a, 0x00), 1.5));
    p.setBrush(QColor(0xfb, 0xc0, 0x2d));
    QPainterPath key;
    key.addEllipse(QPointF(9, 16), 7, 7);
    key.addRect(14, 14, 16, 4);
    key.addRect(25, 18, 3, 5);
    key.addRect(21, 18, 2.5, 3.5);
    // The ring and the bars overlap, for example between x 14 and 16. Merging them with simplified
    // gives one outline; drawn as they are, the overlaps would show inner lines and unfilled
    // patches.
    p.drawPath(key.simplified());
    p.setBrush(Qt::transparent);
    p.drawEllipse(QPointF(8, 16), 2.5, 2.5);
    return pixmap;
}

QPixmap keyPicture() {
    const QIcon icon(QStringLiteral(":/icons/key.svg"));
    const QPixmap pixmap = icon.pixmap(32, 32);
    // An icon that cannot be loaded yields a null pixmap, and the drawn key takes its place.
    return pixmap.isNull() ? drawnKey() : pixmap;
}

} // namespace

TGetPassWdFrm::TGetPassWdFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GetPassWdFrm"));
    setWindowTitle(QStringLiteral("Şifre Gir"));
    setFixedSize(243, 100);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(keyPicture());
    icon->setGeometry(8, 6, 32, 32);

    auto* label = new QLabel(QStringLiteral("Lütfen şifrenizi giriniz."), this);
    label->setObjectName(QStringLiteral("Label1"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->move(48, 24);
    // Has to follow the bold font, or the label would be sized for narrower text and cut off.
    label->adjustSize();

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    // A star for each character typed, as the dialog always showed, in
    // place of the style's round dot.
    Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    Edit1->setGeometry(8, 40, 225, 21);
    label->setBuddy(Edit1); // a screen reader names the box after the label

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("Tamam"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(64, 72, 81, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this,
            platform::guarded(this, &TGetPassWdFrm::BitBtn1Click));

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("İptal"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(152, 72, 81, 25);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// The record must be set before exec, because BitBtn1Click compares against it while the dialog
// runs. Text from an earlier call is cleared, and the dialog is centred anew in case the screen
// has changed.
bool TGetPassWdFrm::AskPassword(const QString& record) {
    m_record = record;
    Edit1->clear();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Edit1->setFocus();
    return exec() == QDialog::Accepted;
}

void TGetPassWdFrm::BitBtn1Click() {
    if (MatchPassword(Edit1->text(), m_record)) {
        accept();
        return;
    }
    // A broken record matches nothing: say how to get rid of it instead of
    // letting the user try passwords for ever.
    const QString text = passwordstore::isUnusableRecord(m_record)
                             ? passwordstore::unusableRecordAdvice()
                             : QStringLiteral("Geçersiz şifre.");
    platform::messageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
    // The rejected text is left in the field for correction.
    Edit1->setFocus();
}

bool CheckPassword(bool atStartup) {
    // The stored flag matters only at start-up: when it is off the caller gets true without a
    // dialog. Calls made later skip this test and always ask.
    if (atStartup && !ReadProtectionActive())
        return true;
    const QString record = ReadPassword();
    // Local to the call, so the typed text and the copy of the record go away with it.
    TGetPassWdFrm dialog;
    return dialog.AskPassword(record);
}
