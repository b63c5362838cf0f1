// bit_set: the relevance "bit set", a set of the bit positions 0 to 63 held in one unsigned
// 64-bit word (position n is bit n, 0 the least significant). Its text forms, set operations,
// shifts that refuse to lose positions, and the iteration over the positions of a set.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class bit_set {
public:
    static constexpr const char* inspectorTypeName = "bit set";

    constexpr bit_set() = default;
    constexpr explicit bit_set(std::uint64_t word) : word(word) {}

    constexpr std::uint64_t Word() const { return word; }

private:
    std::uint64_t word = 0;
};

static_assert(sizeof(bit_set) == sizeof(std::uint64_t), "the engine stores a bit set as 64 bits");

// The same 64 bits, reinterpreted.
integer BitSetAsInteger(const bit_set& set);
bit_set IntegerAsBitSet(const integer& value);

// Binary digits, most significant first, without leading zeros ("101" for {0, 2}); the empty
// set gives the empty string.
inspector_string BitSetAsString(const bit_set& set);
// Exactly 64 binary digits, most significant first.
inspector_string PaddedBitsString(const bit_set& set);
// Reads binary digits, most significant first. Leading zeros are skipped; the rest may hold at
// most 64 digits. Any other character, or a longer rest, throws NoSuchObject. The empty text and
// texts of zeros give the empty set.
bit_set StringAsBitSet(const inspector_string& text);

// The set {n}; NoSuchObject unless 0 <= n <= 63.
bit_set NumberedBit(const integer& n);
// Whether position n is in the set; NoSuchObject unless 0 <= n <= 63.
boolean Bit(const integer& n, Of, const bit_set& set);
// The lowest / highest position of the set; NoSuchObject for the empty set.
integer LeastSignificantOneBit(const bit_set& set);
integer MostSignificantOneBit(const bit_set& set);
// The set shifted toward lower positions by n (toward higher ones for a negative n). Positions
// shifted below 0 drop out; a shift that would move a position above 63 throws NoSuchObject.
bit_set RightShift(const integer& n, Of, const bit_set& set);
// The set shifted toward higher positions by n (toward lower ones for a negative n), with the
// same rules.
bit_set LeftShift(const integer& n, Of, const bit_set& set);

boolean operator==(const bit_set& a, const bit_set& b);
// Whether every position of `part` is in `whole`.
boolean BitSetContains(const bit_set& whole, const bit_set& part);
// Union, difference (a without b's positions) and intersection.
bit_set operator+(const bit_set& a, const bit_set& b);
bit_set operator-(const bit_set& a, const bit_set& b);
bit_set operator*(const bit_set& a, const bit_set& b);

// The iteration of "one bits": the positions of a set in ascending order. First and Next throw
// NoSuchObject when there is no further position.
class one_bit_iterator {
public:
    integer First(Of, const bit_set& set);
    integer Next(Of, const bit_set& set);

private:
    std::int64_t position = 0;
    // The set's bits still to visit, shifted so that `position` is bit 0.
    std::uint64_t remaining = 0;
};

// Adds the word's eight bytes, most significant first, as for an integer.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const bit_set& set);
