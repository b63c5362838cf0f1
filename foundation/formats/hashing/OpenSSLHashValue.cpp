// Hash values: construction under the algorithm table, hexadecimal form and equality.
#include "foundation/formats/hashing/OpenSSLHashValue.h"

#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/formats/serialise/DataSerialize.h"
#include "foundation/io/fileerrors/FormatError.h"

#include <algorithm>

OpenSSLHashValue::OpenSSLHashValue(std::int32_t nid) : algorithm_(SanitizeAlgorithm(nid)) {}

OpenSSLHashValue::OpenSSLHashValue(const UStringRef<UTF8>& name)
    : algorithm_(GetAlgorithmByName(name)) {}

OpenSSLHashValue::OpenSSLHashValue(ConstData bytes, std::int32_t nid) : OpenSSLHashValue(nid) {
    SetData(bytes);
}

OpenSSLHashValue::OpenSSLHashValue(ConstData bytes, const UStringRef<UTF8>& name)
    : OpenSSLHashValue(name) {
    SetData(bytes);
}

void OpenSSLHashValue::SetData(ConstData bytes) {
    if (bytes.Size() > capacity) {
        size_ = 0;
        return;
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    size_ = static_cast<std::int32_t>(bytes.Size());
}

std::int32_t OpenSSLHashValue::SanitizeAlgorithm(std::int32_t nid) {
    if (!IsValidHashAlgorithmNID(nid)) throw OpenSSLBadHashValueAlgorithm(nid);
    return nid;
}

std::int32_t OpenSSLHashValue::GetAlgorithmByName(const UStringRef<UTF8>& name) {
    return SanitizeAlgorithm(LookupHashAlgorithmNID(name));
}

std::int32_t OpenSSLHashValue::GetAlgorithm() const {
    if (algorithm_ == 0) throw OpenSSLNoAlgorithm();
    return algorithm_;
}

AutoUString<UTF8> OpenSSLHashValue::GetAlgorithmName() const {
    return MakeUString(LookupHashAlgorithmName(algorithm_));
}

AutoUString<UTF8> OpenSSLHashValue::AsHexUString() const {
    const std::string hex = AsHexString();
    return MakeUString(EncodingCast<UStringRef<UTF8>>(hex));
}

std::string OpenSSLHashValue::AsHexString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * static_cast<std::size_t>(size_));
    for (std::uint8_t byte : Bytes()) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

bool operator==(const OpenSSLHashValue& a, const OpenSSLHashValue& b) {
    if (a.IsEmpty() || b.IsEmpty() || a.algorithm_ == 0 || b.algorithm_ == 0) return false;
    return a.algorithm_ == b.algorithm_ && a.Bytes() == b.Bytes();
}

namespace {

// Written before the length of a value that is not SHA-1: its NID follows the bytes.
constexpr std::uint32_t nidFollowsMarker = 0xFFFFFFFF;

} // namespace

void DataSerialize(DataWriter& out, const OpenSSLHashValue& value) {
    const std::int32_t algorithm = value.GetAlgorithm();
    if (algorithm != nidSHA1) DataSerialize(out, nidFollowsMarker);
    DataSerialize(out, static_cast<std::uint32_t>(value.Size()));
    out << value.Bytes();
    if (algorithm != nidSHA1) DataSerialize(out, algorithm);
}

void DataSerialize(DataReader& in, OpenSSLHashValue& value) {
    std::uint32_t size = 0;
    DataSerialize(in, size);
    const bool marked = size == nidFollowsMarker;
    if (marked) DataSerialize(in, size);
    if (size > OpenSSLHashValue::capacity) throw FormatError();
    std::array<std::uint8_t, OpenSSLHashValue::capacity> bytes{};
    in >> Data(bytes.data(), bytes.data() + size);
    std::int32_t algorithm = nidSHA1;
    if (marked) DataSerialize(in, algorithm);
    value = OpenSSLHashValue(ConstData(bytes.data(), bytes.data() + size), algorithm);
}
