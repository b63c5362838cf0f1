// A client that acts on another client's window as a window manager would, or worse:
//     clientui_destroy_window <window id>          destroys the window: the owner's next request
//                                                  on it fails with a protocol error;
//     clientui_destroy_window close <window id>    sends the close request (WM_PROTOCOLS with
//                                                  WM_DELETE_WINDOW).
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    if (argc != 2 && !close) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 3;
    const auto window = static_cast<Window>(std::strtoul(argv[argc - 1], nullptr, 0));
    if (close) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    } else {
        XDestroyWindow(display, window);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
