// Character positions: every operation steps from lead unit to lead unit from the start of the
// text, counting steps, until a limit on steps or on offset is reached.
#include "foundation/text/textops/CharPositions.h"

#include "foundation/text/textops/TextUnits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// The number of units of the character whose lead unit is `lead`.
std::size_t CharacterUnits(UTF8::Unit lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

std::size_t CharacterUnits(UTF16::Unit lead) {
    return lead >= 0xD800 && lead <= 0xDBFF ? 2 : 1;
}

struct Walk {
    std::size_t steps;
    std::size_t offset;
};

// Steps from offset 0 while fewer than `maxSteps` steps were taken and the offset reached is
// below both `maxOffset` and the length of the text.
template <class E>
Walk StepThrough(UStringRef<E> text, std::size_t maxSteps, std::size_t maxOffset) {
    const auto units = TextUnits::Of(text);
    const std::size_t limit = std::min(maxOffset, units.size());
    Walk walk{0, 0};
    if constexpr (std::is_same_v<E, UTF8>) {
        // Eight ASCII bytes at a time: each is a character of one unit.
        while (maxSteps - walk.steps >= 8 && limit - walk.offset >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, &units[walk.offset], sizeof eight);
            if ((eight & 0x8080808080808080u) != 0) break;
            walk.offset += 8;
            walk.steps += 8;
        }
    }
    while (walk.steps < maxSteps && walk.offset < limit) {
        walk.offset += CharacterUnits(units[walk.offset]);
        ++walk.steps;
    }
    return walk;
}

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

template <class E>
std::size_t CountCharacters(UStringRef<E> text) {
    return StepThrough(text, unlimited, unlimited).steps;
}

template <class E>
std::size_t StartOfCharacter(UStringRef<E> text, std::size_t n) {
    return std::min(StepThrough(text, n, unlimited).offset, text.SizeInUnits());
}

template <class E>
std::size_t CharactersBefore(UStringRef<E> text, std::size_t offset) {
    return StepThrough(text, unlimited, offset).steps;
}

} // namespace

std::size_t CharLength(UStringRef<UTF8> text) {
    return CountCharacters(text);
}
std::size_t CharLength(UStringRef<UTF16> text) {
    return CountCharacters(text);
}

std::size_t CharBytePosition(UStringRef<UTF8> text, std::size_t n) {
    return StartOfCharacter(text, n);
}
std::size_t CharBytePosition(UStringRef<UTF16> text, std::size_t n) {
    return StartOfCharacter(text, n);
}

std::size_t CharPosFromOffset(UStringRef<UTF8> text, std::size_t offset) {
    return CharactersBefore(text, offset);
}
std::size_t CharPosFromOffset(UStringRef<UTF16> text, std::size_t offset) {
    return CharactersBefore(text, offset);
}
