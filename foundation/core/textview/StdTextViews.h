// Views between the bytes of a std::string and the system's UTF-8 text views.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <string>
#include <string_view>

// A copy of the bytes of `text`.
inline std::string UTF8ToStd(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// A view of the bytes of `text`, valid while it lives unchanged.
inline UStringRef<UTF8> StdToUTF8Ref(std::string_view text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}
