// The held client credentials: one table of stored credentials and what checking them gives
// (the id adopted, another computer's certificate, none at all, another key, a foreign root,
// expired with and without a version), the trusted store made all the same, the copies and flags
// handed to requests, the change flag, a reset, the registration's questions and the endpoint
// signature.
#include "agent/clientauth/tests/ClientAuthFixture.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "foundation/formats/hashing/SignedHash.h"

#include <limits>
#include <optional>

namespace {

using ClientAuthTesting::ClientAuthFixture;
using ClientAuthTesting::FileExists;
using ClientCertificateTesting::ClientCertificateFields;

class ClientAuthenticationTest : public ClientAuthFixture {
protected:
    // "loaded", or the class of what checking the stored credentials threw.
    std::string Check(std::uint64_t computerId) {
        try {
            authentication.SetupForClientAuthentication(computerId, Masthead(), KeyStorage());
            return "loaded";
        } catch (const IncorrectComputerId&) {
            return "IncorrectComputerId";
        } catch (const IncorrectPrivateKey&) {
            return "IncorrectPrivateKey";
        } catch (const X509VerifyGenericError&) {
            return "X509VerifyError";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    ClientCertificateAuthentication authentication;
    AutoEVP_PKEY key = CreatePrivateKey(2048);
};

ClientCertificateFields Fields(std::vector<std::string> names, std::string issuer = "client-ca",
                               long long to = 30LL * 86400, std::optional<long> version = {}) {
    ClientCertificateFields fields;
    fields.names = std::move(names);
    fields.issuer = std::move(issuer);
    fields.to = to;
    fields.version = version;
    return fields;
}

TEST_F(ClientAuthenticationTest, StoredCredentialsLoadOnlyWhenEveryCheckPasses) {
    const AutoEVP_PKEY otherKey = CreatePrivateKey(2048);
    const struct {
        const char* what;
        std::uint64_t agentId;
        ClientCertificateFields fields;
        bool otherKeyInCertificate;
        const char* outcome;
        std::uint64_t idAfter;
    } cases[] = {
        {"id 0 adopts the certificate's", 0, Fields({"ComputerID:42"}), false, "loaded", 42},
        {"the agent's own id", 42, Fields({"ComputerID:42"}), false, "loaded", 42},
        {"another computer", 42, Fields({"ComputerID:43"}), false, "IncorrectComputerId", 42},
        {"no id at all", 42, Fields({}), false, "IncorrectComputerId", 42},
        {"no id, agent id 0", 0, Fields({"Sitename:x"}), false, "IncorrectComputerId", 0},
        {"another key", 42, Fields({"ComputerID:42"}), true, "IncorrectPrivateKey", 42},
        {"a foreign root", 42, Fields({"ComputerID:42"}, "foreign-client-ca"), false,
         "X509VerifyError", 42},
        {"expired, unversioned", 42, Fields({"ComputerID:42"}, "client-ca", -60), false, "loaded",
         42},
        {"expired, versioned", 42, Fields({"ComputerID:42"}, "client-ca", -60, 1), false,
         "X509VerifyError", 42},
        {"versioned, valid", 42, Fields({"ComputerID:42"}, "client-ca", 3600, 1), false, "loaded",
         42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClientCertificateAuthentication fresh;
        StoreCredentials(key.Get(), c.fields, c.otherKeyInCertificate ? otherKey.Get() : nullptr);
        std::uint64_t id = c.agentId;
        std::string outcome;
        try {
            fresh.TestAndSetClientAuthentication(
                id, Masthead(), KeyStorage(),
                [&fresh](EVP_PKEY* k, X509* c, X509* a) { fresh.SetClientKeyAndCert(k, c, a); });
            outcome = "loaded";
        } catch (const IncorrectComputerId&) {
            outcome = "IncorrectComputerId";
        } catch (const IncorrectPrivateKey&) {
            outcome = "IncorrectPrivateKey";
        } catch (const X509VerifyGenericError&) {
            outcome = "X509VerifyError";
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(id, c.idAfter);
        EXPECT_EQ(fresh.HaveAuthenticationCertificate(), outcome == "loaded");
        // The set-up makes the trusted store from the masthead whatever the outcome.
        ClientCertificateAuthentication setUp;
        try {
            setUp.SetupForClientAuthentication(id, Masthead(), KeyStorage());
        } catch (const DebuggableException&) {
        }
        EXPECT_EQ(setUp.HaveAuthenticationCertificate(), outcome == "loaded");
        EXPECT_NE(setUp.GetClientAuthenticationCredentials().trustedStore.Get(), nullptr);
        std::uint64_t tested = c.agentId;
        EXPECT_EQ(fresh.TestClientAuthentication(tested, Masthead(), KeyStorage()),
                  outcome == "loaded");
    }
}

TEST_F(ClientAuthenticationTest, AFailedCheckKeepsTheCredentialsHeldBefore) {
    StoreCredentials(key.Get(), Fields({"ComputerID:42"}));
    std::uint64_t id = 42;
    ASSERT_EQ(Check(id), "loaded");
    const AutoX509 held = authentication.GetAuthenticationCertificate();
    StoreCredentials(key.Get(), Fields({"ComputerID:43"}));
    EXPECT_EQ(Check(id), "IncorrectComputerId");
    EXPECT_TRUE(authentication.HaveAuthenticationCertificate());
    EXPECT_EQ(Crypto().X509_cmp(authentication.GetAuthenticationCertificate().Get(), held.Get()),
              0);
    // A missing file throws the file layer's error and changes nothing either.
    std::remove(Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY).c_str());
    EXPECT_THROW(authentication.TestAndSetClientAuthentication(id, Masthead(), KeyStorage(), {}),
                 DebuggableException);
    EXPECT_TRUE(authentication.HaveAuthenticationCertificate());
}

TEST_F(ClientAuthenticationTest, RequestsGetCopiesAndTheFlagsOfTheOptions) {
    ClientAuthenticationCredentials none = authentication.GetClientAuthenticationCredentials();
    EXPECT_EQ(none.privateKey.Get(), nullptr);
    EXPECT_EQ(none.certificate.Get(), nullptr);
    EXPECT_EQ(none.trustedStore.Get(), nullptr);
    EXPECT_FALSE(none.forceHttps || none.checkServer || none.authenticationRequired);

    StoreCredentials(key.Get(), Fields({"ComputerID:42"}));
    std::uint64_t id = 42;
    ASSERT_EQ(Check(id), "loaded");
    for (const auto& [required, forced] :
         {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        services.authenticationRequired = required;
        services.forceHttps = forced;
        const ClientAuthenticationCredentials copy =
            authentication.GetClientAuthenticationCredentials();
        EXPECT_EQ(copy.forceHttps, required || forced);
        EXPECT_EQ(copy.checkServer, required || forced);
        EXPECT_EQ(copy.authenticationRequired, required);
        EXPECT_FALSE(copy.serverRecognised);
        ASSERT_NE(copy.certificate.Get(), nullptr);
        EXPECT_NE(copy.certificate.Get(), authentication.GetAuthenticationCertificate().Get());
        EXPECT_TRUE(CertificateMatchesPrivateKey(copy.certificate.Get(), copy.privateKey.Get()));
        EXPECT_NE(copy.caCertificate.Get(), nullptr);
        EXPECT_NE(copy.trustedStore.Get(), nullptr);
    }
}

TEST_F(ClientAuthenticationTest, TheChangeFlagAndAReset) {
    EXPECT_FALSE(authentication.ConfigurationChanged(true));
    StoreCredentials(key.Get(), Fields({"ComputerID:42"}));
    std::uint64_t id = 42;
    ASSERT_EQ(Check(id), "loaded");
    EXPECT_TRUE(authentication.ConfigurationChanged(false));
    EXPECT_TRUE(authentication.ConfigurationChanged(true));
    EXPECT_FALSE(authentication.ConfigurationChanged(true));

    WriteAt(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_LEGACY, "old");
    WriteAt(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE_LEGACY, "old");
    WriteAt(cRESERVED_CLIENT_KEYSTORAGE_CERT_REQUEST, "request");
    authentication.ResetClientAuthentication(KeyStorage());
    EXPECT_FALSE(authentication.HaveAuthenticationCertificate());
    EXPECT_EQ(authentication.GetClientAuthenticationCredentials().trustedStore.Get(), nullptr);
    EXPECT_TRUE(authentication.ConfigurationChanged(true));
    for (const UStringRef<UTF8>& name :
         {cRESERVED_CLIENT_KEYSTORAGE_KEY, cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE,
          cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE,
          cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_LEGACY,
          cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE_LEGACY})
        EXPECT_FALSE(FileExists(Stored(name))) << UTF8ToStd(name);
    EXPECT_TRUE(FileExists(Stored(cRESERVED_CLIENT_KEYSTORAGE_CERT_REQUEST)));
}

TEST_F(ClientAuthenticationTest, TheRegistrationsQuestions) {
    EXPECT_EQ(authentication.ClientCertNotAfter(),
              Instant(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(authentication.ClientCertValidityPeriod().Microseconds(), 0);
    EXPECT_FALSE(authentication.ReadyForShaNextClientCert());
    EXPECT_EQ(authentication.SignEndpointData("data"), "");
    EXPECT_EQ(Crypto().X509_get_subject_name(authentication.GetAuthenticationCertificate().Get()) !=
                  nullptr,
              true);

    ClientCertificateFields fields = Fields({"ComputerID:42"});
    fields.from = -3600;
    fields.to = 7LL * 86400;
    StoreCredentials(key.Get(), fields);
    std::uint64_t id = 42;
    ASSERT_EQ(Check(id), "loaded");
    const long long validity = authentication.ClientCertValidityPeriod().Microseconds() / 1000000;
    EXPECT_NEAR(static_cast<double>(validity), 7 * 86400 + 3600, 2);
    const Instant end = authentication.ClientCertNotAfter();
    EXPECT_GT(end, Instant::Now());
    // The certificate chains to the built-in 4096-bit root: no stronger certificate to fetch.
    EXPECT_FALSE(authentication.ReadyForShaNextClientCert());
    // One that does not chain there is ready for one.
    const AutoX509 foreign = ClientCertificateTesting::IssueClientCertificate(
        key.Get(), Fields({"ComputerID:42"}, "foreign-client-ca"));
    const AutoX509 foreignAuthority = StoreTesting::CAcertificate("foreign-client-ca");
    authentication.SetClientKeyAndCert(key.Get(), foreign.Get(), foreignAuthority.Get());
    WriteAt(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE,
            Testing::ReadTestCAFile("foreign-client-ca.pem"));
    EXPECT_TRUE(authentication.ReadyForShaNextClientCert());
    // Without the authority's file there is nothing to tell.
    std::remove(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE).c_str());
    EXPECT_FALSE(authentication.ReadyForShaNextClientCert());

    const std::string signature = authentication.SignEndpointData("aa:bb:cc");
    ASSERT_EQ(signature.size(), 512u);
    std::string bytes;
    for (std::size_t at = 0; at < signature.size(); at += 2)
        bytes += static_cast<char>(std::stoi(signature.substr(at, 2), nullptr, 16));
    EXPECT_NO_THROW(VerifySignedHash(ConstData("aa:bb:cc"), ConstData(std::string_view(bytes)),
                                     Crypto().EVP_sha256(), key.Get()));
}

} // namespace
