// DER pieces of the enveloped-data header.
#include "agent/crypto/envelopes/encrypted/ASN1Encoding.h"

#include "foundation/io/cryptoseam/CryptoASN1Sets.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <cstddef>

namespace {

// `encode(nullptr)` gives the length, `encode(&cursor)` writes; both must agree.
template <class Encode>
SizedAutoArray<unsigned char> Encoded(Encode encode) {
    const int length = encode(nullptr);
    if (length < 1) throw ASN1Encode_Failed();
    SizedAutoArray<unsigned char> bytes =
        CreateArray<unsigned char>(static_cast<std::size_t>(length));
    unsigned char* cursor = bytes.begin();
    if (encode(&cursor) != length) throw ASN1Encode_Failed();
    return bytes;
}

int EncodeRecipientInfo(const void* info, unsigned char** out) {
    return Crypto().i2d_PKCS7_RECIP_INFO(static_cast<const PKCS7_RECIP_INFO*>(info), out);
}

} // namespace

SizedAutoArray<unsigned char> ASN1Encode(const ASN1_OBJECT* object) {
    return Encoded([object](unsigned char** out) { return Crypto().i2d_ASN1_OBJECT(object, out); });
}

SizedAutoArray<unsigned char> ASN1Encode(const ASN1_INTEGER* integer) {
    return Encoded(
        [integer](unsigned char** out) { return Crypto().i2d_ASN1_INTEGER(integer, out); });
}

SizedAutoArray<unsigned char> ASN1Encode(const X509_ALGOR* algorithm) {
    return Encoded(
        [algorithm](unsigned char** out) { return Crypto().i2d_X509_ALGOR(algorithm, out); });
}

SizedAutoArray<unsigned char> ASN1EncodeSet(OPENSSL_STACK* recipientInfos) {
    return Encoded([recipientInfos](unsigned char** out) {
        return Crypto().i2d_ASN1_SET(recipientInfos, out, EncodeRecipientInfo, cryptoASN1TagSet,
                                     cryptoASN1ClassUniversal, cryptoASN1IsSequence);
    });
}
