// The X set-up and the one-second timer of XZELClientUI: InitXApp opens the display, installs the
// handlers and runs the toolkit's main loop; TimerFunc does all the program's work once a second;
// the hidden window is where XKivUI's show request arrives.
#pragma once

#include "ui/clientui/UICommandQueue.h"

#include <X11/Intrinsic.h>

#include <functional>

namespace XClientUI {

// What the timer does each second, filled in by the message handling.
struct TimerSteps {
    // The agent closed the pipe or the pipe failed: the program ends with status 0.
    std::function<bool()> pipeKilled;
    // The agent's messages, the user's commands, reminders, expired messages, forced actions.
    std::function<void()> tick;
    std::function<bool()> initialized;
};

// Sets up Xt on the display of the arguments or DISPLAY (ending the program with -1 when it
// cannot be opened), then runs the main loop, which does not return. `commands` receives the
// hidden window's show requests.
void InitXApp(int& argc, char** argv, TimerSteps steps, UICommandQueue& commands);

// One timer tick after the pipe check: the steps' tick, then, once initialised,
// `onceInitialized`. Exposed for tests, which drive it without the toolkit's timer.
void RunTimerSteps(const TimerSteps& steps, const std::function<void()>& onceInitialized);

// The shell whose WM_CLASS resource name "ZELClientUIHiddenWindow" the launcher looks for; it is
// realized but never mapped. `commands` receives its show requests.
Widget CreateHiddenWindow(Display* display, UICommandQueue& commands);

// Whether a client message asks to show the program: its first four data bytes read "open",
// whatever its type and format.
bool IsShowRequest(const XEvent* event);

} // namespace XClientUI
