// Reading signed action files: a file signed by an accepted signer is read, one whose signer
// the policy refuses, an unsigned one and a damaged one raise; contextual certificates complete
// a signature that carries none.
#include "agent/actions/SignedActionFile.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class RefusedSigner : public DebuggableException {};

// Trusts the test CA's root; accepts every chain that verifies, or none.
class TestPolicy final : public PKCS7SignaturePolicy {
public:
    explicit TestPolicy(bool accept) : accept_(accept) {
        AddTrustedCertificate(ReadX509File(CA("root")).Get());
    }
    static FileLocation CA(const std::string& role) {
        return FileLocation(StdToUTF8Ref(Testing::TestCAFile(role, ".pem")));
    }

protected:
    void CheckAuthorization(const PKCS7SignaturePolicyParameter&) const override {
        if (!accept_) throw RefusedSigner();
    }

private:
    bool accept_;
};

class SignedActionFile : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    // The content signed by the owner, with the registrar in the signature unless `bare`.
    std::string Signed(const std::string& content, bool bare = false) {
        const std::string input = folder.WriteFile("in", content);
        const std::string output = folder.Child("action.zqv");
        const std::string command =
            std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" + input + "' -signer '" +
            Testing::TestCAFile("owner", ".pem") + "' -inkey '" +
            Testing::TestCAFile("owner", ".key") + "'" +
            (bare ? " -nocerts" : " -certfile '" + Testing::TestCAFile("registrar", ".pem") + "'") +
            " -out '" + output + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return output;
    }
    static FileLocation At(const std::string& path) { return FileLocation(StdToUTF8Ref(path)); }

    Testing::TemporaryFolder folder;
    SignatureSet signatures;
};

TEST_F(SignedActionFile, AnAcceptedSignerLetsTheFileThrough) {
    const std::string file = Signed("Content-Type: text/plain\r\n\r\naction script\r\n");
    ReadActionFile(At(file), TestPolicy(true), signatures, nullptr);
    EXPECT_EQ(signatures.AuthorizedSignerCount(), 1u);
    EXPECT_THROW(ReadActionFile(At(file), TestPolicy(false), signatures, nullptr),
                 NoAuthorizedSignature);
}

TEST_F(SignedActionFile, ContextualCertificatesCompleteTheChain) {
    const std::string file = Signed("Content-Type: text/plain\r\n\r\nx\r\n", true);
    EXPECT_THROW(ReadActionFile(At(file), TestPolicy(true), signatures, nullptr),
                 NoAuthorizedSignature);
    AutoX509Stack context = CreateX509Stack();
    PushX509(context, ReadX509File(TestPolicy::CA("owner")).Get());
    PushX509(context, ReadX509File(TestPolicy::CA("registrar")).Get());
    SignatureSet fresh;
    ReadActionFile(At(file), TestPolicy(true), fresh, context.Get());
    EXPECT_EQ(fresh.AuthorizedSignerCount(), 1u);
}

TEST_F(SignedActionFile, UnsignedDamagedAndMissingFilesRaise) {
    const std::string plain = folder.WriteFile("plain", "Content-Type: text/plain\r\n\r\nx\r\n");
    EXPECT_THROW(ReadActionFile(At(plain), TestPolicy(true), signatures, nullptr),
                 NotASignedMessage);
    std::string document = Signed("Content-Type: text/plain\r\n\r\nsigned text\r\n");
    std::string bytes = Testing::ReadWholeFile(document);
    bytes.replace(bytes.find("signed text"), 6, "SIGNED");
    const std::string altered = folder.WriteFile("altered", bytes);
    EXPECT_ANY_THROW(ReadActionFile(At(altered), TestPolicy(true), signatures, nullptr));
    EXPECT_ANY_THROW(
        ReadActionFile(At(folder.Child("missing")), TestPolicy(true), signatures, nullptr));
}

} // namespace
