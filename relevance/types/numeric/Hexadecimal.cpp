// Hexadecimal reading and writing. Integers are accumulated on unsigned 64 bits with the overflow
// checked before each step; strings are converted to and from the local character set through
// the named-set transcoders, which substitute what they cannot convert.
#include "relevance/types/numeric/Hexadecimal.h"

#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <limits>
#include <string>

namespace {

constexpr char lowerDigits[] = "0123456789abcdef";

// The value of a hexadecimal digit of either case, or -1.
int DigitValue(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

int RequireDigit(std::uint8_t byte) {
    const int value = DigitValue(byte);
    if (value < 0) throw NoSuchObject();
    return value;
}

AutoUString<IANANamedTextEncoding> InLocalCharacterSet(const inspector_string& text) {
    return Transcoder<IANANamedTextEncoding, UTF8>(GetLocalEncoding())(text.Text(),
                                                                       CharacterSet::Substitute);
}

// Bytes in the local character set as a relevance string. Bytes the set cannot decode (any byte
// above 127 in the C locale's ASCII) are replaced, as characters it cannot map are. A UTF-8 local
// set passes the bytes through unchecked, so the result is validated: a string never holds
// malformed UTF-8.
inspector_string FromLocalCharacterSet(const std::string& bytes) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const UStringRef<IANANamedTextEncoding> local(GetLocalEncoding(), begin, begin + bytes.size());
    AutoUString<UTF8> text;
    CharacterSetResult converted;
    try {
        const CharacterSet set(local.Encoding().Name(), CharacterSet::Substitute, false);
        converted = set.ConvertToUTF8(local, text);
    } catch (const DebuggableException& failure) {
        throw NotValidHEX(failure.uwhat());
    }
    if (converted.IsFailure()) throw NotValidHEX(converted.uwhat());
    const CharacterSetResult check = ValidateEncoding(text.Ref());
    if (check.IsFailure()) throw NotValidHEX(check.uwhat());
    return AsPlainInspectorString(ConstData(text.begin(), text.end()));
}

inspector_string HexadecimalOfBytes(const std::uint8_t* begin, const std::uint8_t* end) {
    std::string digits;
    digits.reserve(2 * static_cast<std::size_t>(end - begin));
    for (const std::uint8_t* at = begin; at != end; ++at) {
        digits += lowerDigits[*at >> 4];
        digits += lowerDigits[*at & 0x0F];
    }
    return AsPlainInspectorString(ConstData(digits));
}

} // namespace

integer integer_of_hexadecimal(const inspector_string& text) {
    if (text.Bytes().Size() == 0) throw NoSuchObject();
    const AutoUString<IANANamedTextEncoding> local = InLocalCharacterSet(text);
    constexpr std::uint64_t greatest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const auto byte : local.Ref()) {
        const auto digit = static_cast<std::uint64_t>(RequireDigit(byte));
        if (value > (greatest - digit) / 16) throw NoSuchObject();
        value = value * 16 + digit;
    }
    return integer_of(value);
}

inspector_string string_of_hexadecimal(const inspector_string& text) {
    const ConstData digits = text.Bytes();
    if (digits.Size() % 2 != 0) throw NoSuchObject();
    std::string bytes;
    bytes.reserve(digits.Size() / 2);
    for (std::size_t i = 0; i < digits.Size(); i += 2)
        bytes += static_cast<char>(RequireDigit(digits.begin()[i]) * 16 +
                                   RequireDigit(digits.begin()[i + 1]));
    if (bytes.empty()) return AsPlainInspectorString(ConstData());
    return FromLocalCharacterSet(bytes);
}

inspector_string AsHexadecimalString(const integer& value) {
    return AsPlainInspectorString(MakeAsciiHexNumeral64(static_cast<std::uint64_t>(value.Value())));
}

inspector_string AsHexadecimalString(const inspector_string& text) {
    const AutoUString<IANANamedTextEncoding> local = InLocalCharacterSet(text);
    return HexadecimalOfBytes(local.begin(), local.end());
}

inspector_string AsHexadecimalString(const binary_string& bytes) {
    const UStringRef<Binary8Bit> view = bytes.Bytes();
    return HexadecimalOfBytes(view.begin(), view.end());
}
