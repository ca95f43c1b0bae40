/*
 * Builds the program's modal message boxes. Each public box function turns its arguments into a
 * ShownMessage and a list of answer and text pairs, and hands both to runBox(). There takeAnswer()
 * may record the box and settle it from the test state; otherwise a QMessageBox runs and the
 * clicked button is mapped back to its flag. The test state sits in function-local statics, so it
 * carries over from one box to the next.
 */
#include "messagedlg.h"

#include "application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

struct ButtonInfo {
    MsgDlgBtn button;
    const char* text;
    QMessageBox::ButtonRole role;
};

// In the order the buttons appear in the box.
const ButtonInfo kButtons[] = {
    {mbYes, "Evet", QMessageBox::YesRole},
    {mbNo, "Hayır", QMessageBox::NoRole},
    {mbOK, "TAMAM", QMessageBox::AcceptRole},
    {mbCancel, "İptal", QMessageBox::RejectRole},
    {mbAbort, "Başarısız", QMessageBox::RejectRole},
    {mbRetry, "Tekrarla", QMessageBox::AcceptRole},
    {mbIgnore, "Atla", QMessageBox::AcceptRole},
    {mbAll, "Tümü", QMessageBox::AcceptRole},
    {mbNoToAll, "Tümüne Hayır", QMessageBox::NoRole},
    {mbYesToAll, "Tümüne Evet", QMessageBox::YesRole},
    {mbHelp, "Yardım", QMessageBox::HelpRole},
};

bool& unattended() {
    static bool value = false;
    return value;
}

QList<int>& answers() {
    static QList<int> queue;
    return queue;
}

bool& recording() {
    static bool value = false;
    return value;
}

QList<ShownMessage>& shown() {
    static QList<ShownMessage> list;
    return list;
}

QString applicationTitle() {
    if (Application* app = Application::instance())
        return app->title();
    return QApplication::applicationName();
}

// Custom leaves the switch and takes the application's title; the other types have fixed captions.
QString captionOf(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::Warning:
        return QStringLiteral("Dikkat !");
    case MsgDlgType::Error:
        return QStringLiteral("Hata");
    case MsgDlgType::Information:
        return QStringLiteral("Bilgi");
    case MsgDlgType::Confirmation:
        return QStringLiteral("Doğrula");
    case MsgDlgType::Custom:
        break;
    }
    return applicationTitle();
}

QMessageBox::Icon iconOf(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::Warning:
        return QMessageBox::Warning;
    case MsgDlgType::Error:
        return QMessageBox::Critical;
    case MsgDlgType::Information:
        return QMessageBox::Information;
    case MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// The answer when the box is closed without a button: Cancel when offered,
// else No, else OK. A plain question (no OK button) closed with Esc or its
// close button answers Cancel even without a Cancel button: closing it
// decides nothing.
int closeAnswer(MsgDlgButtons buttons, bool plain = false) {
    // With Yes and No offered (0x3), a plain box gives mbCancel here, while any other box goes on
    // to mbNo. The result may thus be a flag that has no button in the box.
    if (plain && !(buttons & mbOK))
        return mbCancel;
    if (buttons & mbCancel)
        return mbCancel;
    if (buttons & mbNo)
        return mbNo;
    return mbOK;
}

// The default button: OK when offered, else Yes, else Retry.
int defaultButton(MsgDlgButtons buttons) {
    for (int b : {int(mbOK), int(mbYes), int(mbRetry)})
        if (buttons & b)
            return b;
    // No flag has the value 0, so runBox() then matches no button and sets no default itself.
    return 0;
}

// A box that Esc and its close button end with no button clicked when none
// of its buttons is the answer for closing (QMessageBox would ignore both).
class DismissableBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Without an explicit escape button, QMessageBox would pick one by role, for instance a
        // lone No button. Rejecting here leaves no button clicked, so that runBox() falls back to
        // closeAnswer().
        if (!escapeButton() && event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!escapeButton()) {
            // Goes past QMessageBox::closeEvent() straight to QDialog's, which rejects the dialog,
            // for the same reason as with Esc.
            QDialog::closeEvent(event);
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// Records the box (while recording) and takes a queued test answer when
// there is one.
bool takeAnswer(const ShownMessage& message, int* answer) {
    // Recording comes before the answer is looked for, so boxes answered by a test are kept as
    // well as those really shown.
    if (recording())
        shown().append(message);
    // A queued answer wins over the unattended mode, which only steps in once the queue is empty.
    if (answers().isEmpty() && unattended()) {
        *answer = closeAnswer(message.buttons, message.plain);
        return true;
    }
    if (answers().isEmpty())
        return false;
    *answer = answers().takeFirst();
    return true;
}

// Runs one box and returns the answer flag. The pairs in texts decide which buttons exist, while
// message.buttons decides the default and closing answers, so the two must describe the same set.
int runBox(const ShownMessage& message, QMessageBox::Icon icon,
           const QList<std::pair<int, QString>>& texts) {
    int answer = 0;
    if (takeAnswer(message, &answer))
        return answer;
    DismissableBox box(icon, message.caption, message.text, QMessageBox::NoButton,
                       QApplication::activeWindow());
    QList<std::pair<QAbstractButton*, int>> map;
    for (const auto& [button, text] : texts) {
        // A code that is not in kButtons keeps this role.
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        for (const ButtonInfo& info : kButtons)
            if (info.button == button)
                role = info.role;
        QAbstractButton* widget = box.addButton(text, role);
        map.append({widget, button});
        if (button == defaultButton(message.buttons))
            box.setDefaultButton(qobject_cast<QPushButton*>(widget));
        // For a plain Yes/No box the closing answer is mbCancel, which no button carries, so no
        // escape button is set and DismissableBox handles the closing.
        if (button == closeAnswer(message.buttons, message.plain))
            box.setEscapeButton(widget);
    }
    box.exec();
    for (const auto& [widget, button] : map)
        if (widget == box.clickedButton())
            return button;
    // Reached when the box was closed without a click: clickedButton() is then null and matches no
    // entry of the map.
    return closeAnswer(message.buttons, message.plain);
}

} // namespace

int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons) {
    const ShownMessage message{captionOf(type), text, type, buttons, false};
    QList<std::pair<int, QString>> texts;
    for (const ButtonInfo& info : kButtons)
        if (buttons & info.button)
            texts.append({info.button, QString::fromUtf8(info.text)});
    return runBox(message, iconOf(type), texts);
}

int plainMessageBox(const QString& text, const QString& caption, MsgDlgButtons buttons) {
    // The system's own button texts, as a Turkish desktop shows them.
    static const std::pair<int, const char*> kSystem[] = {
        {mbYes, "Evet"},     {mbNo, "Hayır"},           {mbOK, "Tamam"},      {mbCancel, "İptal"},
        {mbAbort, "Durdur"}, {mbRetry, "Yeniden Dene"}, {mbIgnore, "Yoksay"},
    };
    const ShownMessage message{caption, text, MsgDlgType::Custom, buttons, true};
    QList<std::pair<int, QString>> texts;
    // Flags without an entry in kSystem, such as mbAll or mbHelp, get no button in a plain box.
    for (const auto& [button, label] : kSystem)
        if (buttons & button)
            texts.append({button, QString::fromUtf8(label)});
    return runBox(message, QMessageBox::NoIcon, texts);
}

int choiceBox(const QString& text, MsgDlgType type, const QList<std::pair<int, QString>>& buttons) {
    MsgDlgButtons flags = 0;
    // The flags are joined so that the default and closing rules work on the caller's codes: mbYes
    // and mbCancel give 0x9, with Yes as the default and Cancel for closing.
    for (const auto& button : buttons)
        flags |= button.first;
    const ShownMessage message{captionOf(type), text, type, flags, false};
    return runBox(message, iconOf(type), buttons);
}

int errorReportBox(const QString& text, const QString& caption) {
    // Although plain is set, closing answers mbOK, because the rule for plain boxes applies only
    // when OK is not offered.
    const ShownMessage message{caption, text, MsgDlgType::Error, mbOK, true};
    return runBox(message, QMessageBox::Critical, {{mbOK, QStringLiteral("TAMAM")}});
}

void setUnattended(bool value) {
    unattended() = value;
}

void setNextAnswer(int button) {
    answers().append(button);
}

void clearAnswers() {
    answers().clear();
}

void setRecordShownMessages(bool record) {
    recording() = record;
    if (!record)
        shown().clear();
}

// The reference is to the live list: later recorded boxes and clearing show through it, so copy
// the list to keep a state.
const QList<ShownMessage>& shownMessages() {
    return shown();
}

void clearShownMessages() {
    shown().clear();
}

} // namespace platform
