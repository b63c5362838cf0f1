// The operations of binary_string. Comparisons and searches are the byte-string operations of the
// foundation; the casts to "string" convert with the foundation's transcoders and turn every
// conversion failure into the byte-string error of the cast.
#include "relevance/types/binary/BinaryStringFunctions.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/encodings/Binary8BitStrings.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/transcoding/Transcoder.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <algorithm>
#include <string>

namespace {

binary_string BinaryOf(const std::string& bytes) {
    auto begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return binary_string(UStringRef<Binary8Bit>(begin, begin + bytes.size()));
}

inspector_string StringOf(const AutoUString<UTF8>& text) {
    return AsPlainInspectorString(ConstData(text.begin(), text.end()));
}

// The converted text as a string. Conversions from a UTF-8 set (the local code page in a UTF-8
// locale, a UTF-8 content exchange set) copy the bytes unchecked; malformed UTF-8 must not reach
// a string, so it fails as bytes that are not text in the set.
inspector_string ValidatedStringOf(const AutoUString<UTF8>& text) {
    if (ValidateEncoding(text.Ref()).IsFailure()) throw UnrepresentableBinaryString();
    return StringOf(text);
}

} // namespace

binary_string binary_string_of(const inspector_string& text) {
    const ConstData bytes = text.Bytes();
    if (std::find(bytes.begin(), bytes.end(), '%') != bytes.end())
        return BinaryOf(PercentDecode(bytes));
    return AsHexadecimalBinaryString(text.Text());
}

binary_string AsHexadecimalBinaryString(const UStringRef<UTF8>& text) {
    return binary_string(MakeBinary8BitFromHex(text));
}

binary_string byte_of(std::uint64_t n) {
    if (n > 255) throw NoSuchObject();
    const auto byte = static_cast<std::uint8_t>(n);
    return binary_string(UStringRef<Binary8Bit>(&byte, &byte + 1));
}

integer length_of(const binary_string& value) {
    return integer(static_cast<std::int64_t>(value.Length()));
}

boolean representable_of(const binary_string& value) {
    return boolean(value.IsValidUTF8());
}

boolean representable_in_utf16_of(const binary_string& value) {
    return boolean(IsUTF16(value.Bytes()));
}

boolean operator==(const binary_string& a, const binary_string& b) {
    return boolean(a.Bytes() == b.Bytes());
}

boolean operator<(const binary_string& a, const binary_string& b) {
    return boolean(a.Bytes() < b.Bytes());
}

boolean operator<=(const binary_string& a, const binary_string& b) {
    return boolean(!(b.Bytes() < a.Bytes()));
}

boolean StartsWith(const binary_string& text, const binary_string& part) {
    return boolean(StartsWith(text.Bytes(), part.Bytes()));
}

boolean EndsWith(const binary_string& text, const binary_string& part) {
    return boolean(EndsWith(text.Bytes(), part.Bytes()));
}

boolean Contains(const binary_string& text, const binary_string& part) {
    return boolean(Contains(text.Bytes(), part.Bytes()));
}

binary_string Concatenate(const binary_string& a, const binary_string& b) {
    return binary_string(a.Bytes() + b.Bytes());
}

inspector_string AsString(const binary_string& value) {
    return value.GetInspectorString();
}

inspector_string AsUTF16String(const binary_string& value) {
    if (value.Length() == 0) return inspector_string();
    try {
        return StringOf(ConvertFromUTF16(value.Bytes()));
    } catch (const DebuggableException&) {
        throw UnrepresentableBinaryStringU16();
    }
}

inspector_string AsLocalString(const binary_string& value) {
    if (value.Length() == 0) return inspector_string();
    const UStringRef<Binary8Bit> bytes = value.Bytes();
    const UStringRef<Local8Bit> local(reinterpret_cast<const char*>(bytes.begin()),
                                      reinterpret_cast<const char*>(bytes.end()));
    AutoUString<UTF8> text;
    try {
        text = Transcode<UTF8, Local8Bit>(local);
    } catch (const DebuggableException&) {
        throw UnrepresentableBinaryString();
    }
    return ValidatedStringOf(text);
}

inspector_string AsZqvString(const binary_string& value) {
    if (value.Length() == 0) return inspector_string();
    const UStringRef<Binary8Bit> bytes = value.Bytes();
    const UStringRef<IANANamedTextEncoding> named(GetZQVNamedTextEncoding(), bytes.begin(),
                                                  bytes.end());
    AutoUString<UTF8> text;
    try {
        text = Transcoder<UTF8, IANANamedTextEncoding>()(named, CharacterSet::Substitute);
    } catch (const DebuggableException&) {
        throw UnrepresentableBinaryString();
    }
    return ValidatedStringOf(text);
}
