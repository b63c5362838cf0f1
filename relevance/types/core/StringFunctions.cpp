// The operations of the relevance string: construction without normalisation, characters,
// counting, byte-wise comparison and search, concatenation and case mapping.
#include "relevance/types/core/StringFunctions.h"

#include "foundation/text/charset/CaseMap.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/strings/UStringBody.h"
#include "foundation/text/textops/CharPositions.h"
#include "foundation/text/transcoding/Transcoder.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <algorithm>
#include <cstring>

namespace {

// The size check comes first, so memcmp is given the size of both ranges, and the zero test keeps
// it from being called with the pointers of empty ranges. Two empty ranges are equal.
bool BytesEqual(ConstData a, ConstData b) {
    return a.Size() == b.Size() &&
           (a.Size() == 0 || std::memcmp(a.begin(), b.begin(), a.Size()) == 0);
}

// With no common byte that differs, the shorter range is less: "ab" is before "abc", and "b" is
// after both.
bool BytesLess(ConstData a, ConstData b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

inspector_string AsPlainInspectorString(ConstData utf8) {
    return UTF8ToInspectorString(UStringRef<UTF8>(utf8.begin(), utf8.end()));
}

inspector_string AsInspectorString(UStringRef<Local8Bit> text) {
    return InspectorStringOver(Transcode<UTF8, Local8Bit>(text));
}

// The length alone bounds the text, so a zero byte inside it does not end it.
inspector_string string_of(const unsigned char* bytes, unsigned long length) {
    return AsInspectorString(UStringRef<UTF8>(bytes, bytes + length));
}

inspector_string string_of(const inspector_string& text) {
    return text;
}

inspector_string AsString(const inspector_string& text) {
    return text;
}

inspector_string character_of(std::uint64_t n) {
    // The test must come before the narrowing cast, which would turn 256 into 0 and give a wrong
    // character instead of no value.
    if (n > 255) throw NoSuchObject();
    const auto byte = static_cast<std::uint8_t>(n);
    // The plain constructor is needed here: string_of would reject a lone byte such as 0xE9 as
    // malformed UTF-8.
    return AsPlainInspectorString(ConstData(&byte, 1));
}

// Counts characters, not bytes: "\xC3\xBC" has two bytes and length 1.
integer length_of(const inspector_string& text) {
    return integer(static_cast<std::int64_t>(CharLength(text.Text())));
}

boolean operator==(const inspector_string& a, const inspector_string& b) {
    return boolean(BytesEqual(a.Bytes(), b.Bytes()));
}

boolean operator!=(const inspector_string& a, const inspector_string& b) {
    return boolean(!BytesEqual(a.Bytes(), b.Bytes()));
}

boolean operator<(const inspector_string& a, const inspector_string& b) {
    return boolean(BytesLess(a.Bytes(), b.Bytes()));
}

// Byte order is total, so "a is not after b" needs one comparison with the operands swapped; equal
// strings give true because neither is less.
boolean operator<=(const inspector_string& a, const inspector_string& b) {
    return boolean(!BytesLess(b.Bytes(), a.Bytes()));
}

boolean Contains(const inspector_string& text, const inspector_string& pattern) {
    const ConstData haystack = text.Bytes();
    const ConstData needle = pattern.Bytes();
    // An empty needle is found at the beginning of the haystack, which in an empty haystack is
    // also its end. The separate size test makes that case true as well.
    return boolean(std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
                       haystack.end() ||
                   needle.Size() == 0);
}

boolean StartsWith(const inspector_string& text, const inspector_string& prefix) {
    const ConstData whole = text.Bytes();
    const ConstData start = prefix.Bytes();
    // The size test guards the pointer arithmetic: a prefix longer than the text would put the end
    // of the compared range past the text's end. For "abc" and "ab" the first two bytes are
    // compared.
    return boolean(start.Size() <= whole.Size() &&
                   BytesEqual(ConstData(whole.begin(), whole.begin() + start.Size()), start));
}

boolean EndsWith(const inspector_string& text, const inspector_string& suffix) {
    const ConstData whole = text.Bytes();
    const ConstData end = suffix.Bytes();
    // As for StartsWith, the size test must come first, since the range is found by stepping back
    // from the end. For "abc" and "bc" it begins at offset 1.
    return boolean(end.Size() <= whole.Size() &&
                   BytesEqual(ConstData(whole.end() - end.Size(), whole.end()), end));
}

inspector_string Concatenate(const inspector_string& a, const inspector_string& b) {
    // Both parts go straight into a body of the joined length.
    const ConstData left = a.Bytes();
    const ConstData right = b.Bytes();
    UStringBody<UTF8> joined(a.Text().Encoding(), left.Size() + right.Size(), 0);
    UStringBody<UTF8>::CopyUnits(joined.Get(), left.begin(), left.Size());
    // The right part begins where the left one stops: "ab" and "c" make a body of 3 units with "c"
    // at offset 2. An empty part copies nothing.
    UStringBody<UTF8>::CopyUnits(joined.Get() + left.Size(), right.begin(), right.Size());
    return InspectorStringOver(AutoUString<UTF8>(std::move(joined)));
}

inspector_string AsUppercase(const inspector_string& text) {
    return InspectorStringOver(ToUpper(text.Text()));
}

inspector_string AsLowercase(const inspector_string& text) {
    return InspectorStringOver(ToLower(text.Text()));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const inspector_string& text) {
    fingerprinter.Accumulate(text.Bytes());
    return fingerprinter;
}
