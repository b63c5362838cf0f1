// Hash values from digest BIOs and from hexadecimal text.
#include "foundation/formats/hashing/HashValueMakers.h"

#include "foundation/core/bytes/Buffer.h"
#include "foundation/formats/url/HexDecoder.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <array>

namespace {

// The digest bytes of a digest BIO. BIO_gets finishes the digest and returns its length; zero
// or less means the library could not finish it (the value would otherwise be silently empty).
ConstData ReadDigest(BIO* bio, std::array<std::uint8_t, OpenSSLHashValue::capacity>& bytes) {
    const int length = Crypto().BIO_gets(bio, reinterpret_cast<char*>(bytes.data()),
                                         static_cast<int>(bytes.size()));
    if (length <= 0 || length > static_cast<int>(bytes.size())) throw BIOReadFailed();
    return ConstData(bytes.data(), static_cast<std::size_t>(length));
}

// The bytes of one HexDecoder step over the text into the 64-byte area.
ConstData DecodeHex(const UStringRef<UTF8>& hexText,
                    std::array<std::uint8_t, OpenSSLHashValue::capacity>& bytes) {
    ConstBuffer in(ConstData(hexText.begin(), hexText.end()));
    Buffer out(Data(bytes.data(), bytes.size()));
    HexDecoder decoder;
    decoder(in, out);
    return ConstData(bytes.data(), out.Cursor());
}

// The algorithm is checked before the digest is finished, so that a bad algorithm leaves the
// BIO's digest untouched.
template <class Algorithm>
OpenSSLHashValue FromBIO(BIO* bio, const Algorithm& algorithm) {
    OpenSSLHashValue value(algorithm);
    std::array<std::uint8_t, OpenSSLHashValue::capacity> bytes;
    value.SetData(ReadDigest(bio, bytes));
    return value;
}

template <class Algorithm>
OpenSSLHashValue FromHex(const UStringRef<UTF8>& hexText, const Algorithm& algorithm) {
    std::array<std::uint8_t, OpenSSLHashValue::capacity> bytes;
    return OpenSSLHashValue(DecodeHex(hexText, bytes), algorithm);
}

template <class Algorithm>
NullOr<OpenSSLHashValue> TryFromHex(const UStringRef<UTF8>& hexText, const Algorithm& algorithm) {
    try {
        return FromHex(hexText, algorithm);
    } catch (...) {
        return {};
    }
}

} // namespace

OpenSSLHashValue MakeOpenSSLHashValue(BIO* bio, std::int32_t algorithm) {
    return FromBIO(bio, algorithm);
}

OpenSSLHashValue MakeOpenSSLHashValue(BIO* bio, const UStringRef<UTF8>& name) {
    return FromBIO(bio, name);
}

OpenSSLHashValue MakeOpenSSLHashValueFromHex(const UStringRef<UTF8>& hexText,
                                             std::int32_t algorithm) {
    return FromHex(hexText, algorithm);
}

OpenSSLHashValue MakeOpenSSLHashValueFromHex(const UStringRef<UTF8>& hexText,
                                             const UStringRef<UTF8>& name) {
    return FromHex(hexText, name);
}

NullOr<OpenSSLHashValue> TryMakeOpenSSLHashValueFromHex(const UStringRef<UTF8>& hexText,
                                                        std::int32_t algorithm) {
    return TryFromHex(hexText, algorithm);
}

NullOr<OpenSSLHashValue> TryMakeOpenSSLHashValueFromHex(const UStringRef<UTF8>& hexText,
                                                        const UStringRef<UTF8>& name) {
    return TryFromHex(hexText, name);
}
