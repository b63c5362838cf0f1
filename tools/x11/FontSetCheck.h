// ConfigValidDefaultFontSet: makes sure, before a program's windows are realised, that the
// toolkit's default font set covers the character sets of the locale. It tries the font set the
// resources name, then the toolkit's own default, then searches the 120-decipoint fonts of the
// display for the one that leaves the fewest character sets uncovered, smallest first. A best fit
// is put into the display's resource database as "XtDefaultFontSet"; character sets that no font
// covers stay in the report list (and, for xovk, go to standard error). The windows open whatever
// the check finds.
//
// The display's services come through FontSetServices, so that the decisions can be tested with
// a table of font sets in place of a display.
#pragma once

#include <string>
#include <vector>

class FontSetServices {
public:
    virtual ~FontSetServices() = default;

    enum class ResourceType { absent, string, fontSet, other };
    struct Resource {
        ResourceType type = ResourceType::absent;
        std::string value; // the text of a String resource
    };
    // The display's resource "xtDefaultFontSet" of class "XtDefaultFontSet".
    virtual Resource DefaultFontSetResource() = 0;

    struct FontSet {
        bool made = false;                // a font set was created
        std::vector<std::string> missing; // the character sets it does not cover
        int height = 0;                   // the height of its largest logical extent
    };
    // Creates a font set from a base font name list, tells what it is, and frees it.
    virtual FontSet TryFontSet(const std::string& baseFontNames) = 0;

    // At most `maxNames` font names matching `pattern`.
    virtual std::vector<std::string> ListFonts(const std::string& pattern, int maxNames) = 0;

    // Puts `baseFontNames` into the display's resource database as "XtDefaultFontSet".
    virtual void PutDefaultFontSet(const std::string& baseFontNames) = 0;
};

// How the two programs differ in the check. The defaults are xovk's.
struct FontSetCheckOptions {
    // The best fit and what is still missing are also written to standard error; otherwise the
    // report list alone keeps them.
    bool reportOnStandardError = true;
    // A resource that holds a font set already ends the check; otherwise a resource of any type
    // but a String is passed over for the toolkit's default.
    bool fontSetResourceEndsCheck = true;
};

// The check over `services`. `missingCharSets` (the font report list) is emptied first; what is
// left in it at the end is the label of each attempt that left the fewest character sets
// uncovered, each followed by the names of those sets.
void ConfigValidDefaultFontSet(FontSetServices& services, std::vector<std::string>& missingCharSets,
                               const FontSetCheckOptions& options = {});
