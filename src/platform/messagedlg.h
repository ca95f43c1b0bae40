#pragma once

#include <QList>
#include <QString>

class QWidget;

// The program's standard message box. Caption and icon follow the kind:
// warning "Dikkat !" (exclamation), error "Hata" (stop), information "Bilgi",
// confirmation "Doğrula" (question); Custom has the application title as
// caption and no icon. Buttons carry the Turkish texts.
namespace platform {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons, as a set of flags; the result of a box is one of them.
enum MsgDlgBtn : int {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
};
using MsgDlgButtons = int;

// Shows the box modally and returns the button pressed. Closing it without a
// button gives mbCancel when offered, else mbNo, else mbOK.
int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons);

// A plain system box: given caption, no icon, system Yes/No etc. Used only for
// the save question at closing. Closing it with Esc or its close button
// answers mbCancel (when it has no OK button), so that only a chosen button
// decides.
int plainMessageBox(const QString& text, const QString& caption, MsgDlgButtons buttons);

// A box whose buttons carry the caller's own texts: each pair is the
// answer (one of the button flags above, used as a name) and its text.
// The default and Esc answers follow the flags as for messageDlg (Yes is
// the default, Cancel the answer for closing). Recorded and answered by
// the test hooks as every box is.
int choiceBox(const QString& text, MsgDlgType type, const QList<std::pair<int, QString>>& buttons);

// The general error report's box: the given caption, the error icon and
// the standard "TAMAM" button. Recorded with type Error and plain set.
int errorReportBox(const QString& text, const QString& caption);

// A box shown, as recorded for tests (see setRecordShownMessages).
struct ShownMessage {
    QString caption;
    QString text;
    MsgDlgType type;
    MsgDlgButtons buttons;
    bool plain; // shown by plainMessageBox
};

// Test hook: the next box shown is answered at once with this button, without
// showing. Answers queue up in call order.
void setNextAnswer(int button);
// Test hook: with no queued answer, a box is answered as if closed (Cancel,
// else No, else OK) instead of waiting for a person. Keeps a test from hanging.
void setUnattended(bool unattended);
// Drops answers that were not used.
void clearAnswers();
// Test hook: keep every box shown from now on, so that a test can read what
// a user saw. Off by default, so that a running program keeps nothing;
// turning it off drops what was kept.
void setRecordShownMessages(bool record);
// Boxes shown while recording, since the last clearShownMessages(), newest last.
const QList<ShownMessage>& shownMessages();
void clearShownMessages();

} // namespace platform
