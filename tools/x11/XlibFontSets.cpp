// The font-set services of an X display.
#include "tools/x11/XlibFontSets.h"

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xresource.h>

#include <cstring>

namespace {

// The names of an Xlib string list, which is freed.
std::vector<std::string> TakeNames(char** names, int count) {
    std::vector<std::string> result;
    if (!names) return result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(names[i]);
    return result;
}

} // namespace

FontSetServices::Resource XlibFontSetServices::DefaultFontSetResource() {
    char* type = nullptr;
    XrmValue value{};
    if (!XrmGetResource(XtDatabase(display_), "xtDefaultFontSet", "XtDefaultFontSet", &type,
                        &value) ||
        !type)
        return {};
    if (std::strcmp(type, XtRString) == 0 && value.addr)
        return {ResourceType::string, std::string(static_cast<const char*>(value.addr))};
    if (std::strcmp(type, XtRFontSet) == 0) return {ResourceType::fontSet, {}};
    return {ResourceType::other, {}};
}

FontSetServices::FontSet XlibFontSetServices::TryFontSet(const std::string& baseFontNames) {
    char** missing = nullptr;
    int missingCount = 0;
    char* defaultString = nullptr;
    const XFontSet fontSet =
        XCreateFontSet(display_, baseFontNames.c_str(), &missing, &missingCount, &defaultString);
    FontSet result;
    result.made = fontSet != nullptr;
    result.missing = TakeNames(missing, missingCount);
    if (missing) XFreeStringList(missing);
    if (fontSet) {
        result.height = XExtentsOfFontSet(fontSet)->max_logical_extent.height;
        XFreeFontSet(display_, fontSet);
    }
    return result;
}

std::vector<std::string> XlibFontSetServices::ListFonts(const std::string& pattern, int maxNames) {
    int count = 0;
    char** names = XListFonts(display_, pattern.c_str(), maxNames, &count);
    std::vector<std::string> result = TakeNames(names, count);
    if (names) XFreeFontNames(names);
    return result;
}

void XlibFontSetServices::PutDefaultFontSet(const std::string& baseFontNames) {
    XrmDatabase database = XtDatabase(display_);
    XrmPutStringResource(&database, "XtDefaultFontSet", baseFontNames.c_str());
}

void ConfigValidDefaultFontSet(Display* display, std::vector<std::string>& missingCharSets,
                               const FontSetCheckOptions& options) {
    XlibFontSetServices services(display);
    ConfigValidDefaultFontSet(services, missingCharSets, options);
}
