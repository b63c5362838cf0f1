// The multiple-signatures identifier and the check that, until linked signer infos can be
// compared, refuses every signer info that carries the attribute.
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"

#include "agent/crypto/pkcs7/PKCS7SignerInfo.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The library's type codes of an OCTET STRING and an OBJECT IDENTIFIER value, and the NIDs of
// the content-type attribute and of the data content type.
constexpr int octetStringType = 4;
constexpr int objectType = 6;
constexpr int contentTypeNID = 50;
constexpr int dataNID = 21;

void AddOctetsAttribute(PKCS7_SIGNER_INFO* signer, int nid) {
    ASN1_OCTET_STRING* value = Crypto().ASN1_OCTET_STRING_new();
    const unsigned char bytes[] = {0x30, 0x00};
    ASSERT_EQ(Crypto().ASN1_OCTET_STRING_set(value, bytes, sizeof bytes), 1);
    ASSERT_EQ(Crypto().PKCS7_add_signed_attribute(signer, nid, octetStringType, value), 1);
}

} // namespace

TEST(MultipleSignaturesTest, TheIdentifierIsRegisteredOnceWithItsBytes) {
    const int nid = MultipleSignaturesNID();
    EXPECT_NE(nid, 0);
    EXPECT_EQ(MultipleSignaturesNID(), nid);
    unsigned char der[32];
    unsigned char* out = der;
    const int length = Crypto().i2d_ASN1_OBJECT(&MultipleSignaturesOBJ(), &out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(length)),
              std::string("\x06\x0B\x2A\x86\x48\x86\xF7\x0D\x01\x09\x10\x02\x1C", 13));
}

TEST(MultipleSignaturesTest, ASignerInfoWithTheAttributeIsRefused) {
    const HashAlgorithmSet allowed(nidSHA1, nidSHA256);
    AutoPKCS7SignerInfo plain(Crypto().PKCS7_SIGNER_INFO_new());
    EXPECT_TRUE(VerifyMultiSignatures(nullptr, plain.Get(), allowed, nullptr));
    ASSERT_EQ(Crypto().PKCS7_add_signed_attribute(plain.Get(), contentTypeNID, objectType,
                                                  Crypto().OBJ_nid2obj(dataNID)),
              1);
    EXPECT_TRUE(VerifyMultiSignatures(nullptr, plain.Get(), allowed, nullptr));

    AutoPKCS7SignerInfo linked(Crypto().PKCS7_SIGNER_INFO_new());
    AddOctetsAttribute(linked.Get(), MultipleSignaturesNID());
    EXPECT_THROW(VerifyMultiSignatures(nullptr, linked.Get(), allowed, nullptr),
                 VerifyMultiSignaturesFailed);
    EXPECT_THROW(VerifyMultiSignatures(nullptr, linked.Get(), HashAlgorithmSet(), nullptr),
                 VerifyMultiSignaturesFailed);
    EXPECT_TRUE(VerifyMultiSignatures(nullptr, nullptr, allowed, nullptr));
}
