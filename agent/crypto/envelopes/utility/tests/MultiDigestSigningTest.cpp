// Signing with several digests and signers: the micalg text and the configured sets, the signer
// infos and their multiple-signatures links (accepted by the signature set, refused once a
// companion changes), a signer without a public key, and whole texts signed as multipart/signed
// messages with CR LF line ends that the command-line verifier accepts.
#include "agent/crypto/envelopes/utility/MultiDigestSigning.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace OpenSSLUtility;
using StoreTesting::CAcertificate;
using StoreTesting::CAKey;

int AlgorithmNID(const X509_ALGOR* algorithm) {
    const ASN1_OBJECT* object = nullptr;
    Crypto().X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    return Crypto().OBJ_obj2nid(object);
}

class MultiDigestSigningTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    static void Digest(HashSet& hashes, const HashAlgorithmSet& algorithms,
                       const std::string& content) {
        StartReceiveAndEnd(hashes(algorithms), ConstData(content));
    }

    static OPENSSL_STACK* SignerInfos(PKCS7* p7) { return GetSigned(p7)->signer_info; }
    static PKCS7_SIGNER_INFO* SignerAt(PKCS7* p7, int index) {
        return static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(SignerInfos(p7), index));
    }
    // The body digests named by the signer info's multiple-signatures attributes.
    static std::vector<long> Links(PKCS7_SIGNER_INFO* info) {
        std::vector<long> digests;
        for (int i = 0; i < Crypto().sk_num(info->auth_attr); ++i) {
            auto* attribute = static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(info->auth_attr, i));
            if (!IsMultipleSignaturesAttribute(attribute)) continue;
            ASN1_TYPE* value = Crypto().X509_ATTRIBUTE_get0_type(attribute, 0);
            std::vector<unsigned char> bytes(512);
            const int length =
                Crypto().ASN1_TYPE_get_octetstring(value, bytes.data(), int(bytes.size()));
            const AutoASN1OctetString octets =
                NewASN1OctetString(ConstData(bytes.data(), static_cast<std::size_t>(length)));
            const AutoPKCS7MultipleSignaturesAttribute link =
                DeserializePKCS7MultipleSignaturesAttribute(octets.Get());
            digests.push_back(AlgorithmNID(link.Get()->body_digest_alg));
        }
        return digests;
    }
    static long DigestOf(PKCS7_SIGNER_INFO* info) { return AlgorithmNID(info->digest_alg); }

    int Verify(const std::string& path) {
        const std::string trusted =
            folder.WriteFile("trusted.pem", Testing::ReadTestCAFile("root.pem") +
                                                Testing::ReadTestCAFile("registrar.pem"));
        const std::string command = std::string(ZEL_OPENSSL) + " smime -verify -in '" + path +
                                    "' -CAfile '" + trusted + "' -out /dev/null 2>/dev/null";
        return std::system(command.c_str());
    }

    // The SignedData of a message's signature part.
    static AutoPKCS7 SignatureOf(const std::string& message) {
        const std::size_t start = message.find("\r\n\r\n", message.find("smime.p7s\"\r\n")) + 4;
        const std::size_t end = message.find("\r\n--", start);
        const std::string base64 = message.substr(start, end - start);
        AutoBIODeque chain(NewBIO(Crypto().BIO_f_base64()));
        chain.PushBack(NewBIO(ConstData(base64.data(), base64.size())));
        return ReadPKCS7(chain.Front());
    }

    Testing::TemporaryFolder folder;
    AutoX509 owner = CAcertificate("owner");
    AutoEVP_PKEY key = CAKey("owner");
    const HashAlgorithmSet both{nidSHA1, nidSHA256};
};

TEST_F(MultiDigestSigningTest, TheMicalgTextNamesSha1Sha256AndSha384Only) {
    const struct {
        HashAlgorithmSet set;
        std::string text;
    } cases[] = {{HashAlgorithmSet(nidSHA256), "SHA256"},
                 {HashAlgorithmSet(nidSHA1, nidSHA384), "SHA1,SHA384"},
                 {HashAlgorithmSet(nidSHA384, nidSHA256, nidSHA1), "SHA1,SHA256,SHA384"},
                 {HashAlgorithmSet(nidSHA512), ""},
                 {HashAlgorithmSet(), ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetHashAlgorithmString(c.set), c.text);
}

TEST_F(MultiDigestSigningTest, ANameGivesItsSetAndAllGivesSha1AndSha256) {
    EXPECT_EQ(GetHashAlgorithmSet(U8("all")), both);
    EXPECT_EQ(GetHashAlgorithmSet(U8("sha256")), HashAlgorithmSet(nidSHA256));
    EXPECT_EQ(GetHashAlgorithmSet(U8("All")), HashAlgorithmSet());
    EXPECT_EQ(GetHashAlgorithmSet(U8("rot13")), HashAlgorithmSet());
    EXPECT_EQ(CollectHashAlgorithms({{owner.Get(), HashAlgorithmSet(nidSHA1)},
                                     {owner.Get(), HashAlgorithmSet(nidSHA384, nidSHA256)}}),
              HashAlgorithmSet(nidSHA1, nidSHA256, nidSHA384));
}

TEST_F(MultiDigestSigningTest, OneCertificateWithTwoDigestsMakesTwoLinkedSignerInfos) {
    const std::string content = "Content1.txt body";
    HashSet digests;
    Digest(digests, both, content);
    const AutoPKCS7 p7 = Sign(owner.Get(), key.Get(), digests, nullptr, U8(""), false);
    ASSERT_EQ(Crypto().sk_num(SignerInfos(p7.Get())), 2);
    for (int i = 0; i < 2; ++i) {
        PKCS7_SIGNER_INFO* info = SignerAt(p7.Get(), i);
        const long other = DigestOf(info) == nidSHA1 ? nidSHA256 : nidSHA1;
        EXPECT_EQ(Links(info), std::vector<long>{other});
        EXPECT_TRUE(
            VerifyMultiSignatures(SignerInfos(p7.Get()), info, both, GetSigned(p7.Get())->cert));
    }
    EXPECT_EQ(Crypto().sk_num(reinterpret_cast<OPENSSL_STACK*>(GetSigned(p7.Get())->cert)), 1);

    PKCS7SignatureSet set;
    set.Add(DuplicatePKCS7(p7.Get()));
    HashSet check;
    Digest(check, both, content);
    set.VerifySigners(check);
    EXPECT_EQ(set.VerifiedSignerCount(), 2u);

    // The SHA-256 companion's signed attributes changed after signing.
    PKCS7_SIGNER_INFO* sha1 =
        SignerAt(p7.Get(), DigestOf(SignerAt(p7.Get(), 0)) == nidSHA1 ? 0 : 1);
    PKCS7_SIGNER_INFO* companion = SignerAt(p7.Get(), sha1 == SignerAt(p7.Get(), 0) ? 1 : 0);
    AutoX509AttributeStack changed = CreateX509AttributeStack();
    for (int i = 0; i < Crypto().sk_num(companion->auth_attr); ++i) {
        auto* attribute = static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(companion->auth_attr, i));
        constexpr int signingTimeNID = 52;
        if (Crypto().OBJ_obj2nid(Crypto().X509_ATTRIBUTE_get0_object(attribute)) == signingTimeNID)
            AddAttribute(changed, SigningTimeAttribute(NewASN1UTCTime(-3600)));
        else
            AddAttribute(changed, DuplicateX509Attribute(attribute));
    }
    DisposeX509AttributeStack(companion->auth_attr);
    companion->auth_attr = changed.Release();
    EXPECT_THROW(
        VerifyMultiSignatures(SignerInfos(p7.Get()), sha1, both, GetSigned(p7.Get())->cert),
        VerifyMultiSignaturesFailed);
}

TEST_F(MultiDigestSigningTest, TwoSignersWithTwoDigestsMakeFourSignerInfosWithTwoLinksEach) {
    HashSet digests;
    Digest(digests, both, "content");
    const AutoPKCS7 p7 = Sign(SignerList{{owner.Get(), both}, {owner.Get(), both}}, key.Get(),
                              digests, nullptr, U8("site-a"), false);
    ASSERT_EQ(Crypto().sk_num(SignerInfos(p7.Get())), 4);
    for (int i = 0; i < 4; ++i) {
        PKCS7_SIGNER_INFO* info = SignerAt(p7.Get(), i);
        const long other = DigestOf(info) == nidSHA1 ? nidSHA256 : nidSHA1;
        EXPECT_EQ(Links(info), (std::vector<long>{other, other}));
    }
    // The certificate is carried once.
    EXPECT_EQ(Crypto().sk_num(reinterpret_cast<OPENSSL_STACK*>(GetSigned(p7.Get())->cert)), 1);
}

TEST_F(MultiDigestSigningTest, OnlyAlgorithmsOfTheContentDigestsMakeSignerInfos) {
    HashSet digests;
    Digest(digests, HashAlgorithmSet(nidSHA256), "content");
    const AutoPKCS7 p7 =
        Sign(SignerList{{owner.Get(), HashAlgorithmSet(nidSHA1)}, {owner.Get(), both}}, key.Get(),
             digests, nullptr, U8(""), true);
    ASSERT_EQ(Crypto().sk_num(SignerInfos(p7.Get())), 1);
    EXPECT_EQ(DigestOf(SignerAt(p7.Get(), 0)), nidSHA256);
    EXPECT_TRUE(Links(SignerAt(p7.Get(), 0)).empty());
    EXPECT_EQ(GetSigned(p7.Get())->cert, nullptr);
}

TEST_F(MultiDigestSigningTest, ASignerWithoutAPublicKeyIsRefused) {
    AutoX509 bare(Crypto().X509_new());
    HashSet digests;
    Digest(digests, both, "content");
    try {
        Sign(bare.Get(), key.Get(), digests, nullptr, U8(""), false);
        FAIL() << "signed without a public key";
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(), "Could not find public keys in signing certificate.");
    }
}

TEST_F(MultiDigestSigningTest, ASignedTextHasCrLfLineEndsAndVerifies) {
    const std::string message =
        MIMESignString(U8("a\nb"), owner.Get(), key.Get(), nullptr, U8(""), false, both);
    EXPECT_EQ(message.rfind("MIME-Version: 1.0\r\nContent-Type: multipart/signed; "
                            "protocol=\"application/x-pkcs7-signature\"; micalg=\"SHA1,SHA256\"; "
                            "boundary=\"----",
                            0),
              0u);
    const std::size_t boundaryAt = message.find("boundary=\"") + 10;
    const std::string boundary = message.substr(boundaryAt, 36);
    EXPECT_EQ(boundary.find_first_not_of("-0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(message.find("--" + boundary + "\r\na\r\nb\r\n--" + boundary + "\r\n"),
              std::string::npos);
    EXPECT_EQ(message.substr(message.size() - boundary.size() - 6), "--" + boundary + "--\r\n");

    const AutoPKCS7 p7 = SignatureOf(message);
    ASSERT_EQ(Crypto().sk_num(SignerInfos(p7.Get())), 2);
    PKCS7SignatureSet set;
    set.Add(DuplicatePKCS7(p7.Get()));
    HashSet check;
    Digest(check, both, "a\r\nb");
    set.VerifySigners(check);
    EXPECT_EQ(set.VerifiedSignerCount(), 2u);

    EXPECT_EQ(Verify(folder.WriteFile("signed.txt", message)), 0);
    std::string altered = message;
    altered[altered.find("a\r\nb")] = 'c';
    EXPECT_NE(Verify(folder.WriteFile("altered.txt", altered)), 0);
}

TEST_F(MultiDigestSigningTest, TwoMessagesHaveDifferentBoundaries) {
    const std::string first =
        MIMESignString(U8("x"), owner.Get(), key.Get(), nullptr, U8(""), true, both);
    const std::string second =
        MIMESignString(U8("x"), owner.Get(), key.Get(), nullptr, U8(""), true, both);
    EXPECT_NE(first.substr(0, 200), second.substr(0, 200));
}

} // namespace
