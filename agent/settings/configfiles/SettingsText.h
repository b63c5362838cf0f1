// Conversions between the system's UTF-8 text types and std::string, in which the settings layer
// keeps the bytes of its files.
#pragma once

#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <string>
#include <string_view>

inline AutoUString<UTF8> StdToUTF8(std::string_view text) {
    return MakeUString(StdToUTF8Ref(text));
}

// The text of a numeral made by the ASCII number writers.
template <std::uint32_t N>
UStringRef<UTF8> NumeralText(const USAsciiStringOfCapacity<N>& numeral) {
    return UStringRef<UTF8>(numeral.Bytes().Start(), numeral.Bytes().End());
}
