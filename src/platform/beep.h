#pragma once

#include <functional>

namespace platform {

// The system's default beep.
void messageBeep();

// Test hook: called instead of the beep while set (tests count beeps and see
// what came before them). An empty function restores the beep.
void setBeepHook(std::function<void()> hook);

} // namespace platform
