// Binary positions: making them from byte strings and pieces, the bytes on either side of one,
// the walk over every position, and the fingerprint.
#include "relevance/types/binary/BinaryPosition.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"

namespace {

// The object's bytes as a piece of their own, from 0 to their length.
binary_substring AllOf(const binary_string& object) {
    return binary_substring(object.Bytes(), 0, static_cast<std::uint32_t>(object.Length()));
}

// The bytes from..to of the position's whole string, as a new byte string of their own.
binary_substring FreshPiece(const binary_position& at, std::size_t from, std::size_t to) {
    const UStringRef<Binary8Bit> bytes = at.Text().Whole().Middle(from, to);
    return binary_substring(bytes, 0, static_cast<std::uint32_t>(bytes.SizeInUnits()));
}

} // namespace

binary_position position(std::uint64_t n, const binary_string& object) {
    if (n > object.Length()) throw NoSuchObject();
    return binary_position(n, AllOf(object));
}

binary_position start(const binary_substring& piece) {
    return binary_position(piece.Start(), piece);
}

binary_position end(const binary_substring& piece) {
    return binary_position(piece.End(), piece);
}

binary_substring preceding_text(const binary_position& at) {
    return FreshPiece(at, 0, static_cast<std::size_t>(at.Value()));
}

binary_substring following_text(const binary_position& at) {
    return FreshPiece(at, static_cast<std::size_t>(at.Value()), at.Text().Whole().SizeInUnits());
}

binary_position binary_position_iterator::First(const binary_string& object) {
    text = AllOf(object);
    current = 0;
    limit = static_cast<std::uint32_t>(object.Length());
    return binary_position(current, text);
}

binary_position binary_position_iterator::Next(const binary_string&) {
    if (current >= limit) throw NoSuchObject();
    ++current;
    return binary_position(current, text);
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const binary_position& at) {
    const UStringRef<Binary8Bit> whole = at.Text().Whole();
    Fingerprint_Byte_Range(&fingerprinter, whole.begin(), whole.end());
    FingerprintBytewise(fingerprinter, static_cast<std::uint32_t>(at.Value()));
    return fingerprinter;
}
