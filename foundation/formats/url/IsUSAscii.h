// IsUSAscii: whether a byte range is plain 7-bit US-ASCII text. URLs are ASCII by construction,
// so the URL types check their byte input with it.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// True when no byte of begin .. end has its top bit set; an empty (or inverted) range counts.
// Eight bytes are tested at a time.
inline bool IsUSAscii(const unsigned char* begin, const unsigned char* end) {
    if (!(begin < end)) return true;
    constexpr std::uint64_t topBits = 0x8080808080808080u;
    std::uint64_t seen = 0;
    for (; end - begin >= 8; begin += 8) {
        std::uint64_t word;
        std::memcpy(&word, begin, sizeof word);
        seen |= word;
    }
    if ((seen & topBits) != 0) return false;
    return std::none_of(begin, end, [](unsigned char byte) { return byte >= 0x80; });
}

inline bool IsUSAscii(ConstData bytes) {
    return IsUSAscii(bytes.begin(), bytes.end());
}
