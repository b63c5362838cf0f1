// The text helpers that the readers of download commands, items and sources share: ASCII
// trimming, lower case and comparisons without case, over the bytes of UTF-8 text.
#pragma once

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace DownloadText {

// Space, tab, line feed and carriage return.
inline bool IsAsciiWhiteSpace(char c) {
    return Ascii::WhiteSpace().Contains(static_cast<std::uint8_t>(c));
}

inline std::string_view TrimAsciiWhiteSpace(std::string_view text) {
    while (!text.empty() && IsAsciiWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

inline std::string LowerCase(std::string_view text) {
    return Ascii::LowerCase(ConstData(text));
}

inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return Ascii::EqualIgnoringCase(ConstData(a), ConstData(b));
}

inline bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

} // namespace DownloadText
