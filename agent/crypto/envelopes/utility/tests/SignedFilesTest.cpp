// Signed files: a text file signed with its line breaks made CR LF, which the command-line
// verifier accepts and refuses once a byte changes; a binary file copied into the message byte for
// byte (NUL bytes included); a missing input.
#include "agent/crypto/envelopes/utility/SignedFiles.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace OpenSSLUtility;
using StoreTesting::CAcertificate;
using StoreTesting::CAKey;

FileLocation At(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SignedFilesTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    // The exit status of the command-line verifier; the signed content goes to `content`.
    int Verify(const std::string& path, const std::string& options = "") {
        const std::string trusted =
            folder.WriteFile("trusted.pem", Testing::ReadTestCAFile("root.pem") +
                                                Testing::ReadTestCAFile("registrar.pem"));
        const std::string command = std::string(ZEL_OPENSSL) + " smime -verify " + options +
                                    " -in '" + path + "' -CAfile '" + trusted + "' -out '" +
                                    folder.Child("content") + "' 2>/dev/null";
        return std::system(command.c_str());
    }

    Testing::TemporaryFolder folder;
    AutoX509 owner = CAcertificate("owner");
    AutoEVP_PKEY key = CAKey("owner");
    SignerList signers{{owner.Get(), HashAlgorithmSet{nidSHA1, nidSHA256}}};
};

TEST_F(SignedFilesTest, ATextFileIsSignedWithCrLfLineEndsAndVerifies) {
    const std::string in = folder.WriteFile("in.txt", "one\ntwo\r\nthree\rfour");
    const std::string out = folder.Child("signed.p7m");
    SignTextFile(At(in), At(out), signers, key.Get(), nullptr, nullptr, false);

    const std::string message = Read(out);
    EXPECT_NE(message.find("multipart/signed"), std::string::npos);
    EXPECT_NE(message.find("\none\r\ntwo\r\nthree\r\nfour\n------"), std::string::npos) << message;
    EXPECT_EQ(Verify(out), 0);
    EXPECT_EQ(Read(folder.Child("content")), "one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(Read(in), "one\ntwo\r\nthree\rfour") << "the input stays as it was";

    std::string altered = message;
    altered[altered.find("three")] = 'T';
    EXPECT_NE(Verify(folder.WriteFile("altered.p7m", altered)), 0);
}

TEST_F(SignedFilesTest, ABinaryFileIsCopiedIntoTheMessageByteForByte) {
    const std::string bytes("a\r\nb\xff\r\n", 7);
    const std::string out = folder.Child("signed.p7m");
    SignBinaryFile(At(folder.WriteFile("in.bin", bytes)), At(out), signers, key.Get(), nullptr,
                   nullptr, false);
    EXPECT_EQ(Verify(out), 0);
    EXPECT_EQ(Read(folder.Child("content")), bytes);

    // A NUL byte does not end the line it stands in.
    const std::string withNul("x\r\ny\0z\r\nlast\r\n", 15);
    SignBinaryFile(At(folder.WriteFile("nul.bin", withNul)), At(out), signers, key.Get(), nullptr,
                   nullptr, false);
    EXPECT_NE(Read(out).find("\n" + withNul + "\n------"), std::string::npos);
}

TEST_F(SignedFilesTest, AMissingInputWritesNoMessage) {
    const std::string out = folder.Child("signed.p7m");
    EXPECT_ANY_THROW(SignTextFile(At(folder.Child("absent")), At(out), signers, key.Get(), nullptr,
                                  nullptr, false));
    EXPECT_FALSE(std::ifstream(out).good());
}

} // namespace
