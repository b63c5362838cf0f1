// Linked into a test build of XZELClientUI with -Wl,--wrap=XListFonts: the program's own font
// search lists no font, as on a server without 120-decipoint fonts, while the toolkit and the X
// library still see the server's fonts. An Xorg server always lists its built-in fixed font of
// that size, so this is how a test keeps what the font-set check found missing to the end.
#include <X11/Xlib.h>

extern "C" char** __wrap_XListFonts(Display*, const char*, int, int* count) {
    *count = 0;
    return nullptr;
}
