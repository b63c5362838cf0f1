// The window manager's close request: the WM_PROTOCOLS client message whose first word is
// WM_DELETE_WINDOW, which a window that announces that protocol gets instead of being destroyed.
// The X programs end on it.
#pragma once

#include <X11/Xlib.h>

namespace X11Windows {

// Whether `event` is the window manager's request to close a window of `display`. The two atoms
// are only looked up, never made: a display on which they do not exist yet has sent no such
// request.
bool IsDeleteWindowMessage(Display* display, const XEvent& event);

} // namespace X11Windows
