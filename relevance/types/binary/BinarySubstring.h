// binary_substring: the relevance "binary_substring", a run of bytes cut out of a byte string
// that remembers what it was cut from (its whole string) and where (start and end offsets). It
// is a byte string of the piece's bytes, so every byte-string phrase applies to it; the phrases
// here cut pieces, walk the bytes and the occurrences of a pattern, and reach the bytes before
// and after a piece. Every value owns copies of its bytes and refers to nothing.
//
// A getter that cuts a byte string B first copies the bytes B denotes (for a piece, the piece
// alone) into a new whole string; a piece cut from a piece therefore has the first piece's bytes
// as its whole string. A getter without a value throws NoSuchObject.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/binary/BinaryString.h"
#include "relevance/types/core/StartAndLength.h"

#include <cstdint>
#include <vector>

class binary_substring : public binary_string {
public:
    static constexpr const char* inspectorTypeName = "binary_substring";

    // The empty piece of no bytes.
    binary_substring() = default;
    // Bytes start..end (end excluded) of a copy of `whole`; start <= end <= its length.
    binary_substring(UStringRef<Binary8Bit> whole, std::uint32_t start, std::uint32_t end);

    UStringRef<Binary8Bit> Whole() const;
    std::uint32_t Start() const { return start; }
    std::uint32_t End() const { return end; }

private:
    std::vector<std::uint8_t> whole;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The first and last n bytes; no value when B has fewer.
binary_substring first_bytes(std::uint64_t n, const binary_string& object);
binary_substring last_bytes(std::uint64_t n, const binary_string& object);
// The byte at offset n (from 0); no value at or behind the end.
binary_substring byte(std::uint64_t n, const binary_string& object);
// `length` bytes from offset `start`; no value for a negative start or length, a sum outside the
// 64-bit range or a range that ends behind B.
binary_substring Binary_substring(const StartAndLength& range, Of, const binary_string& object);
// The bytes of the piece's whole string before and behind the piece, as pieces of that whole.
binary_substring preceding_bytes(const binary_substring& piece);
binary_substring following_bytes(const binary_substring& piece);
// The cast to "string": the piece's bytes as UTF-8 text (UnrepresentableBinaryStringU8 when
// they are not); the cast to "binary_substring": the same piece.
inspector_string AsString(const binary_substring& piece);
binary_substring AsSubString(const binary_substring& piece);

// The bytes of B, each as a one-byte piece of a copy of B, in order.
class byte_iterator {
public:
    void Start(Of, const binary_string& object);
    bool Finished(Of, const binary_string& object);
    binary_substring Next(Of, const binary_string& object);

private:
    binary_string bytes;
    std::uint32_t count = 0;
};

// The occurrences of a byte pattern in B from left to right, without overlap; an empty pattern
// has none.
class binary_substring_iterator {
public:
    void Start(const binary_string& pattern, Of, const binary_string& object);
    bool Finished(const binary_string& pattern, Of, const binary_string& object);
    binary_substring Next(const binary_string& pattern, Of, const binary_string& object);

private:
    binary_string haystack;
    std::uint32_t offset = 0;
};

// The whole string's bytes, then the start and the length as unsigned 32-bit values.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const binary_substring& piece);
