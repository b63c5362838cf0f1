// Binary substrings: cutting pieces out of byte strings, the bytes around a piece, walking the
// bytes and the occurrences of a pattern, and the fingerprint.
#include "relevance/types/binary/BinarySubstring.h"

#include "foundation/text/numerals/IntegerOverflow.h"
#include "foundation/text/textops/TextSearch.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"

namespace {

// A piece of a copy of the bytes B denotes.
binary_substring PieceOf(const binary_string& object, std::uint64_t start, std::uint64_t end) {
    return binary_substring(object.Bytes(), static_cast<std::uint32_t>(start),
                            static_cast<std::uint32_t>(end));
}

} // namespace

binary_substring::binary_substring(UStringRef<Binary8Bit> wholeBytes, std::uint32_t start,
                                   std::uint32_t end)
    : binary_string(wholeBytes.Middle(start, end)), whole(wholeBytes.begin(), wholeBytes.end()),
      start(start), end(end) {}

UStringRef<Binary8Bit> binary_substring::Whole() const {
    return UStringRef<Binary8Bit>(whole.data(), whole.data() + whole.size());
}

binary_substring first_bytes(std::uint64_t n, const binary_string& object) {
    if (n > object.Length()) throw NoSuchObject();
    return PieceOf(object, 0, n);
}

binary_substring last_bytes(std::uint64_t n, const binary_string& object) {
    const std::uint64_t length = object.Length();
    if (n > length) throw NoSuchObject();
    return PieceOf(object, length - n, length);
}

binary_substring byte(std::uint64_t n, const binary_string& object) {
    if (n >= object.Length()) throw NoSuchObject();
    return PieceOf(object, n, n + 1);
}

binary_substring Binary_substring(const StartAndLength& range, Of, const binary_string& object) {
    const std::int64_t start = range.Start();
    const std::int64_t length = range.Length();
    if (start < 0 || length < 0 || !CanAdd(start, length)) throw NoSuchObject();
    const auto end = static_cast<std::uint64_t>(start + length);
    if (end > object.Length()) throw NoSuchObject();
    return PieceOf(object, static_cast<std::uint64_t>(start), end);
}

binary_substring preceding_bytes(const binary_substring& piece) {
    return binary_substring(piece.Whole(), 0, piece.Start());
}

binary_substring following_bytes(const binary_substring& piece) {
    const UStringRef<Binary8Bit> whole = piece.Whole();
    return binary_substring(whole, piece.End(), static_cast<std::uint32_t>(whole.SizeInUnits()));
}

inspector_string AsString(const binary_substring& piece) {
    return piece.GetInspectorString();
}

binary_substring AsSubString(const binary_substring& piece) {
    return piece;
}

void byte_iterator::Start(Of, const binary_string& object) {
    bytes = object.GetBinaryString();
    count = 0;
}

bool byte_iterator::Finished(Of, const binary_string&) {
    return count >= bytes.Length();
}

binary_substring byte_iterator::Next(Of, const binary_string&) {
    if (count >= bytes.Length()) throw NoSuchObject();
    const std::uint32_t at = count++;
    return PieceOf(bytes, at, at + 1);
}

void binary_substring_iterator::Start(const binary_string&, Of, const binary_string& object) {
    haystack = object.GetBinaryString();
    offset = 0;
}

bool binary_substring_iterator::Finished(const binary_string& pattern, Of, const binary_string&) {
    return std::uint64_t{offset} + pattern.Length() > haystack.Length();
}

binary_substring binary_substring_iterator::Next(const binary_string& pattern, Of,
                                                 const binary_string&) {
    const UStringRef<Binary8Bit> all = haystack.Bytes();
    const UStringRef<Binary8Bit> rest = all.Middle(offset, all.SizeInUnits());
    const Binary8Bit::Unit* found = Find(rest, pattern.Bytes());
    if (found == rest.end()) throw NoSuchObject();
    const auto at = static_cast<std::uint64_t>(found - all.begin());
    offset = static_cast<std::uint32_t>(at + pattern.Length());
    return PieceOf(haystack, at, offset);
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const binary_substring& piece) {
    const UStringRef<Binary8Bit> whole = piece.Whole();
    Fingerprint_Byte_Range(&fingerprinter, whole.begin(), whole.end());
    FingerprintBytewise(fingerprinter, piece.Start());
    FingerprintBytewise(fingerprinter, piece.End() - piece.Start());
    return fingerprinter;
}
