// The quiet-mode notice built from Athena widgets: the explanation and a button centred under it.
#include "ui/clientui/dialogs/XQuietModeDialog.h"

#include "ui/clientui/UITexts.h"
#include "ui/clientui/dialogs/WidgetHelpers.h"
#include "ui/clientui/dialogs/XClientUIApp.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>

namespace {

// Shows a single notice, whose state is toplevel_: non-null while it is open, null otherwise. The
// OK button reaches the object through the pointer passed as callback data, so the shell must not
// outlive the object; the destructor sees to that. Pressing it closes the notice and queues
// CloseQuietMode, whereas RemoveQuietModeDialog called directly closes it and queues nothing.
void QuietModeOkCommand(Widget, XtPointer dialog, XtPointer) {
    static_cast<XQuietModeDialog*>(dialog)->OkCommand();
}

} // namespace

XQuietModeDialog::XQuietModeDialog(UICommandQueue& commands) : commands_(commands) {}

XQuietModeDialog::~XQuietModeDialog() {
    RemoveQuietModeDialog();
}

void XQuietModeDialog::ShowQuietModeDialog(Instant start, Instant end) {
    // An open notice keeps its times.
    if (toplevel_ == nullptr) CreateQuietModeDialog(start, end);
}

// Can be called when nothing is open. Resetting toplevel_ is what lets the next show create a
// notice; message_ and ok_ keep stale values until then and must not be used.
void XQuietModeDialog::RemoveQuietModeDialog() {
    if (toplevel_ == nullptr) return;
    XtDestroyWidget(toplevel_);
    toplevel_ = nullptr;
}

// Called from within the button's own callback; Xt finishes destroying the widgets after the event
// has been dispatched. The command is only queued here and is carried out later by whoever reads
// the queue.
void XQuietModeDialog::OkCommand() {
    RemoveQuietModeDialog();
    commands_.QueueCommand(UICommandType::CloseQuietMode);
}

void XQuietModeDialog::CreateQuietModeDialog(Instant start, Instant end) {
    // The texts are members, so they stay in place for as long as the widgets made from them.
    title_ = ControlLiteral("Not Currently Available");
    messageText_ = LocalizedStrings::QuietModeExplanation(start, end);
    okLabel_ = ControlLiteral("OK");

    const Boolean international = XClientUI::International() ? True : False;
    toplevel_ =
        XtVaAppCreateShell(nullptr, nullptr, applicationShellWidgetClass, XClientUI::AppDisplay(),
                           XtNtitle, title_.c_str(), XtNinternational, international, nullptr);
    Widget form = XtVaCreateManagedWidget("form", formWidgetClass, toplevel_, nullptr);
    message_ = XtVaCreateManagedWidget("staticlabel", labelWidgetClass, form, XtNborderWidth, 0,
                                       XtNjustify, XtJustifyLeft, XtNlabel, messageText_.c_str(),
                                       XtNinternational, international, nullptr);
    ok_ = XtVaCreateManagedWidget("ok", commandWidgetClass, form, XtNfromVert, message_, XtNlabel,
                                  okLabel_.c_str(), XtNinternational, international, nullptr);
    XtAddCallback(ok_, XtNcallback, QuietModeOkCommand, this);

    // Centred under the explanation; a button wider than it starts left of it.
    Dimension labelWidth = 0;
    Dimension labelBorder = 0;
    Dimension buttonWidth = 0;
    XtVaGetValues(message_, XtNwidth, &labelWidth, XtNborderWidth, &labelBorder, nullptr);
    XtVaGetValues(ok_, XtNwidth, &buttonWidth, nullptr);
    // For an explanation 300 wide without border and a button 40 wide this gives (300 - 40) / 2 =
    // 130. For widths 40 and 60 it gives -10, which is why the result is a signed int.
    const int distance = labelBorder + (static_cast<int>(labelWidth) - buttonWidth) / 2;
    XtVaSetValues(ok_, XtNhorizDistance, distance, nullptr);

    XtRealizeWidget(toplevel_);
    XClientUI::CenterDialogOnDisplay(toplevel_);
    // A close request from the window manager then arrives as a message and does not break the
    // display connection.
    Atom deleteWindow = XInternAtom(XtDisplay(toplevel_), "WM_DELETE_WINDOW", False);
    XSetWMProtocols(XtDisplay(toplevel_), XtWindow(toplevel_), &deleteWindow, 1);
}
