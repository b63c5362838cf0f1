// Linked into a test build of XZELClientUI that stands for a display without a font the program
// can use. The executable exports its own XCreateFontSet, XLoadQueryFont and XListFonts, which
// the toolkit's converters and the program's font-set check find before the X library's: no font
// is listed, none loads by name, and a font set is never made. The X library is still asked for
// the font set, from a name that matches no font, so the character sets it reports missing are
// the locale's own, as a server without fonts would give. (An Xorg server always has its built-in
// fonts, whatever its font path, so no real server is as poor.)
#include <X11/Xlib.h>

#include <dlfcn.h>

namespace {

using CreateFontSet = XFontSet (*)(Display*, const char*, char***, int*, char**);

constexpr const char* cNoSuchFont = "-none-none-none-none-none-none-none-none-none-none-none-none-"
                                    "none-none";

} // namespace

extern "C" XFontSet XCreateFontSet(Display* display, const char*, char*** missing, int* count,
                                   char** defaultText) {
    const auto library = reinterpret_cast<CreateFontSet>(::dlsym(RTLD_NEXT, "XCreateFontSet"));
    *missing = nullptr;
    *count = 0;
    if (library == nullptr) return nullptr;
    if (XFontSet made = library(display, cNoSuchFont, missing, count, defaultText))
        XFreeFontSet(display, made);
    return nullptr;
}

extern "C" XFontStruct* XLoadQueryFont(Display*, const char*) {
    return nullptr;
}

extern "C" char** XListFonts(Display*, const char*, int, int* count) {
    *count = 0;
    return nullptr;
}
