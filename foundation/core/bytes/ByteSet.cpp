// The membership tests over byte ranges and the two constant sets.
#include "foundation/core/bytes/ByteSet.h"

#include <algorithm>

namespace {

// Being constexpr, both sets are constant-initialised, so code that runs during static
// initialisation elsewhere can already call All() and None().
constexpr ByteSet allBytes = ~ByteSet();
constexpr ByteSet noBytes;

} // namespace

const ByteSet& ByteSet::All() {
    return allBytes;
}
const ByteSet& ByteSet::None() {
    return noBytes;
}

// An inverted view reports end() equal to begin(), so it counts as empty.
bool ByteSet::ContainsAll(ConstData data) const {
    return std::all_of(data.begin(), data.end(),
                       [this](std::uint8_t byte) { return Contains(byte); });
}

bool ByteSet::ContainsAny(ConstData data) const {
    return std::any_of(data.begin(), data.end(),
                       [this](std::uint8_t byte) { return Contains(byte); });
}
