// Small conversions between the options manager's std::string copies and the views and
// locations of the layers below.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>

namespace OptionTexts {

// A view of the bytes of `text`, valid while it lives unchanged.
inline UStringRef<UTF8> Ref(const std::string& text) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

inline std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// The path for system calls.
inline std::string SystemPath(const FileLocation& location) {
    return location.LibPath().begin();
}

} // namespace OptionTexts
