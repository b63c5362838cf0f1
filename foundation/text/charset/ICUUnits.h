// Our UTF-16 units as ICU's UChar, and the largest count ICU measures texts and buffers in (a
// 32-bit signed count). Used by the ICU wrappers of this folder only.
#pragma once

#include <unicode/umachine.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace ICUUnits {

inline constexpr std::size_t kLargestICULength = std::numeric_limits<std::int32_t>::max();

// ICU rejects a null text even when its length is 0, as an empty view's may be.
inline const UChar* UChars(const std::uint16_t* units) {
    static const UChar empty[1] = {0};
    return units ? reinterpret_cast<const UChar*>(units) : empty;
}

inline UChar* UChars(std::uint16_t* units) {
    return reinterpret_cast<UChar*>(units);
}

} // namespace ICUUnits
