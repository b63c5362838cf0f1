// PKCS#7 signing with the test CA's keys: the exact head and tail of a signed message, messages
// the command-line verifier accepts and, altered, refuses, one boundary per signer object, the
// certificates carried, the signed-attribute stacks and their encoding, and signer infos written
// and read back.
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/crls/RevocationLists.h"
#include "agent/crypto/envelopes/signing/OpenSSLUtility.h"
#include "agent/crypto/envelopes/signing/PKCS7Signer.h"
#include "agent/crypto/envelopes/signing/SignerInfos.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/streams/tests/Recorders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using StoreTesting::CAcertificate;
using StoreTesting::CAKey;

UStringRef<UTF8> U(const char* text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

class SigningTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    // The message that `signer` writes for `document`, handed over in pieces of 1000 bytes.
    std::string Sign(PKCS7Signer& signer, const std::string& document,
                     const char* digest = "sha256", stack_st_X509* extra = nullptr) {
        std::string message;
        StringReceiver output(message);
        DataReceiver& signing = signer(output, owner.Get(), ownerKey.Get(), U(digest), extra);
        signing.Start();
        for (std::size_t at = 0; at < document.size(); at += 1000)
            signing.Receive(ConstData(std::string_view(document).substr(at, 1000)));
        signing.ReceiveEnd();
        return message;
    }

    // The command-line verifier's exit status for the message, trusting the test root and its
    // registrar.
    int Verify(const std::string& message) {
        const std::string path = folder.WriteFile("message", message);
        const std::string trusted =
            folder.WriteFile("trusted.pem", Testing::ReadTestCAFile("root.pem") +
                                                Testing::ReadTestCAFile("registrar.pem"));
        const std::string command = std::string(ZEL_OPENSSL) + " smime -verify -binary -in '" +
                                    path + "' -CAfile '" + trusted + "' -out /dev/null 2>/dev/null";
        return std::system(command.c_str());
    }

    // The SignedData of a message's signature part.
    static AutoPKCS7 SignatureOf(const std::string& message) {
        const std::size_t start = message.find("\r\n\r\n", message.find("smime.p7s\"\r\n\r\n")) + 4;
        const std::size_t end = message.find("\r\n\r\n", start);
        std::string base64 = message.substr(start, end - start);
        AutoBIODeque chain(NewBIO(Crypto().BIO_f_base64()));
        AutoBIO text = NewBIO(ConstData(base64.data(), base64.size()));
        chain.PushBack(std::move(text));
        return ReadPKCS7(chain.Front());
    }

    Testing::TemporaryFolder folder;
    AutoX509 owner = CAcertificate("owner");
    AutoEVP_PKEY ownerKey = CAKey("owner");
};

TEST_F(SigningTest, AnEmptyDocumentGivesTheExactHeadAndTail) {
    PKCS7Signer signer;
    const std::string message = Sign(signer, "");
    const std::string& boundary = signer.Boundary();
    ASSERT_EQ(boundary.size(), 32u);
    const std::string head =
        "MIME-Version: 1.0\r\nContent-Type: multipart/signed; "
        "protocol=\"application/x-pkcs7-signature\"; micalg=sha256; boundary=\"" +
        boundary + "\"\r\n\r\nThis is an S/MIME signed message\r\n\r\n--" + boundary +
        "\r\n\r\n--" + boundary +
        "\r\nContent-Type: application/x-pkcs7-signature; name=\"smime.p7s\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"smime.p7s\"\r\n\r\n";
    ASSERT_EQ(message.substr(0, head.size()), head);
    const std::string tail = "\n\r\n\r\n--" + boundary + "--\r\n";
    ASSERT_TRUE(message.ends_with(tail)) << message;
    // The Base64 runs in lines of 64 characters, each ended by a single LF.
    const std::string base64 =
        message.substr(head.size(), message.size() - head.size() - tail.size() + 1);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < base64.size(); ++lines) {
        const std::size_t end = base64.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at, 64u);
        if (end + 1 < base64.size()) {
            EXPECT_EQ(end - at, 64u);
        }
        EXPECT_EQ(base64.substr(at, end - at).find('\r'), std::string::npos);
        at = end + 1;
    }
    EXPECT_GT(lines, 10u);
    EXPECT_EQ(Verify(message), 0);
}

TEST_F(SigningTest, TheVerifierAcceptsWhatWasSignedAndRefusesOneAlteredByte) {
    // A report-like entity of 1 MiB: header lines, then lines of text, every break CR LF.
    std::string large = "Content-Type: text/plain; charset=UTF-8\r\n\r\n";
    for (std::size_t line = 0; large.size() < (1u << 20); ++line)
        large += "line " + std::to_string(line) + ": " + std::string(line % 97, 'a' + line % 26) +
                 "\r\n";
    large.resize(1u << 20);
    large.back() = '.';
    PKCS7Signer signer;
    const std::string boundary = signer.Boundary();
    for (const std::string& document :
         {std::string(), std::string("Content-Type: text/plain\r\n\r\nA\r\nB"), large}) {
        const std::string message = Sign(signer, document);
        EXPECT_EQ(signer.Boundary(), boundary);
        EXPECT_EQ(Verify(message), 0) << document.size();
        if (document.empty()) continue;
        std::string altered = message;
        const std::size_t at =
            message.find("\r\n\r\n--" + boundary) + 4 + boundary.size() + 4 + document.size() / 2;
        altered[at] = static_cast<char>(altered[at] ^ 0x20);
        EXPECT_NE(Verify(altered), 0) << document.size();
    }
}

TEST_F(SigningTest, TheMicalgIsTheDigestNameAsBound) {
    PKCS7Signer signer;
    const std::string sha1 = Sign(signer, "x", "sha1");
    EXPECT_NE(sha1.find("; micalg=sha1; boundary="), std::string::npos);
    EXPECT_EQ(Verify(sha1), 0);
    const std::string named = Sign(signer, "x", "SHA-512");
    EXPECT_NE(named.find("; micalg=SHA-512; boundary="), std::string::npos);
    EXPECT_EQ(Verify(named), 0);

    std::string message;
    StringReceiver output(message);
    RecordingDataReceiver recorder;
    DataReceiver& signing = signer(recorder, owner.Get(), ownerKey.Get(), U("md4"), nullptr);
    EXPECT_THROW(signing.Start(), NewDigestBIOFailed);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(SigningTest, OneSignerObjectKeepsItsBoundaryAndSignsEachMessageAnew) {
    PKCS7Signer signer, other;
    const std::string first = Sign(signer, "first");
    const std::string second = Sign(signer, "second");
    EXPECT_NE(first.find(signer.Boundary()), std::string::npos);
    EXPECT_NE(second.find(signer.Boundary()), std::string::npos);
    EXPECT_NE(signer.Boundary(), other.Boundary());
    EXPECT_NE(first.substr(first.find("smime.p7s\"\r\n\r\n")),
              second.substr(second.find("smime.p7s\"\r\n\r\n")));
}

TEST_F(SigningTest, TheSignatureCarriesTheSignerFirstThenTheExtraCertificatesInOrder) {
    PKCS7Signer signer;
    const AutoPKCS7 alone = SignatureOf(Sign(signer, "x"));
    ASSERT_EQ(X509StackCount(GetSigned(alone.Get())->cert), 1);
    EXPECT_EQ(Crypto().X509_cmp(X509StackAt(GetSigned(alone.Get())->cert, 0), owner.Get()), 0);
    AutoX509Stack extra = CreateX509Stack();
    const AutoX509 registrar = CAcertificate("registrar"), root = CAcertificate("root");
    PushX509(extra, registrar.Get());
    PushX509(extra, root.Get());
    const AutoPKCS7 carried = SignatureOf(Sign(signer, "x", "sha256", extra.Get()));
    stack_st_X509* certificates = GetSigned(carried.Get())->cert;
    ASSERT_EQ(X509StackCount(certificates), 3);
    EXPECT_EQ(Crypto().X509_cmp(X509StackAt(certificates, 0), owner.Get()), 0);
    EXPECT_EQ(Crypto().X509_cmp(X509StackAt(certificates, 1), registrar.Get()), 0);
    EXPECT_EQ(Crypto().X509_cmp(X509StackAt(certificates, 2), root.Get()), 0);
    EXPECT_EQ(X509_CRLStackCount(GetSigned(carried.Get())->crl), 0);
}

TEST_F(SigningTest, TheSignedDataWriterStartsAndEndsItsOutputOnceAroundTheMessage) {
    RecordingDataReceiver recorder;
    SignedDataWriter writer;
    DataReceiver& signing = writer(recorder, owner.Get(), ownerKey.Get(), U("sha256"), nullptr);
    signing.Start();
    signing.Receive(ConstData("report"));
    signing.ReceiveEnd();
    ASSERT_GE(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events.front(), "Start");
    EXPECT_EQ(recorder.events.back(), "End");
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "Start"), 1);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "End"), 1);
    EXPECT_EQ(Verify(recorder.Joined()), 0);
}

// The NIDs of a stack's attribute types, in order.
std::vector<int> Types(OPENSSL_STACK* stack) {
    std::vector<int> types;
    for (int i = 0; i < Crypto().sk_num(stack); ++i)
        types.push_back(Crypto().OBJ_obj2nid(Crypto().X509_ATTRIBUTE_get0_object(
            static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(stack, i)))));
    return types;
}

TEST_F(SigningTest, AttributeStacksHoldTheirAttributesInOrderAndEncodeAsASet) {
    constexpr int contentType = 50, signingTime = 52, messageDigest = 51;
    const OpenSSLHashValue digest(ConstData(std::string(32, 'd')), nidSHA256);
    AutoX509AttributeStack signature = MakeSignatureAttributeStack(digest, pkcs7DataNID);
    EXPECT_EQ(Types(signature.Get()), (std::vector<int>{contentType, signingTime, messageDigest}));
    AutoX509AttributeStack counter = MakeCountersignatureAttributeStack(digest);
    EXPECT_EQ(Types(counter.Get()), (std::vector<int>{signingTime, messageDigest}));
    AutoX509AttributeStack copy = DuplicateX509AttributeStack(signature.Get());
    EXPECT_EQ(Types(copy.Get()), Types(signature.Get()));

    AutoX509AttributeStack empty = CreateX509AttributeStack();
    ASSERT_EQ(X509AttributeStackWrittenSizeBound(empty.Get()), 2u);
    std::uint8_t bytes[8] = {};
    Buffer out(Data(bytes, sizeof bytes));
    WriteX509AttributeStack(out, empty.Get());
    EXPECT_EQ(out.Cursor() - bytes, 2);
    EXPECT_EQ(bytes[0], 0x31);
    EXPECT_EQ(bytes[1], 0x00);
    Buffer small(Data(bytes, 1));
    EXPECT_THROW(WriteX509AttributeStack(small, signature.Get()), DataOverflow);
    const unsigned long bound = X509AttributeStackWrittenSizeBound(signature.Get());
    std::vector<std::uint8_t> encoding(bound);
    Buffer whole(Data(encoding.data(), encoding.data() + bound));
    WriteX509AttributeStack(whole, signature.Get());
    EXPECT_EQ(encoding[0], 0x31);
    EXPECT_TRUE(whole.IsFull());
}

TEST_F(SigningTest, SignerInfosAreSignedWrittenAndReadBack) {
    const OpenSSLHashValue digest(ConstData(std::string(32, 'd')), nidSHA256);
    AutoPKCS7SignerInfo info =
        SignAttributeStack(MakeSignatureAttributeStack(digest, pkcs7DataNID), owner.Get(),
                           ownerKey.Get(), Crypto().EVP_sha256());
    EXPECT_TRUE(Matches(info.Get(), owner.Get()));
    EXPECT_EQ(Types(info.Get()->auth_attr).size(), 3u);
    EXPECT_GT(AsConstData(info.Get()->enc_digest).Size(), 200u);
    const unsigned long bound = PKCS7SignerInfoWrittenSizeBound(info.Get());
    std::vector<std::uint8_t> bytes(bound + 3, 0xEE);
    Buffer out(Data(bytes.data(), bytes.data() + bytes.size()));
    WritePKCS7SignerInfo(out, info.Get());
    EXPECT_EQ(static_cast<unsigned long>(out.Cursor() - bytes.data()), bound);
    ConstBuffer in(ConstData(bytes.data(), bytes.data() + bytes.size()));
    AutoPKCS7SignerInfo read = ReadPKCS7SignerInfo(in);
    EXPECT_EQ(in.Size(), 3u);
    EXPECT_TRUE(Matches(read.Get(), owner.Get()));
    ConstBuffer garbage(ConstData("not DER"));
    EXPECT_THROW(ReadPKCS7SignerInfo(garbage), ReadPKCS7SignerInfoFailed);
    // A key that is not the certificate's gives no signer info.
    EXPECT_THROW(SignAttributeStack(MakeSignatureAttributeStack(digest, pkcs7DataNID), owner.Get(),
                                    CAKey("registrar").Get(), Crypto().EVP_sha256()),
                 CertificateDoesNotMatchPrivateKey);
}

TEST_F(SigningTest, AnAddedSignerInfoNamesItsIntendedSiteWhenGivenOne) {
    AutoPKCS7 signed_ = CreatePKCS7();
    SetType(signed_.Get(), pkcs7SignedNID);
    ContentNew(signed_.Get(), pkcs7DataNID);
    const OpenSSLHashValue digest(ConstData(std::string(20, 'd')), nidSHA1);
    OpenSSLUtility::AddSignerInfo(signed_.Get(), owner.Get(), ownerKey.Get(), digest,
                                  Crypto().EVP_sha1(), U("CustomSite_a"));
    OpenSSLUtility::AddSignerInfo(signed_.Get(), owner.Get(), ownerKey.Get(), digest,
                                  Crypto().EVP_sha1(), UStringRef<UTF8>());
    OPENSSL_STACK* signers = GetSigned(signed_.Get())->signer_info;
    ASSERT_EQ(Crypto().sk_num(signers), 2);
    EXPECT_EQ(
        Types(static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(signers, 0))->auth_attr).size(),
        4u);
    EXPECT_EQ(
        Types(static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(signers, 1))->auth_attr).size(),
        3u);
}

} // namespace
