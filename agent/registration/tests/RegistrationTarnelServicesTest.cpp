// Registration's share of the agent's inspector context: the authentication flag, whether the
// agent holds key and certificate, and the certificate itself, as client authentication keeps
// them and as the client inspectors show them, under each locale.
#include "agent/registration/RegistrationTarnelServices.h"

#include "agent/registration/tests/ClientAuthenticationBase.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/eval/context/tests/TarnelServicesFixture.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/tests/RegistrationShareTarnelServices.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

AutoX509 TestCACertificate(const std::string& role) {
    return ReadX509File(FileLocation(StdToUTF8Ref(Testing::TestCAFile(role, ".pem"))));
}

// The SHA-1 digest of the certificate's DER bytes, in lower-case hexadecimal.
std::string FingerprintOf(X509* certificate) {
    const int length = Crypto().i2d_X509(certificate, nullptr);
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* at = der.data();
    Crypto().i2d_X509(certificate, &at);
    return OpenSSLCryptoInspectorContext().HashConstData(
        ConstData(der.data(), static_cast<std::uint32_t>(der.size())), HashAlgorithm::sha1);
}

// Client authentication holding what the test gives it: a key, a certificate, both or neither.
class HeldCredentials : public ClientAuthenticationBase {
public:
    bool HaveAuthenticationCertificate() override { return key.Get() && certificate.Get(); }
    AutoX509 GetAuthenticationCertificate() override {
        if (!certificate.Get()) return ClientAuthenticationBase::GetAuthenticationCertificate();
        return DuplicateX509(certificate.Get());
    }
    AutoEVP_PKEY key;
    AutoX509 certificate;
};

class RegistrationServices : public TarnelServicesFixture {
protected:
    // An agent that holds no client credentials until a test plugs in its own.
    void InstallServices() override {
        Testing::InstallRegistrationShareTarnelServices();
        ClientAuthentication::Set(&none);
    }
    void UninstallServices() override { ClientAuthentication::Set(nullptr); }
    ClientAuthenticationBase none;
};

TEST_P(RegistrationServices, WithoutEnrolmentTheCertificateIsAnEmptyOne) {
    EXPECT_FALSE(context.HasCertificate());
    const InspectorCertificateData empty = context.GetAuthenticationCertificate();
    EXPECT_EQ(empty.version, 1);
    EXPECT_EQ(empty.serialNumber, "0");
    EXPECT_TRUE(empty.subject.empty());
    EXPECT_TRUE(empty.sha1.empty());
    EXPECT_EQ(RelevanceAnswer("exists certificate of client", &context), "False");
}

// The agent holds a certificate only with both its key and its certificate; whether it
// authenticates is the flag registration recorded, whatever it holds.
TEST_P(RegistrationServices, HoldingACertificateNeedsKeyAndCertificate) {
    HeldCredentials held;
    ClientAuthentication::Set(&held);
    struct Case {
        bool key, certificate, has;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false},
                         Case{false, true, false}, Case{true, true, true}}) {
        held.key = c.key ? CreateEmptyPublicKey() : AutoEVP_PKEY();
        held.certificate = c.certificate ? TestCACertificate("operator") : AutoX509();
        EXPECT_EQ(context.HasCertificate(), c.has) << c.key << c.certificate;
    }
    held.key = AutoEVP_PKEY();
    EXPECT_FALSE(context.IsAuthenticating());
    ClientAuthentication::The().SetClientUsingAuthentication(true);
    EXPECT_TRUE(context.IsAuthenticating());
    EXPECT_FALSE(context.HasCertificate());
    EXPECT_EQ(RelevanceAnswer("authenticating of client", &context), "True");
}

TEST_P(RegistrationServices, TheCertificateIsTheHeldOnesAndEachValueIsACopy) {
    HeldCredentials held;
    held.key = CreateEmptyPublicKey();
    held.certificate = TestCACertificate("operator");
    const std::string fingerprint = FingerprintOf(held.certificate.Get());
    ClientAuthentication::Set(&held);

    InspectorCertificateData first = context.GetAuthenticationCertificate();
    EXPECT_EQ(first.subject,
              "CN=ZEL Test Operator, O=ZEL Test Organization, name=Type:Administrator");
    EXPECT_EQ(first.issuer,
              "CN=ZEL Test Site Owner, O=ZEL Test Organization, name=Server:127.0.0.1");
    EXPECT_EQ(first.serialNumber, "1");
    EXPECT_EQ(first.sha1, fingerprint);
    EXPECT_EQ(RelevanceAnswer("sha1 of certificate of client", &context), fingerprint);
    EXPECT_EQ(RelevanceAnswer("subject common name of certificate of client", &context),
              "ZEL Test Operator");

    const InspectorCertificateData second = context.GetAuthenticationCertificate();
    first.subject = "changed";
    EXPECT_EQ(second.subject,
              "CN=ZEL Test Operator, O=ZEL Test Organization, name=Type:Administrator");
    held.certificate = TestCACertificate("owner");
    EXPECT_EQ(second.sha1, fingerprint);
    EXPECT_EQ(second.serialNumber, "1");
    EXPECT_NE(context.GetAuthenticationCertificate().sha1, fingerprint);
    EXPECT_EQ(context.GetAuthenticationCertificate().issuer,
              "CN=ActionSite Registrar: Test, O=ZEL Test Organization");
}

INSTANTIATE_TEST_SUITE_P(Locales, RegistrationServices, testing::Values("C", "C.UTF-8"));

} // namespace
