// The font-set check on a real display: Xlib's font sets, font list and resource database.
#pragma once

#include "tools/x11/FontSetCheck.h"

#include <X11/Xlib.h>

class XlibFontSetServices : public FontSetServices {
public:
    explicit XlibFontSetServices(Display* display) : display_(display) {}

    Resource DefaultFontSetResource() override;
    FontSet TryFontSet(const std::string& baseFontNames) override;
    std::vector<std::string> ListFonts(const std::string& pattern, int maxNames) override;
    void PutDefaultFontSet(const std::string& baseFontNames) override;

private:
    Display* display_;
};

// The check on `display`, with the program's font report list.
void ConfigValidDefaultFontSet(Display* display, std::vector<std::string>& missingCharSets,
                               const FontSetCheckOptions& options = {});
