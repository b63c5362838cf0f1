// Conversions between the system's UTF-8 text types and std::string, in which the settings layer
// keeps the bytes of its files.
#pragma once

#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <string>
#include <string_view>

inline std::string UTF8ToStd(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

inline UStringRef<UTF8> StdToUTF8Ref(std::string_view text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

inline AutoUString<UTF8> StdToUTF8(std::string_view text) {
    return MakeUString(StdToUTF8Ref(text));
}

// The text of a numeral made by the ASCII number writers.
template <std::uint32_t N>
UStringRef<UTF8> NumeralText(const USAsciiStringOfCapacity<N>& numeral) {
    return UStringRef<UTF8>(numeral.Bytes().Start(), numeral.Bytes().End());
}
