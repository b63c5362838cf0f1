// Reading multipart/signed documents made by the crypto library's command-line signer with the
// test CA's keys: the signed content, its canonical digest, the signatures collected, and the
// malformed documents and signature parts that add nothing.
#include "agent/crypto/envelopes/signed/SignedMessage.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/signing/PKCS7Signer.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/streams/tests/Recorders.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

const std::string entity = "Content-Type: text/plain\r\n\r\nA\r\nB";

// Runs the command-line signer over `content` (detached, S/MIME output, or DER with `der`).
std::string SignWithCLI(const std::string& content, const std::string& role, bool der = false,
                        bool attached = false) {
    static Testing::TemporaryFolder folder;
    static std::map<std::string, std::string> made;
    const std::string key = content + "|" + role + (der ? "|der" : "") + (attached ? "|a" : "");
    if (auto found = made.find(key); found != made.end()) return found->second;
    const std::string name = std::to_string(made.size());
    const std::string input = folder.WriteFile(name + ".in", content);
    const std::string output = folder.Child(name + ".out");
    const std::string command = std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" + input +
                                "' -signer '" + Testing::TestCAFile(role, ".pem") + "' -inkey '" +
                                Testing::TestCAFile(role, ".key") + "'" +
                                (der ? " -binary -outform DER" : "") +
                                (attached ? " -nodetach" : "") + " -out '" + output + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output, std::ios::binary);
    return made[key] = std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The signature part of an S/MIME document, with its delimiter line.
std::string SignaturePart(const std::string& document) {
    const std::size_t start = document.find("\n------", document.find("\n------") + 1);
    const std::size_t end = document.rfind("\n------");
    return document.substr(start, end - start);
}

class SignedMessageTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    // Reads the document in pieces of `pieceSize` (0: whole); the content's lines land in
    // `content` ("|" for a line break).
    void Read(const std::string& document, std::size_t pieceSize = 0) {
        content.clear();
        Collector collector(content);
        MessageMaker message(reader(collector, signatures));
        LineMaker lines(message);
        lines.Start();
        const std::size_t step =
            pieceSize == 0 ? std::max<std::size_t>(document.size(), 1) : pieceSize;
        for (std::size_t at = 0; at < document.size(); at += step)
            lines.Receive(ConstData(std::string_view(document).substr(at, step)));
        lines.ReceiveEnd();
    }

    class Collector : public LineReceiver {
    public:
        explicit Collector(std::string& text) : text_(text) {}
        void Start(std::uint64_t) override {}
        void Receive(ConstData text) override { text_ += MakeString(text); }
        void ReceiveLineBreak(Range<std::uint64_t>) override { text_ += "|"; }
        void ReceiveEnd(std::uint64_t) override { text_ += "<end>"; }
        using LineReceiver::Receive;

    private:
        std::string& text_;
    };

    SignedMessageMaker reader;
    SignatureSet signatures;
    std::string content;
};

TEST_F(SignedMessageTest, TheContentPassesAndItsSignerVerifiesWhateverTheLineBreaks) {
    const std::string document = SignWithCLI(entity, "owner");
    const std::string lf = Replaced(document, "\r\n", "\n");
    for (const std::string& variant : {document, lf, Replaced(lf, "\n", "\r\n")}) {
        for (std::size_t piece : {0, 1, 7}) {
            Read(variant, piece);
            EXPECT_EQ(content, "Content-Type: text/plain||A|B<end>");
            EXPECT_EQ(signatures.VerifiedSignerCount(), 1u);
        }
    }
}

TEST_F(SignedMessageTest, AMessageOfTheSignerReadsBackWithItsSignerVerified) {
    const AutoX509 owner = StoreTesting::CAcertificate("owner");
    const AutoEVP_PKEY key = StoreTesting::CAKey("owner");
    for (const char* digest : {"sha256", "sha1"}) {
        std::string message;
        StringReceiver output(message);
        PKCS7Signer signer;
        StartReceiveAndEnd(
            signer(output, owner.Get(), key.Get(), EncodingCast<UStringRef<UTF8>>(digest), nullptr),
            ConstData(entity));
        for (std::size_t piece : {0, 3}) {
            Read(message, piece);
            EXPECT_EQ(content, "Content-Type: text/plain||A|B<end>");
            EXPECT_EQ(signatures.VerifiedSignerCount(), 1u) << digest;
        }
    }
}

TEST_F(SignedMessageTest, AlteredContentFailsTheVerification) {
    const std::string document = SignWithCLI(entity, "owner");
    EXPECT_THROW(Read(Replaced(document, "\nB\n", "\nC\n")), DebuggableException);
}

TEST_F(SignedMessageTest, EverySignaturePartIsCollectedAndOtherPartsIgnored) {
    const std::string document = SignWithCLI(entity, "owner");
    const std::string part = SignaturePart(document);
    const std::string closing = document.substr(document.rfind("\n------"));
    const std::string boundary = closing.substr(1, closing.find("--\n", 3) - 1);
    std::string twice = document.substr(0, document.rfind("\n------")) + part + "\n" + boundary +
                        "\nContent-Type: text/plain\n\nnot a signature" + closing;
    Read(twice);
    EXPECT_EQ(signatures.VerifiedSignerCount(), 2u);
    // The encoding name is compared exactly: an upper-case one leaves the Base64 undecoded.
    Read(Replaced(document, "Content-Transfer-Encoding: base64",
                  "Content-Transfer-Encoding: BASE64"));
    EXPECT_EQ(signatures.VerifiedSignerCount(), 0u);
    EXPECT_THROW(signatures.ThrowAuthorizationError(), NoVerifiedSignature);
    // A second document starts from an empty set.
    Read(document);
    EXPECT_EQ(signatures.VerifiedSignerCount(), 1u);
}

TEST_F(SignedMessageTest, WithoutMicalgNoSignerVerifies) {
    const std::string document = SignWithCLI(entity, "owner");
    Read(Replaced(document, " micalg=\"sha-256\";", ""));
    EXPECT_EQ(content, "Content-Type: text/plain||A|B<end>");
    EXPECT_EQ(signatures.VerifiedSignerCount(), 0u);
}

TEST_F(SignedMessageTest, ADocumentOfAnotherTypeIsNotASignedMessage) {
    const std::string document = SignWithCLI(entity, "owner");
    for (const std::string& bad : {Replaced(document, "multipart/signed", "multipart/mixed"),
                                   std::string("just text\n"), std::string()}) {
        try {
            Read(bad);
            ADD_FAILURE() << "no error";
        } catch (const NotASignedMessage& failure) {
            EXPECT_STREQ(failure.what(), "NotASignedMessage");
        }
    }
    EXPECT_THROW(Read(Replaced(document, "multipart/signed;", "multipart/signed,")),
                 InvalidMIMEData);
}

TEST_F(SignedMessageTest, SignatureBytesThatAreNoDetachedSignatureAddNothing) {
    const std::string detached = SignWithCLI("x", "owner", true);
    const std::string attached = SignWithCLI("x", "owner", true, true);
    struct Case {
        std::string bytes;
        unsigned long kept;
    };
    AutoPKCS7 data = CreatePKCS7();
    SetType(data.Get(), pkcs7DataNID);
    const std::string otherType = WritePKCS7(data.Get());
    // A valid signature with more bytes behind it than a signature part may hold.
    const std::string tooLong =
        detached + std::string(PKCS7SignatureMaker::maximumSignatureSize - detached.size() + 1, 0);
    PKCS7SignatureMaker maker;
    for (const Case& c :
         {Case{detached, 1}, Case{attached, 0}, Case{"not DER at all", 0},
          Case{detached.substr(0, detached.size() / 2), 0}, Case{"", 0}, Case{otherType, 0},
          Case{detached + "trailing bytes", 1}, Case{tooLong, 0}}) {
        PKCS7SignatureSet set;
        for (int round = 0; round < 2; ++round)
            StartReceiveAndEnd(maker(set), ConstData(c.bytes.data(), c.bytes.size()));
        // Only a set that kept the signature can verify its signer.
        HashSet hashes;
        StartReceiveAndEnd(hashes(HashAlgorithmSet(nidSHA256)), ConstData("x"));
        set.VerifySigners(hashes);
        EXPECT_EQ(set.VerifiedSignerCount(), c.kept * 2);
    }
}

} // namespace
