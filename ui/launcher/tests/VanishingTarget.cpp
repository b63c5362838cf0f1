// The launcher's test build whose target vanishes between the search and the send: the window
// is destroyed just before the show request goes out, as when its program ends at that moment.
#include <X11/Xlib.h>

extern "C" {

Status __real_XSendEvent(Display* display, Window window, Bool propagate, long mask, XEvent* event);

Status __wrap_XSendEvent(Display* display, Window window, Bool propagate, long mask,
                         XEvent* event) {
    XDestroyWindow(display, window);
    return __real_XSendEvent(display, window, propagate, mask, event);
}

} // extern "C"
