// Base64 and percent coding of strings, and the five world properties over them.
#include "relevance/inspectors/coding/TextCoding.h"

#include "foundation/formats/base64/Base64.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLEncoder.h"
#include "relevance/engine/templates/PropertyRegistration.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

ConstData BytesOf(const std::string& text) {
    return ConstData(text.data(), text.size());
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the bytes there are no such
// sequence.
std::size_t WellFormedLength(const std::uint8_t* at, const std::uint8_t* end) {
    const std::uint8_t lead = *at;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - at) < length) return 0;
    if (at[1] < low || at[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at[i] < 0x80 || at[i] > 0xBF) return 0;
    return length;
}

// The bytes of a UTF-8 conversion, which the character sets pass through unchecked when the set
// is UTF-8 itself: each byte that begins no well-formed sequence becomes U+FFFD, as an invalid
// sequence of any other set becomes its substitute.
AutoUString<UTF8> Substituted(AutoUString<UTF8> text) {
    if (!ValidateEncoding(text.Ref()).IsFailure()) return text;
    AutoUString<UTF8> clean;
    const std::uint8_t* at = text.begin();
    const std::uint8_t* const end = text.end();
    while (at < end) {
        const std::size_t length = WellFormedLength(at, end);
        if (length == 0) {
            clean += U8("\xEF\xBF\xBD");
            ++at;
            continue;
        }
        clean += UStringRef<UTF8>(at, at + length);
        at += length;
    }
    return clean;
}

// Text converted with the stopping action is also refused when it is no well-formed UTF-8.
AutoUString<UTF8> Checked(AutoUString<UTF8> text) {
    const CharacterSetResult check = ValidateEncoding(text.Ref());
    if (check.IsFailure()) throw check;
    return text;
}

} // namespace

inspector_string Base64Encoded(const inspector_string& text) {
    const Transcoder<IANANamedTextEncoding, UTF8> toLocal(GetLocalEncoding());
    const AutoUString<IANANamedTextEncoding> local = toLocal(text.Text(), CharacterSet::Substitute);
    const UStringRef<IANANamedTextEncoding> bytes = local.Ref();
    return AsInspectorString(BytesOf(Base64Encode(ConstData(bytes.begin(), bytes.end()))));
}

inspector_string Base64Decoded(const inspector_string& text) {
    const std::vector<unsigned char> bytes = Base64Decode(text.Bytes());
    const UStringRef<IANANamedTextEncoding> local(GetLocalEncoding(), bytes.data(),
                                                  bytes.data() + bytes.size());
    // Not the transcoder: it stops at bytes that are illegal in the set (any byte above 127 in
    // the C locale's ASCII) even when it substitutes characters the set cannot map.
    const CharacterSet set(local.Encoding().Name(), CharacterSet::Substitute, false);
    AutoUString<UTF8> decoded;
    const CharacterSetResult converted = set.ConvertToUTF8(local, decoded);
    if (converted.IsFailure()) throw converted;
    return InspectorStringOver(Substituted(std::move(decoded)));
}

inspector_string PercentEncoded(const inspector_string& text) {
    return InspectorStringOver(
        PercentEncodeToUTF8WithEncoding(text.Text(), GetZQVNamedTextEncoding(),
                                        URLEncoder::PlainTextNoPercent(), CharacterSet::Stop));
}

inspector_string PercentDecoded(const inspector_string& text) {
    if (!IsUSAscii(text.Bytes())) return text;
    return InspectorStringOver(Checked(PercentDecodeToUTF8WithEncoding(
        text.Text(), GetZQVNamedTextEncoding(), CharacterSet::Stop)));
}

inspector_string PercentEncodedBinary(const binary_string& bytes) {
    const UStringRef<Binary8Bit> raw = bytes.Bytes();
    const std::string encoded =
        PercentEncode(ConstData(raw.begin(), raw.end()), URLEncoder::Unreserved());
    return UTF8ToInspectorString(
        UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                         reinterpret_cast<const std::uint8_t*>(encoded.data() + encoded.size())));
}

namespace {

using Text = inspector_string;

const Prop base64Encode("base64 encode", "base64 encodes", &Base64Encoded, DependsOnlyOnParameters);
const Prop base64Decode("base64 decode", "base64 decodes", &Base64Decoded, DependsOnlyOnParameters);
const Prop percentEncode("percent encode", "percent encodes",
                         static_cast<Text (*)(const Text&)>(&PercentEncoded),
                         DependsOnlyOnParameters);
const Prop percentDecode("percent decode", "percent decodes", &PercentDecoded,
                         DependsOnlyOnParameters);
const Prop percentEncodeBinary("percent encode", "percent encodes", &PercentEncodedBinary,
                               DependsOnlyOnParameters);

} // namespace
