// The multiple-signatures attribute: its identifier, its value encoded and decoded (malformed
// values refused), and the check of linked signer infos of one key, SHA-1 and SHA-256, as a
// signer links them: they verify, and a companion changed or removed is noticed.
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/signing/SignerInfos.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The NIDs of the library's rsaEncryption and of SHA-512.
constexpr int rsaEncryptionNID = 6;
constexpr int sha512NID = 674;

std::string Bytes(ASN1_OCTET_STRING* octets) {
    const ConstData bytes = AsConstData(octets);
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

AutoASN1OctetString Octets(const std::string& bytes) {
    return NewASN1OctetString(ConstData(bytes));
}

const EVP_MD* Digest(int nid) {
    return nid == nidSHA1     ? Crypto().EVP_sha1()
           : nid == nidSHA256 ? Crypto().EVP_sha256()
                              : Crypto().EVP_sha512();
}

OpenSSLHashValue HashOf(OPENSSL_STACK* attributes, int nid) {
    HashSet hashes;
    HashAttributesForMultiSignature(attributes, hashes, HashAlgorithmSet(nid));
    return hashes.Get(nid)->Value();
}

// A detached SignedData over `content` with one signer info per digest, all of the owner's key,
// each linked to every other as a signer links them.
class LinkedSignature {
public:
    LinkedSignature(const std::string& content, const std::vector<int>& digests) {
        signature = CreatePKCS7();
        SetType(signature.Get(), pkcs7SignedNID);
        ContentNew(signature.Get(), pkcs7DataNID);
        SetDetached(signature.Get(), true);
        AddCertificate(signature.Get(), owner.Get());
        std::vector<AutoX509AttributeStack> attributes;
        for (const int nid : digests) {
            HashSet content_;
            StartReceiveAndEnd(content_(HashAlgorithmSet(nid)), ConstData(content));
            attributes.push_back(
                MakeSignatureAttributeStack(content_.Get(nid)->Value(), pkcs7DataNID));
        }
        std::vector<AutoX509AttributeStack> links(digests.size());
        for (std::size_t a = 0; a < digests.size(); ++a) {
            links[a] = DuplicateX509AttributeStack(attributes[a].Get());
            for (std::size_t b = 0; b < digests.size(); ++b) {
                if (a == b) continue;
                const AutoPKCS7MultipleSignaturesAttribute link =
                    NewPKCS7MultipleSignaturesAttribute(HashOf(attributes[b].Get(), digests[a]),
                                                        digests[b], rsaEncryptionNID);
                AddAttribute(links[a], MakeX509Attribute(link.Get()));
            }
        }
        for (std::size_t a = 0; a < digests.size(); ++a)
            AddSigner(signature.Get(), SignAttributeStack(std::move(links[a]), owner.Get(),
                                                          key.Get(), Digest(digests[a])));
    }

    OPENSSL_STACK* SignerInfos() const { return GetSigned(signature.Get())->signer_info; }
    PKCS7_SIGNER_INFO* Signer(int index) const {
        return static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(SignerInfos(), index));
    }
    OPENSSL_STACK* Certificates() const { return GetSigned(signature.Get())->cert; }

    AutoX509 owner = StoreTesting::CAcertificate("owner");
    AutoEVP_PKEY key = StoreTesting::CAKey("owner");
    AutoPKCS7 signature;
};

class MultipleSignaturesTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }
    const HashAlgorithmSet allowed{nidSHA1, nidSHA256};
};

TEST_F(MultipleSignaturesTest, TheIdentifierIsRegisteredOnceWithItsBytes) {
    const int nid = MultipleSignaturesNID();
    EXPECT_NE(nid, 0);
    EXPECT_EQ(MultipleSignaturesNID(), nid);
    unsigned char der[32];
    unsigned char* out = der;
    const int length = Crypto().i2d_ASN1_OBJECT(&MultipleSignaturesOBJ(), &out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(length)),
              std::string("\x06\x0B\x2A\x86\x48\x86\xF7\x0D\x01\x09\x10\x02\x1C", 13));
}

TEST_F(MultipleSignaturesTest, AValueEncodesAsTheNestedStructureAndDecodesBack) {
    const OpenSSLHashValue hash(ConstData(std::string(32, '\xAB')), nidSHA256);
    const AutoPKCS7MultipleSignaturesAttribute value =
        NewPKCS7MultipleSignaturesAttribute(hash, nidSHA1, rsaEncryptionNID);
    const AutoASN1OctetString octets = SerializePKCS7MultipleSignaturesAttribute(value.Get());
    const std::string bytes = Bytes(octets.Get());
    // SEQUENCE { sha1 NULL, rsaEncryption NULL, OCTET STRING { SEQUENCE { sha256 NULL,
    // OCTET STRING of 64 hexadecimal digits } } }
    const std::string sha1 = "\x30\x09\x06\x05\x2B\x0E\x03\x02\x1A\x05\x00";
    const std::string rsa =
        std::string("\x30\x0D\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01\x05\x00", 15);
    const std::string sha256 =
        std::string("\x30\x0D\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00", 15);
    std::string hexText;
    for (int i = 0; i < 32; ++i)
        hexText += "ab";
    const std::string inner = "\x30\x51" + sha256 + "\x04\x40" + hexText;
    const std::string expected =
        "\x30\x6F" + std::string(sha1.data(), 11) + rsa + "\x04\x53" + inner;
    EXPECT_EQ(bytes, expected);

    const AutoPKCS7MultipleSignaturesAttribute read =
        DeserializePKCS7MultipleSignaturesAttribute(octets.Get());
    EXPECT_EQ(Bytes(read.Get()->attrs_hash->hash), hexText);
    EXPECT_EQ(Bytes(SerializePKCS7MultipleSignaturesAttribute(read.Get()).Get()), bytes);
}

TEST_F(MultipleSignaturesTest, MalformedValuesDoNotDecode) {
    const OpenSSLHashValue hash(ConstData(std::string(20, '\x01')), nidSHA1);
    const AutoPKCS7MultipleSignaturesAttribute value =
        NewPKCS7MultipleSignaturesAttribute(hash, nidSHA256, rsaEncryptionNID);
    const std::string good = Bytes(SerializePKCS7MultipleSignaturesAttribute(value.Get()).Get());
    // One byte more inside the outer SEQUENCE, its length raised to cover it.
    std::string inside = good;
    inside[1] = static_cast<char>(inside[1] + 1);
    inside += '\0';
    std::string innerLonger = good;
    const std::size_t octet = good.find('\x04', 2 + 11 + 15);
    innerLonger[octet + 1] = static_cast<char>(innerLonger[octet + 1] - 1);
    for (const std::string& bad :
         {inside, good + "x", good.substr(0, good.size() - 1), std::string(),
          std::string("\x30\x00"), std::string("\x31") + good.substr(1), innerLonger,
          std::string("\x30\x80") + good.substr(2)}) {
        const AutoASN1OctetString octets = Octets(bad);
        EXPECT_THROW(DeserializePKCS7MultipleSignaturesAttribute(octets.Get()),
                     DeserializePKCS7MultipleSignaturesAttributeFailed)
            << bad.size();
    }
}

TEST_F(MultipleSignaturesTest, LinkedSha1AndSha256SignerInfosVerifyThroughTheSignatureSet) {
    const std::string content = "Content-Type: text/plain\r\n\r\nlinked";
    const LinkedSignature linked(content, {nidSHA1, nidSHA256});
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(VerifyMultiSignatures(linked.SignerInfos(), linked.Signer(i), allowed,
                                          linked.Certificates()));
    PKCS7SignatureSet set;
    set.Add(DuplicatePKCS7(linked.signature.Get()));
    HashSet hashes;
    StartReceiveAndEnd(hashes(allowed), ConstData(content));
    set.VerifySigners(hashes);
    EXPECT_EQ(set.VerifiedSignerCount(), 2u);
}

TEST_F(MultipleSignaturesTest, AChangedOrRemovedCompanionFailsTheCheck) {
    LinkedSignature linked("content", {nidSHA1, nidSHA256});
    // The SHA-256 companion's signed attributes changed after signing: a signing time of now
    // replaces the one signed.
    PKCS7_SIGNER_INFO* companion = linked.Signer(1);
    OPENSSL_STACK* changed = companion->auth_attr;
    AutoX509AttributeStack replaced = CreateX509AttributeStack();
    for (int i = 0; i < Crypto().sk_num(changed); ++i) {
        auto* attribute = static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(changed, i));
        constexpr int signingTimeNID = 52;
        if (Crypto().OBJ_obj2nid(Crypto().X509_ATTRIBUTE_get0_object(attribute)) == signingTimeNID)
            AddAttribute(replaced, SigningTimeAttribute(NewASN1UTCTime(-3600)));
        else
            AddAttribute(replaced, DuplicateX509Attribute(attribute));
    }
    DisposeX509AttributeStack(companion->auth_attr);
    companion->auth_attr = replaced.Release();
    EXPECT_THROW(VerifyMultiSignatures(linked.SignerInfos(), linked.Signer(0), allowed,
                                       linked.Certificates()),
                 VerifyMultiSignaturesFailed);

    LinkedSignature removed("content", {nidSHA1, nidSHA256});
    AutoPKCS7SignerInfo gone(static_cast<PKCS7_SIGNER_INFO*>(
        Crypto().sk_delete_ptr(removed.SignerInfos(), removed.Signer(1))));
    EXPECT_THROW(VerifyMultiSignatures(removed.SignerInfos(), removed.Signer(0), allowed,
                                       removed.Certificates()),
                 VerifyMultiSignaturesFailed);
    // Without the certificates no companion is found either.
    LinkedSignature whole("content", {nidSHA1, nidSHA256});
    EXPECT_THROW(VerifyMultiSignatures(whole.SignerInfos(), whole.Signer(0), allowed, nullptr),
                 VerifyMultiSignaturesFailed);
}

TEST_F(MultipleSignaturesTest, ALinkWhoseBodyDigestIsNotCheckedIsIgnored) {
    // The SHA-1 signer info links to a SHA-512 companion, which is removed: SHA-512 is not among
    // the digests whose links are checked, so nothing is looked for.
    LinkedSignature linked("content", {nidSHA1, sha512NID});
    AutoPKCS7SignerInfo gone(static_cast<PKCS7_SIGNER_INFO*>(
        Crypto().sk_delete_ptr(linked.SignerInfos(), linked.Signer(1))));
    EXPECT_TRUE(VerifyMultiSignatures(linked.SignerInfos(), linked.Signer(0), allowed,
                                      linked.Certificates()));
    EXPECT_THROW(VerifyMultiSignatures(linked.SignerInfos(), linked.Signer(0),
                                       HashAlgorithmSet(sha512NID), linked.Certificates()),
                 VerifyMultiSignaturesFailed);
}

TEST_F(MultipleSignaturesTest, AnAttributeThatDoesNotDecodeFailsTheCheck) {
    const HashAlgorithmSet none;
    AutoPKCS7SignerInfo plain(Crypto().PKCS7_SIGNER_INFO_new());
    EXPECT_TRUE(VerifyMultiSignatures(nullptr, plain.Get(), allowed, nullptr));
    EXPECT_TRUE(VerifyMultiSignatures(nullptr, nullptr, allowed, nullptr));
    AutoX509AttributeStack attributes = CreateX509AttributeStack();
    AddAttribute(attributes,
                 NewX509Attribute(MultipleSignaturesNID(), Octets(std::string("\x30\x00", 2))));
    plain.Get()->auth_attr = attributes.Release();
    EXPECT_THROW(VerifyMultiSignatures(nullptr, plain.Get(), allowed, nullptr),
                 DeserializePKCS7MultipleSignaturesAttributeFailed);
    EXPECT_THROW(VerifyMultiSignatures(nullptr, plain.Get(), none, nullptr),
                 DeserializePKCS7MultipleSignaturesAttributeFailed);
}

} // namespace
