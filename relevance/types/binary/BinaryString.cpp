// binary_string: construction, copying and the views of its bytes as text.
#include "relevance/types/binary/BinaryString.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "relevance/types/core/StringFunctions.h"

#include <utility>

binary_string::binary_string(UStringRef<Binary8Bit> bytes) : bytes(MakeUString(bytes)) {}

binary_string::binary_string(AutoUString<Binary8Bit>&& bytes) noexcept : bytes(std::move(bytes)) {}

binary_string::binary_string(const binary_string& other) : bytes(MakeUString(other.Bytes())) {}

binary_string::binary_string(binary_string&& other) noexcept : bytes(std::move(other.bytes)) {}

binary_string& binary_string::operator=(const binary_string& other) {
    if (this != &other) bytes = MakeUString(other.Bytes());
    return *this;
}

binary_string& binary_string::operator=(binary_string&& other) noexcept {
    bytes = std::move(other.bytes);
    return *this;
}

binary_string::~binary_string() = default;

inspector_string binary_string::GetInspectorString() const {
    if (!IsValidUTF8()) throw UnrepresentableBinaryStringU8();
    return AsPlainInspectorString(ConstData(bytes.begin(), bytes.end()));
}

binary_string binary_string::GetBinaryString() const {
    return binary_string(Bytes());
}

bool binary_string::IsValidUTF8() const {
    return ValidateEncoding(GetBinaryUTF8Ref()).IsSuccess();
}

UStringRef<UTF8> binary_string::GetBinaryUTF8Ref() const {
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const binary_string& value) {
    fingerprinter.Accumulate(ConstData(value.Bytes().begin(), value.Bytes().end()));
    return fingerprinter;
}
