// binary_position: the relevance "binary position", a byte offset in a byte string from 0
// (before the first byte) to the string's length (behind the last). It is an integer first (the
// value the parent type "integer" reads) and carries the piece it was taken from; the offset
// counts from the first byte of that piece's whole string. The phrases that make positions and
// turn them back into bytes are here too. A getter without a value throws NoSuchObject.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/types/binary/BinarySubstring.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class binary_position : public integer {
public:
    static constexpr const char* inspectorTypeName = "binary position";

    binary_position(std::uint64_t position, const binary_substring& text)
        : integer(static_cast<std::int64_t>(position)), text(text) {}

    const binary_substring& Text() const { return text; }

private:
    binary_substring text;
};

// Offset n of B, whose text is a copy of B's bytes; no value behind the end.
binary_position position(std::uint64_t n, const binary_string& object);
// The start and end of a piece, as offsets in its whole string.
binary_position start(const binary_substring& piece);
binary_position end(const binary_substring& piece);
// New byte strings of the bytes of the whole string before and from the position.
binary_substring preceding_text(const binary_position& at);
binary_substring following_text(const binary_position& at);

// The positions 0 .. L of a byte string of L bytes.
class binary_position_iterator {
public:
    binary_position First(const binary_string& object);
    binary_position Next(const binary_string& object);

private:
    binary_substring text;
    std::uint32_t current = 0;
    std::uint32_t limit = 0;
};

// The whole string's bytes of the position's text, then the low 32 bits of the offset.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const binary_position& at);
