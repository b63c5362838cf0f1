// OpenSSLHashValue: a digest together with the algorithm that made it. A plain value: up to 64
// digest bytes (room for SHA-512) held inline, their count, and the algorithm's NID, which is 0
// (none) or one of the table of HashAlgorithmNames.h, as every setter enforces. A value with no
// bytes is empty.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <array>
#include <cstdint>
#include <string>

class DataReader;
class DataWriter;

class OpenSSLHashValue {
public:
    static constexpr std::uint32_t capacity = 64;

    // Empty, without algorithm.
    OpenSSLHashValue() = default;
    // Empty, for an algorithm; these throw OpenSSLBadHashValueAlgorithm for NIDs or names
    // outside the table.
    explicit OpenSSLHashValue(std::int32_t nid);
    explicit OpenSSLHashValue(const UStringRef<UTF8>& name);
    // The algorithm is checked first, then the bytes are set (SetData).
    OpenSSLHashValue(ConstData bytes, std::int32_t nid);
    OpenSSLHashValue(ConstData bytes, const UStringRef<UTF8>& name);

    // Copies up to 64 bytes; a longer range leaves the value empty. The algorithm is kept.
    void SetData(ConstData bytes);
    void SetAlgorithm(std::int32_t nid) { algorithm_ = SanitizeAlgorithm(nid); }
    void SetAlgorithm(const UStringRef<UTF8>& name) { algorithm_ = GetAlgorithmByName(name); }

    // `nid` when it is in the table, else throws OpenSSLBadHashValueAlgorithm.
    static std::int32_t SanitizeAlgorithm(std::int32_t nid);
    // The NID of a name of the table; other names throw OpenSSLBadHashValueAlgorithm(0).
    static std::int32_t GetAlgorithmByName(const UStringRef<UTF8>& name);

    // The NID; throws OpenSSLNoAlgorithm when there is none.
    std::int32_t GetAlgorithm() const;
    bool IsEmpty() const noexcept { return size_ == 0; }
    std::int32_t Size() const noexcept { return size_; }
    ConstData Bytes() const noexcept { return ConstData(bytes_.data(), bytes_.data() + size_); }

    // The canonical name of the algorithm; InvalidHashAlgorithmNID(0) when there is none.
    AutoUString<UTF8> GetAlgorithmName() const;

    // The digest bytes in lower-case hexadecimal, two digits per byte; "" for an empty value.
    std::string AsHexString() const;
    AutoUString<UTF8> AsHexUString() const;

    // False when either value is empty or has no algorithm; otherwise equal bytes and algorithm.
    friend bool operator==(const OpenSSLHashValue& a, const OpenSSLHashValue& b);

private:
    std::array<std::uint8_t, capacity> bytes_{};
    std::int32_t size_ = 0;
    std::int32_t algorithm_ = 0;
};

// The binary form: a SHA-1 value is its length (unsigned 32-bit, little-endian) and its bytes;
// any other value is the marker FF FF FF FF, the length, the bytes and the NID (signed 32-bit).
// Writing a value without algorithm throws OpenSSLNoAlgorithm and writes nothing. Reading throws
// FormatError for a length above 64 and OpenSSLBadHashValueAlgorithm for a marked NID outside the
// table (0 included); `value` is unchanged when reading fails.
void DataSerialize(DataWriter& out, const OpenSSLHashValue& value);
void DataSerialize(DataReader& in, OpenSSLHashValue& value);
