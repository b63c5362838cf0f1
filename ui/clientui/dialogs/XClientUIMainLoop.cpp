// The toolkit's set-up, the timer that re-registers itself each second, and the hidden window.
#include "ui/clientui/dialogs/XClientUIMainLoop.h"

#include "tools/x11/XlibFontSets.h"
#include "ui/clientui/XawHelpers.h"
#include "ui/clientui/dialogs/XClientUIApp.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <utility>

namespace XClientUI {
namespace {

// Brings the toolkit up and then does the program's work from a timer. InitXApp fills the
// file-wide state before anything can read it, because TimerFunc gets no data of its own and takes
// its steps and the command queue from there. Each tick checks the pipe, runs the steps and
// registers the next tick. The hidden window is made on the first tick that finds the program
// initialised; from then on its event handler turns show requests into queued commands.
constexpr unsigned long cTimerMilliseconds = 1000;

struct MainLoopState {
    TimerSteps steps;
    UICommandQueue* commands = nullptr;
    // Cleared before the window is created, so the creation is attempted once only.
    bool hiddenWindowToCreate = true;
    Widget hidden = nullptr;
};
MainLoopState state;

void Nothing(Widget, XEvent*, String*, Cardinal*) {}

// Writable arrays, because Xt's String is a plain char*, to which a C++ string literal does not
// convert.
char cSystemMenuCloseName[] = "SystemMenuClose";
char cNothingName[] = "Nothing";
XtActionsRec cProgramActions[] = {
    {cSystemMenuCloseName, SystemMenuClose},
    {cNothingName, Nothing},
};

// `data` is the queue given to CreateHiddenWindow, which must outlive the widget.
void HiddenEventProc(Widget, XtPointer data, XEvent* event, Boolean*) {
    if (!IsShowRequest(event)) return;
    static_cast<UICommandQueue*>(data)->QueueCommand(UICommandType::ShowActionRequest);
}

void TimerFunc(XtPointer, XtIntervalId*) {
    if (state.steps.pipeKilled && state.steps.pipeKilled()) ExitCleanup(0);
    RunTimerSteps(state.steps, [] {
        // On the first tick after the X set-up, once.
        if (!std::exchange(state.hiddenWindowToCreate, false)) return;
        state.hidden = CreateHiddenWindow(AppDisplay(), *state.commands);
    });
    // An Xt time-out fires once. Registering the next one after the work means that ticks never
    // overlap and that a slow tick delays the following one.
    XtAppAddTimeOut(AppContext(), cTimerMilliseconds, TimerFunc, nullptr);
}

void Run(const std::function<void()>& step) {
    if (step) step();
}

} // namespace

bool IsShowRequest(const XEvent* event) {
    return event != nullptr && event->type == ClientMessage &&
           IsShowActionRequestMessage(event->xclient.data.b, sizeof event->xclient.data.b);
}

Widget CreateHiddenWindow(Display* display, UICommandQueue& commands) {
    Arg arguments[3];
    XtSetArg(arguments[0], XtNwidth, 32);
    XtSetArg(arguments[1], XtNheight, 32);
    XtSetArg(arguments[2], XtNmappedWhenManaged, False);
    Widget shell = XtAppCreateShell("ZELClientUIHiddenWindow", nullptr, applicationShellWidgetClass,
                                    display, arguments, 3);
    XtRealizeWidget(shell);
    // A ClientMessage has no event mask bit, so the handler is registered with an empty mask and
    // the nonmaskable flag set.
    XtInsertEventHandler(shell, NoEventMask, True, HiddenEventProc, &commands, XtListHead);
    return shell;
}

void RunTimerSteps(const TimerSteps& steps, const std::function<void()>& onceInitialized) {
    Run(steps.tick);
    if (steps.initialized && steps.initialized()) Run(onceInitialized);
}

void InitXApp(int& argc, char** argv, TimerSteps steps, UICommandQueue& commands) {
    state.steps = std::move(steps);
    state.commands = &commands;
    InstallXErrorHandlers();
    // Xt calls the language procedure while opening a display, so it has to be set before that.
    if (International()) XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    XtAppContext context = XtCreateApplicationContext();
    // Recorded without a display first, so that ExitCleanup finds the context when the opening
    // fails.
    SetAppDisplay(context, nullptr);
    OverrideWarningMsgHandler(context);
    Display* display =
        XtOpenDisplay(context, nullptr, nullptr, "XZELClientUI", nullptr, 0, &argc, argv);
    if (display == nullptr) ExitCleanup(-1);
    SetAppDisplay(context, display);
    CheckLocaleAfterDisplayOpened();
    // The report stays in the list, where the warning reports find it.
    ConfigValidDefaultFontSet(display, MissingCharSets(), FontSetCheckOptions{false, false});
    XtAppSetErrorHandler(context, Xt_ErrorHandler);
    XtAppAddActions(context, cProgramActions, XtNumber(cProgramActions));
    XtAppAddTimeOut(context, cTimerMilliseconds, TimerFunc, nullptr);
    XtAppMainLoop(context);
}

} // namespace XClientUI
