// XKivUI: asks the XZELClientUI running on the display to show its action request dialog. It
// finds the program's hidden window among the top-level windows of the default screen by its
// WM_CLASS resource name and sends it a "zel_show_ui" client message. Xlib only; every failure
// ends the process with status 255 and one line on standard error.
#pragma once

#include <X11/Xlib.h>

namespace XKivUI {

// The resource name of XZELClientUI's hidden shell.
inline constexpr const char* cHiddenWindowName = "ZELClientUIHiddenWindow";
// The show request: its message type and its data.
inline constexpr const char* cShowMessageType = "zel_show_ui";
inline constexpr const char* cShowMessageData = "open";

// The program: open the display, find the window, send, wait for the server. Returns 0; every
// failure goes through FatalError.
int Main();

// The hidden window, or 0 when no direct child of the root carries its resource name.
Window FindXZELClientUIHiddenWindow();
// Sends the show request to `window`.
void SendEvent(Window window);
// Writes "XKivZELClientUI: <message>" to standard error and ends the process with status 255.
[[noreturn]] void FatalError(const char* message);

// The Xlib handlers; neither returns.
int X_ErrorHandler(Display* display, XErrorEvent* event);
int X_IOErrorHandler(Display* display);

} // namespace XKivUI
