// String positions: making them from strings and pieces, and the text on either side of one.
#include "relevance/types/strings/StringPosition.h"

#include "foundation/text/textops/CharPositions.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"

namespace {

// The byte offset of the position in the whole text it belongs to (at most that text's end).
std::size_t ByteOffsetIn(UStringRef<UTF8> whole, const string_position& at) {
    const std::int64_t value = at.Value();
    return value <= 0 ? 0 : CharBytePosition(whole, static_cast<std::uint64_t>(value));
}

} // namespace

string_position position(std::uint64_t n, const inspector_string& object) {
    const UStringRef<UTF8> view = object.Text();
    if (n > CharLength(view)) throw NoSuchObject();
    return string_position(static_cast<std::int64_t>(n), SubstringCopyOf(view));
}

string_position start(const substring& piece) {
    return string_position(piece.First(), piece);
}

string_position end(const substring& piece) {
    return string_position(piece.Last(), piece);
}

substring preceding_text(const string_position& at) {
    const UStringRef<UTF8> whole = at.Text().Body().Ref();
    return SubstringCopyOf(whole.Middle(0, ByteOffsetIn(whole, at)));
}

substring following_text(const string_position& at) {
    const UStringRef<UTF8> whole = at.Text().Body().Ref();
    return SubstringCopyOf(whole.Middle(ByteOffsetIn(whole, at), whole.SizeInUnits()));
}

string_position string_position_iterator::First(const inspector_string& object) {
    // One copy of the text serves every position: bodies are never written once shared.
    text = SubstringCopyOf(object.Text());
    count = static_cast<std::uint32_t>(CharLength(object.Text()));
    current = 0;
    return string_position(current, text);
}

string_position string_position_iterator::Next(const inspector_string&) {
    if (current >= count) throw NoSuchObject();
    ++current;
    return string_position(current, text);
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const string_position& at) {
    const UStringRef<UTF8> body = at.Text().Body().Ref();
    Fingerprint_Byte_Range(&fingerprinter, body.begin(), body.end());
    FingerprintBytewise(fingerprinter, static_cast<std::uint32_t>(at.Value()));
    return fingerprinter;
}
