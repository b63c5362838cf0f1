#include "ui/launcher/XKivUI.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace XKivUI {
namespace {

// The connection, kept here for the handlers and so that it stays reachable until the end.
Display* display = nullptr;

constexpr char cXError[] = "XError: ";
constexpr int cErrorBufferSize = 2048;

bool IsHiddenWindow(Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return false;
    const bool found =
        hint.res_name != nullptr && std::strcmp(hint.res_name, cHiddenWindowName) == 0;
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return found;
}

} // namespace

int Main() {
    XSetErrorHandler(X_ErrorHandler);
    XSetIOErrorHandler(X_IOErrorHandler);
    display = XOpenDisplay(nullptr);
    if (display == nullptr) FatalError("Can't open display");
    const Window window = FindXZELClientUIHiddenWindow();
    if (window == 0) FatalError("Can't find XZELClientUI");
    SendEvent(window);
    // Returns once the server has handled the send: an error it causes reaches the handler now.
    XSync(display, False);
    XCloseDisplay(display);
    display = nullptr;
    return 0;
}

Window FindXZELClientUIHiddenWindow() {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, RootWindow(display, DefaultScreen(display)), &root, &parent, &children,
                   &count) == 0 ||
        count == 0) {
        if (children != nullptr) XFree(children);
        FatalError("Can't query window tree.");
    }
    // Bottom to top in stacking order; the first match wins.
    Window found = 0;
    for (unsigned int index = 0; index < count && found == 0; ++index)
        if (IsHiddenWindow(children[index])) found = children[index];
    XFree(children);
    return found;
}

void SendEvent(Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, cShowMessageType, False);
    event.xclient.format = 8;
    std::memcpy(event.xclient.data.b, cShowMessageData, std::strlen(cShowMessageData));
    // An empty mask: the server delivers the event to the client that made the window.
    XSendEvent(display, window, True, 0, &event);
}

void FatalError(const char* message) {
    std::fprintf(stderr, "XKivZELClientUI: %s\n", message);
    std::exit(-1);
}

int X_ErrorHandler(Display* errorDisplay, XErrorEvent* event) {
    constexpr int prefix = static_cast<int>(sizeof cXError - 1);
    char buffer[cErrorBufferSize];
    std::snprintf(buffer, sizeof buffer, "%sUnknown XError", cXError);
    XGetErrorText(errorDisplay, event->error_code, buffer + prefix, cErrorBufferSize - prefix);
    FatalError(buffer);
}

int X_IOErrorHandler(Display*) {
    FatalError("XIOError");
}

} // namespace XKivUI
