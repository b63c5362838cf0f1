// IsUSAscii: whether a byte range is plain 7-bit US-ASCII text. URLs are ASCII by construction,
// so the URL types check their byte input with it.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <algorithm>
#include <cstdint>

// True when no byte of begin .. end has its top bit set; an empty (or inverted) range counts.
inline bool IsUSAscii(const unsigned char* begin, const unsigned char* end) {
    if (!(begin < end)) return true;
    return std::none_of(begin, end, [](unsigned char byte) { return byte >= 0x80; });
}

inline bool IsUSAscii(ConstData bytes) {
    return IsUSAscii(bytes.begin(), bytes.end());
}
