// The launcher's test build that loses its connection to the server just before the show
// request goes out, as when the server ends at that moment.
#include <X11/Xlib.h>
#include <sys/socket.h>

extern "C" {

Status __real_XSendEvent(Display* display, Window window, Bool propagate, long mask, XEvent* event);

Status __wrap_XSendEvent(Display* display, Window window, Bool propagate, long mask,
                         XEvent* event) {
    ::shutdown(ConnectionNumber(display), SHUT_RDWR);
    return __real_XSendEvent(display, window, propagate, mask, event);
}

} // extern "C"
