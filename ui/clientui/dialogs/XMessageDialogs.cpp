// The message windows built from Athena widgets, and the request that keeps a window on top.
#include "ui/clientui/dialogs/XMessageDialogs.h"

#include "ui/clientui/UIDialogTexts.h"
#include "ui/clientui/UITexts.h"
#include "ui/clientui/UnixPlatformString.h"
#include "ui/clientui/dialogs/WidgetHelpers.h"
#include "ui/clientui/dialogs/XClientUIApp.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>

#include <algorithm>
#include <utility>

namespace {

// The windows whose buttons run: there is one set per program.
XMessageDialogs* messageWindows = nullptr;

// The callback data holds just the shell, so the owner is found through messageWindows, which is
// null once that owner has been destroyed.
void DismissCommand(Widget, XtPointer shell, XtPointer) {
    if (messageWindows != nullptr) messageWindows->Dismiss(static_cast<Widget>(shell));
}

// XtVaGetValues writes through the pointer in the resource's own size, so the variable must be a
// Dimension and not an int.
Dimension MessageWidthOf(Widget widget) {
    Dimension width = 0;
    XtVaGetValues(widget, XtNwidth, &width, nullptr);
    return width;
}

} // namespace

namespace XClientUI {

// The atoms are looked up without being created: when either is missing, no client or window
// manager has used it on this server and the request is dropped. Whether the window then stays on
// top is up to the window manager.
void MakeItTopmost(Display* display, Window window, bool on) {
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", True);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", True);
    if (above == None || state == None) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    // In a _NET_WM_STATE request 1 adds the state and 0 removes it.
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(above);
    // The event names the window but goes to the root with the substructure masks, since that is
    // where a window manager listens.
    XSendEvent(display, RootWindow(display, DefaultScreen(display)), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

} // namespace XClientUI

XMessageDialogs::XMessageDialogs(UIClock clock) : clock_(std::move(clock)) {
    messageWindows = this;
}

XMessageDialogs::~XMessageDialogs() {
    while (!dialogs_.empty())
        Close(dialogs_.begin());
    // A set constructed later has taken the pointer over and must keep it.
    if (messageWindows == this) messageWindows = nullptr;
}

// The message ID decides: an ID already shown has its window changed in place, so a repeated
// message never opens a second window. A new ID gets a new record and window.
void XMessageDialogs::ShowMessageDialog(const MessageRequest& request, bool persistent,
                                        bool topmost) {
    const auto open = std::find_if(dialogs_.begin(), dialogs_.end(), [&](const auto& dialog) {
        return dialog.messageID == request.id;
    });
    if (open != dialogs_.end()) {
        // The expiry is worked out again from the present time, not kept from the first showing.
        SetTimes(*open, request);
        open->body = UnixPlatform::MakePlatformString(GetMessageBody(request).Ref());
        open->title = UnixPlatform::MakePlatformString(GetMessageTitle(request).Ref());
        open->persistent = persistent;
        open->topmost = topmost;
        UpdateMessageDialog(*open);
        return;
    }
    // The record enters the list before its widgets are made, so the texts handed to them already
    // have their final address.
    MessageDialog& dialog = dialogs_.emplace_back();
    dialog.persistent = persistent;
    dialog.topmost = topmost;
    CreateMessageDialog(request, dialog);
}

void XMessageDialogs::SetTimes(MessageDialog& dialog, const MessageRequest& request) {
    dialog.completion = request.isCompletionMessage;
    dialog.expiry = MessageExpiry(request, clock_());
}

// Builds the window in a fixed order: texts, widgets, button position, realization, and then the
// steps that need an X window.
void XMessageDialogs::CreateMessageDialog(const MessageRequest& request, MessageDialog& dialog) {
    dialog.messageID = request.id;
    SetTimes(dialog, request);
    dialog.body = UnixPlatform::MakePlatformString(GetMessageBody(request).Ref());
    dialog.title = UnixPlatform::MakePlatformString(GetMessageTitle(request).Ref());
    dialog.buttonLabel = ControlLiteral("OK");

    const Boolean international = XClientUI::International() ? True : False;
    dialog.shell = XtVaAppCreateShell(nullptr, nullptr, applicationShellWidgetClass,
                                      XClientUI::AppDisplay(), XtNtitle, dialog.title.c_str(),
                                      XtNinternational, international, nullptr);
    Widget form = XtVaCreateManagedWidget("form", formWidgetClass, dialog.shell, nullptr);
    dialog.text = XtVaCreateManagedWidget(
        "actionmessage", asciiTextWidgetClass, form, XtNtype, XawAsciiString, XtNwidth, 500,
        XtNheight, 100, XtNscrollVertical, XawtextScrollAlways, XtNwrap, XawtextWrapWord,
        XtNdisplayCaret, False, XtNstring, dialog.body.c_str(), XtNinternational, international,
        nullptr);
    // Starts unmapped, so that a persistent message does not show the button even briefly;
    // MapButton decides once the window exists.
    dialog.dismiss =
        XtVaCreateManagedWidget("dismiss", commandWidgetClass, form, XtNfromVert, dialog.text,
                                XtNlabel, dialog.buttonLabel.c_str(), XtNinternational,
                                international, XtNmappedWhenManaged, False, nullptr);
    XtAddCallback(dialog.dismiss, XtNcallback, DismissCommand, dialog.shell);

    Dimension width = 0;
    Dimension border = 0;
    XtVaGetValues(dialog.text, XtNwidth, &width, XtNborderWidth, &border, nullptr);
    // Places the button near the right end of the text. With a text 500 wide, a border of 1 and a
    // button 40 wide, its left distance is 500 + 1 - 40 = 461.
    XtVaSetValues(dialog.dismiss, XtNhorizDistance, width + border - MessageWidthOf(dialog.dismiss),
                  nullptr);

    XtRealizeWidget(dialog.shell);
    // Mapping the button and the two calls after it need windows, which exist only after
    // XtRealizeWidget.
    MapButton(dialog);
    XClientUI::MakeItTopmost(XtDisplay(dialog.shell), XtWindow(dialog.shell), dialog.topmost);
    XClientUI::CenterDialogOnDisplay(dialog.shell);
    // With this protocol announced, a window manager sends a message on a close request instead of
    // cutting the program's display connection, which would end the whole program.
    Atom deleteWindow = XInternAtom(XtDisplay(dialog.shell), "WM_DELETE_WINDOW", False);
    XSetWMProtocols(XtDisplay(dialog.shell), XtWindow(dialog.shell), &deleteWindow, 1);
    if (Widget scrollbar = XtNameToWidget(dialog.text, "vScrollbar"))
        XClientUI::OverrideScrollbarTranslations(scrollbar);
}

// Changes title, text, button and stacking request; the window is not centred again, so it stays
// where the user has moved it.
void XMessageDialogs::UpdateMessageDialog(MessageDialog& dialog) {
    XtVaSetValues(dialog.shell, XtNtitle, dialog.title.c_str(), nullptr);
    // The text widget keeps its own copy of a string source's text.
    XtVaSetValues(dialog.text, XtNstring, dialog.body.c_str(), nullptr);
    // A repeated message may have switched between persistent and dismissible, so the button is
    // mapped or unmapped anew.
    MapButton(dialog);
    XClientUI::MakeItTopmost(XtDisplay(dialog.shell), XtWindow(dialog.shell), dialog.topmost);
}

void XMessageDialogs::MapButton(const MessageDialog& dialog) {
    // A persistent message cannot be dismissed by the user.
    if (dialog.persistent)
        XtUnmapWidget(dialog.dismiss);
    else
        XtMapWidget(dialog.dismiss);
}

// An ID without a window is ignored, which covers a message the user has already dismissed.
void XMessageDialogs::RemoveMessageDialog(std::uint64_t id) {
    const auto open = std::find_if(dialogs_.begin(), dialogs_.end(),
                                   [&](const auto& dialog) { return dialog.messageID == id; });
    if (open != dialogs_.end()) Close(open);
}

void XMessageDialogs::RemoveTimedoutMessageDialogs() {
    const Instant now = clock_();
    for (auto at = dialogs_.begin(); at != dialogs_.end();) {
        // Close erases the element and invalidates its iterator, so the successor is taken first;
        // erasing from a list leaves the other iterators valid.
        const auto next = std::next(at);
        if (MessageExpired(at->expiry, now)) Close(at);
        at = next;
    }
}

// Runs inside the callback of a button belonging to the shell it closes. Xt puts off the actual
// destruction until the event has been dispatched, so the button outlives its own callback.
void XMessageDialogs::Dismiss(Widget shell) {
    const auto open = std::find_if(dialogs_.begin(), dialogs_.end(),
                                   [&](const auto& dialog) { return dialog.shell == shell; });
    if (open != dialogs_.end()) Close(open);
}

// Destroying the shell takes the form, text and button with it. Afterwards `at` and references to
// the record are invalid.
void XMessageDialogs::Close(std::list<MessageDialog>::iterator at) {
    if (at->shell != nullptr) XtDestroyWidget(at->shell);
    dialogs_.erase(at);
}
