// The two decimal readers of PointersToUint32; both accumulate in 64 bits and stop at the first
// digit that takes the value past 32 bits.
#include "foundation/text/numerals/PointersToUint32.h"

#include <limits>

namespace {

constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();

bool IsDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

// Appends the digit `byte` to `value`; false when the result leaves 32 bits.
bool AddDigit(std::uint64_t& value, std::uint8_t byte) {
    value = value * 10 + (byte - '0');
    return value <= largest;
}

} // namespace

std::uint32_t PointersToUint32(const std::uint8_t* first, const std::uint8_t* last) {
    std::uint64_t value = 0;
    for (const std::uint8_t* p = first; p < last; ++p) {
        if (*p == ' ') continue;
        if (!IsDigit(*p) || !AddDigit(value, *p)) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

bool PointersToUint32(const std::uint8_t* first, const std::uint8_t* last, std::uint32_t& out) {
    if (!(first < last)) {
        out = 0;
        return false;
    }
    std::uint64_t value = 0;
    for (const std::uint8_t* p = first; p < last; ++p) {
        if (!IsDigit(*p) || !AddDigit(value, *p)) return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}
