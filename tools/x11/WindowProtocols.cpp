// Recognising the close request by the two atoms of the window-manager protocol.
#include "tools/x11/WindowProtocols.h"

namespace X11Windows {

bool IsDeleteWindowMessage(Display* display, const XEvent& event) {
    if (event.type != ClientMessage) return false;
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", True);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", True);
    if (deleteWindow == None || protocols == None) return false;
    return event.xclient.message_type == protocols &&
           static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
}

} // namespace X11Windows
