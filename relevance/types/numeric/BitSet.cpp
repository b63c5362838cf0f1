// The operations of bit sets. Shifts take their distance as a signed integer whose sign picks the
// direction; the distance is handled as an unsigned magnitude so that the least integer needs no
// negation.
#include "relevance/types/numeric/BitSet.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <array>
#include <bit>

namespace {

// Treats a set as a plain word, so the set algebra is bitwise and positions are bit numbers. An
// operation without a result, such as a position outside the word or a bit pushed past the top,
// throws NoSuchObject. Both shifts reduce to TowardLower and TowardHigher, and both text forms
// come from Digits. one_bit_iterator keeps the bits still to visit, so First must run before Next.
constexpr unsigned wordBits = 64;

// Unsigned subtraction wraps, so -3 gives 3 and the least integer gives 2^63, which has no signed
// counterpart.
std::uint64_t Magnitude(std::int64_t n) {
    const auto bits = static_cast<std::uint64_t>(n);
    return n < 0 ? std::uint64_t{0} - bits : bits;
}

// A position number from 0 to 63, else NoSuchObject.
unsigned PositionOf(const integer& n) {
    if (n.Value() < 0 || n.Value() >= static_cast<std::int64_t>(wordBits)) throw NoSuchObject();
    return static_cast<unsigned>(n.Value());
}

// The word must not be zero, or the subtraction wraps to a huge number. For 5 there are 61 leading
// zeros, giving 2.
unsigned HighestPosition(std::uint64_t word) {
    return wordBits - 1 - static_cast<unsigned>(std::countl_zero(word));
}

// Positions move down by `distance`; those below 0 drop out.
bit_set TowardLower(std::uint64_t distance, const bit_set& set) {
    // Shifting a 64-bit word by 64 or more is undefined in C++, so the empty result is given
    // directly.
    if (distance >= wordBits) return bit_set();
    return bit_set(set.Word() >> distance);
}

// Positions move up by `distance`; moving any of them past 63 has no value.
bit_set TowardHigher(std::uint64_t distance, const bit_set& set) {
    // Must come first, since HighestPosition needs a nonzero word; an empty set can move any
    // distance.
    if (set.Word() == 0) return bit_set();
    // With highest position 2 the limit is 62: a distance of 61 reaches position 63, and 62 is
    // refused. This also keeps the shift below 64.
    if (distance >= wordBits - HighestPosition(set.Word())) throw NoSuchObject();
    return bit_set(set.Word() << distance);
}

// The digits of the word's lowest `count` bits, most significant first.
inspector_string Digits(std::uint64_t word, unsigned count) {
    std::array<char, wordBits> digits{};
    for (unsigned i = 0; i < count; ++i)
        digits[count - 1 - i] = ((word >> i) & 1U) != 0 ? '1' : '0';
    return AsPlainInspectorString(ConstData(digits.data(), count));
}

} // namespace

integer BitSetAsInteger(const bit_set& set) {
    // A set that holds position 63 becomes a negative integer.
    return integer(static_cast<std::int64_t>(set.Word()));
}

bit_set IntegerAsBitSet(const integer& value) {
    return bit_set(static_cast<std::uint64_t>(value.Value()));
}

inspector_string BitSetAsString(const bit_set& set) {
    if (set.Word() == 0) return AsPlainInspectorString(ConstData());
    return Digits(set.Word(), HighestPosition(set.Word()) + 1);
}

inspector_string PaddedBitsString(const bit_set& set) {
    return Digits(set.Word(), wordBits);
}

bit_set StringAsBitSet(const inspector_string& text) {
    const ConstData bytes = text.Bytes();
    const std::uint8_t* at = bytes.begin();
    const std::uint8_t* const end = at + bytes.Size();
    // Zeros go before the length check, so a long run of them does not count towards the 64
    // digits.
    while (at != end && *at == '0')
        ++at;
    if (end - at > static_cast<std::ptrdiff_t>(wordBits)) throw NoSuchObject();
    std::uint64_t word = 0;
    for (; at != end; ++at) {
        if (*at != '0' && *at != '1') throw NoSuchObject();
        // "101" builds up as 1, 2, 5. The length check ensures that no digit is shifted out.
        word = (word << 1) | static_cast<std::uint64_t>(*at - '0');
    }
    return bit_set(word);
}

bit_set NumberedBit(const integer& n) {
    return bit_set(std::uint64_t{1} << PositionOf(n));
}

boolean Bit(const integer& n, Of, const bit_set& set) {
    return boolean(((set.Word() >> PositionOf(n)) & 1U) != 0);
}

integer LeastSignificantOneBit(const bit_set& set) {
    if (set.Word() == 0) throw NoSuchObject();
    return integer(std::countr_zero(set.Word()));
}

integer MostSignificantOneBit(const bit_set& set) {
    if (set.Word() == 0) throw NoSuchObject();
    return integer(HighestPosition(set.Word()));
}

bit_set RightShift(const integer& n, Of, const bit_set& set) {
    const std::uint64_t distance = Magnitude(n.Value());
    // A shift by -3 moves positions up by 3. Zero goes to TowardLower, which returns the set
    // unchanged.
    return n.Value() >= 0 ? TowardLower(distance, set) : TowardHigher(distance, set);
}

bit_set LeftShift(const integer& n, Of, const bit_set& set) {
    const std::uint64_t distance = Magnitude(n.Value());
    return n.Value() <= 0 ? TowardLower(distance, set) : TowardHigher(distance, set);
}

boolean operator==(const bit_set& a, const bit_set& b) {
    return boolean(a.Word() == b.Word());
}

boolean BitSetContains(const bit_set& whole, const bit_set& part) {
    // An empty `part` is contained in any set, even an empty one.
    return boolean((whole.Word() & part.Word()) == part.Word());
}

bit_set operator+(const bit_set& a, const bit_set& b) {
    return bit_set(a.Word() | b.Word());
}

bit_set operator-(const bit_set& a, const bit_set& b) {
    return bit_set(a.Word() & ~b.Word());
}

bit_set operator*(const bit_set& a, const bit_set& b) {
    return bit_set(a.Word() & b.Word());
}

integer one_bit_iterator::First(Of, const bit_set& set) {
    if (set.Word() == 0) throw NoSuchObject();
    position = std::countr_zero(set.Word());
    // For {1, 4}, the word 18, position becomes 1 and remaining 9.
    remaining = set.Word() >> position;
    return integer(position);
}

integer one_bit_iterator::Next(Of, const bit_set&) {
    // Bit 0 of `remaining` is the current position; nothing above it means no further one.
    if (remaining <= 1) throw NoSuchObject();
    // Continuing with 9: 9 >> 1 is 4 with two trailing zeros, so skip is 3, position 4 and
    // remaining 1, which ends the walk.
    const int skip = 1 + std::countr_zero(remaining >> 1);
    position += skip;
    remaining >>= skip;
    return integer(position);
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const bit_set& set) {
    return fingerprinter << BitSetAsInteger(set);
}
