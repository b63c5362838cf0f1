// UnixPlatform::inspector_version: the representation and operations of the relevance
// "version": the bytes it was made from, kept verbatim, and the dotted version parsed from them
// when they have that shape. Two versions that both parsed compare by their common parts
// (WinVersion); when either did not, their texts compare by LinuxCompareVersions. Neither order
// is a strict weak order (1.2 = 1.2.3 and 1.2 = 1.2.4, yet 1.2.3 < 1.2.4).
#pragma once

#include "foundation/text/versions/WinVersion.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace UnixPlatform {

class inspector_version {
public:
    // Empty text, 0.0.0.0 with four parts, not valid.
    inspector_version() = default;
    // The string's UTF-8 bytes, through Init: the empty string gives the default value.
    explicit inspector_version(const inspector_string& text);
    // A null pointer gives the default value; otherwise the text up to the NUL, parsed as a
    // whole, so "" is the valid 0.0.0.0.
    explicit inspector_version(const char* text);
    // Through Init.
    inspector_version(const std::uint8_t* bytes, std::size_t length);

    // Takes the bytes as the text and parses them; a null pointer or no bytes leave the value as
    // it is.
    void Init(const std::uint8_t* bytes, std::size_t length);

    // The bytes the version was made from, NULs included.
    const std::string& Text() const { return text; }
    const WinVersion& Win() const { return win; }
    // Whether the text is a dotted version.
    bool Valid() const { return valid; }

    // This version when it has four parts (every invalid version has); otherwise the valid
    // version of its parts and zeros for the rest, its text the four parts joined by ".".
    inspector_version Padded() const;

private:
    // Every WinVersion keeps the parts past its count at 0, so copying the whole value copies
    // just the given parts.
    std::string text;
    WinVersion win;
    bool valid = false;
};

inspector_version version_of(const std::uint8_t* bytes, std::size_t length);
inspector_version AsVersion(const inspector_string& text);
// The text up to its first NUL: as it is when it is UTF-8 (the text of a relevance string),
// otherwise read as local 8-bit text and converted to UTF-8.
inspector_string AsString(const inspector_version& version);

// Negative, zero or positive as `a` sorts before, equal to or after `b`: by the dotted versions
// when both are valid (zero for equal common parts), by LinuxCompareVersions of the texts
// otherwise.
int CompareVersions(const inspector_version& a, const inspector_version& b);

boolean operator==(const inspector_version& a, const inspector_version& b);
boolean operator<(const inspector_version& a, const inspector_version& b);
boolean operator<=(const inspector_version& a, const inspector_version& b);
// The string is made into a version first.
boolean operator==(const inspector_version& a, const inspector_string& b);
boolean operator<(const inspector_version& a, const inspector_string& b);
boolean operator<=(const inspector_version& a, const inspector_string& b);
boolean operator==(const inspector_string& a, const inspector_version& b);
boolean operator<(const inspector_string& a, const inspector_version& b);
boolean operator<=(const inspector_string& a, const inspector_version& b);

} // namespace UnixPlatform
