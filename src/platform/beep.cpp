/*
 * Sounds the application beep, or runs the replacement held in one static slot that setBeepHook
 * fills and messageBeep consults.
 */
#include "platform/beep.h"

#include <QApplication>

namespace platform {

namespace {
std::function<void()>& beepHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void messageBeep() {
    if (beepHook()) {
        beepHook()();
        return;
    }
    QApplication::beep();
}

void setBeepHook(std::function<void()> hook) {
    beepHook() = std::move(hook);
}

} // namespace platform
