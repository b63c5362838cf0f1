// The agent's trust material for the companion channel, read from a signed action masthead and a
// key storage folder as the running agent keeps them, and used by the connection thread's
// handshake: a companion whose certificates stand below the masthead's owner gets a session and
// the agent's signed answer with its chain; one checked against anything else gets none.
#include "agent/client/AgentA2ATrust.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/keys/SecurePrivateKeyFiles.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "agent/net/a2a/A2AThread.h"
#include "agent/sites/masthead/tests/SignedMastheads.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// A named namespace: the unity build puts this file beside the other client tests.
namespace AgentA2ATrustTesting {

template <class T>
void Put(std::vector<std::uint8_t>& bytes, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

std::uint16_t HalfAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

AutoEVP_PKEY KeyOf(const std::string& role) {
    const std::string pem = Testing::ReadTestCAFile(role + ".key");
    return ReadPrivateKeyString(ConstData(std::string_view(pem)));
}

std::string SignedMasthead(const std::string& owner, const std::string& registrar) {
    using namespace SignedMastheads;
    return SignedByCLI(Entity(Part("Content-Type: text/plain\n", "The description.")), owner,
                       registrar);
}

// The companion's handshake request as the thread reads it: header in clear, sequence 1, signed
// by `signer` up to the signature, followed by the PEM certificates of `roles`.
std::vector<std::uint8_t> HandshakeRequest(const std::string& signer,
                                           const std::vector<std::string>& roles) {
    std::vector<std::uint8_t> payload = {'a', '2', 'a', 'm'};
    Put(payload, std::uint16_t{1});
    Put(payload, std::uint16_t{3});
    Put(payload, std::uint32_t{7});
    Put(payload, std::uint32_t{0});
    Put(payload, std::uint16_t{2});
    Put(payload, std::uint16_t{0});
    // The identities are what follows the prefixes of the common names, space included.
    for (const std::string text : {"x!Quarantine", " Test", " 12345"}) {
        Put(payload, static_cast<std::int16_t>(text.size()));
        payload.insert(payload.end(), text.begin(), text.end());
    }
    const AutoEVP_PKEY key = KeyOf(signer);
    const std::vector<std::uint8_t> signature = A2ASign(key.Get(), payload);
    Put(payload, static_cast<std::int16_t>(signature.size()));
    payload.insert(payload.end(), signature.begin(), signature.end());
    for (const std::string& role : roles) {
        const std::string pem = Testing::ReadTestCAFile(role + ".pem");
        payload.insert(payload.end(), pem.begin(), pem.end());
    }
    std::vector<std::uint8_t> message(20, 0);
    Put(message, std::uint32_t{0xbf0770bf});
    Put(message, std::uint32_t{1});
    Put(message, std::uint32_t{3});
    message.insert(message.end(), payload.begin(), payload.end());
    const auto length = static_cast<std::uint32_t>(message.size());
    std::memcpy(message.data(), &length, sizeof length);
    return message;
}

// An endpoint that keeps what the thread writes.
class RecordingEndpoint : public UnixPlatform::A2AIpcServer {
public:
    UnixPlatform::A2AResultStatus Write(const std::uint8_t* data, std::size_t size) override {
        written.emplace_back(data, data + size);
        return UnixPlatform::ResultSuccess;
    }
    std::vector<std::vector<std::uint8_t>> written;
};

// Public: the case tables change the fixture from lambdas.
class AgentA2ATrustTest : public ::testing::Test {
public:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        source.SetLocations(FileLocation(StdToUTF8Ref(masthead)),
                            FileLocation(StdToUTF8Ref(keyStorage)));
        std::filesystem::create_directories(keyStorage);
        WriteMasthead("owner", "registrar");
        const AutoEVP_PKEY agentKey = KeyOf("peer");
        WriteSecurePrivateKey(agentKey.Get(), KeyFile(), true);
        WriteKeyStorageFile(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE, "peer");
        WriteKeyStorageFile(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE, "client-ca");
    }

    void WriteMasthead(const std::string& owner, const std::string& registrar) {
        std::ofstream(masthead, std::ios::binary) << SignedMasthead(owner, registrar);
    }
    void WriteKeyStorageFile(const UStringRef<UTF8>& name, const std::string& role) {
        std::ofstream(keyStorage + "/" + UTF8ToStd(name), std::ios::binary)
            << Testing::ReadTestCAFile(role + ".pem");
    }
    FileLocation KeyFile() const {
        return FileLocation(
            StdToUTF8Ref(keyStorage + "/" + UTF8ToStd(cRESERVED_CLIENT_KEYSTORAGE_KEY)));
    }

    // One handshake through the thread's read step; whether it opened a session.
    bool Handshake(const std::vector<std::uint8_t>& request) {
        A2AThread::Setup setup;
        setup.endpoint = &endpoint;
        setup.trust = &trust;
        A2AThread thread([this](const std::string& line) { lines += line + "\n"; }, setup);
        const int result = thread.ReadHandler(request.data(), request.size());
        return result == 0 && thread.IsSessionActive();
    }
    // The handshake answer's payload, after the 32-byte header.
    std::vector<std::uint8_t> AnswerPayload() const {
        if (endpoint.written.empty() || endpoint.written.back().size() < 32) return {};
        return {endpoint.written.back().begin() + 32, endpoint.written.back().end()};
    }

    Testing::TemporaryFolder folder;
    std::string masthead = folder.Child("actionsite.azqm");
    std::string keyStorage = folder.Child("KeyStorage");
    AgentA2ATrustSource source;
    A2ACertificateTrust trust{source};
    RecordingEndpoint endpoint;
    std::string lines;
};

TEST_F(AgentA2ATrustTest, ACompanionBelowTheOwnerGetsASessionAndTheAgentsSignedChain) {
    for (const std::vector<std::string>& chain :
         {std::vector<std::string>{"companion-product", "companion-client-id"},
          std::vector<std::string>{"companion-product"}}) {
        SCOPED_TRACE(chain.back());
        lines.clear();
        endpoint.written.clear();
        ASSERT_TRUE(Handshake(HandshakeRequest(chain.back(), chain))) << lines;
        EXPECT_NE(lines.find("A2AThread: Certificate verification succeeded"), std::string::npos);
        EXPECT_NE(lines.find("A2AThread: Adding cert to chain; CN="), std::string::npos) << lines;

        // Versions, the sealed session key, the agent's signature over the digest of what
        // precedes it, then its chain: client certificate, client CA, the masthead signer's
        // chain below the root.
        const std::vector<std::uint8_t> payload = AnswerPayload();
        ASSERT_GT(payload.size(), 6u);
        std::size_t at = 4;
        at += 2 + HalfAt(payload, at);
        ASSERT_LT(at + 2, payload.size());
        std::vector<std::uint8_t> digest(32);
        unsigned int digestSize = 0;
        Crypto().EVP_Digest(payload.data(), at, digest.data(), &digestSize, Crypto().EVP_sha256(),
                            nullptr);
        const std::uint16_t signatureSize = HalfAt(payload, at);
        const AutoEVP_PKEY agentKey = KeyOf("peer");
        ASSERT_EQ(signatureSize, Crypto().EVP_PKEY_size(agentKey.Get()));
        const std::vector<std::uint8_t> signature(payload.begin() + at + 2,
                                                  payload.begin() + at + 2 + signatureSize);
        EXPECT_TRUE(A2AVerify(agentKey.Get(), digest.data(), digest.size(), signature));
        at += 2 + signatureSize;
        const std::string expected =
            Testing::ReadTestCAFile("peer.pem") + Testing::ReadTestCAFile("client-ca.pem");
        const std::string answered(payload.begin() + at, payload.end());
        EXPECT_EQ(answered.rfind(expected, 0), 0u) << answered;
        EXPECT_EQ(answered.find("-----BEGIN CERTIFICATE-----", expected.size()), expected.size())
            << answered;
    }
}

// Whatever the companion or the agent's files get wrong, no session opens.
TEST_F(AgentA2ATrustTest, ACompanionCheckedAgainstAnythingElseGetsNoSession) {
    struct Case {
        const char* name;
        std::function<void(AgentA2ATrustTest&)> change;
        std::vector<std::uint8_t> request;
        const char* expected;
    };
    const std::vector<std::uint8_t> good =
        HandshakeRequest("companion-client-id", {"companion-product", "companion-client-id"});
    const std::vector<Case> cases = {
        {"a masthead whose signer stands under another root",
         [](AgentA2ATrustTest& t) { t.WriteMasthead("foreign-owner", "foreign-registrar"); }, good,
         "A2AThread: Certificate verification failed"},
        {"no masthead", [](AgentA2ATrustTest& t) { std::filesystem::remove(t.masthead); }, good,
         "A2AThread: Certificate verification failed"},
        {"a masthead cut short",
         [](AgentA2ATrustTest& t) {
             std::filesystem::resize_file(t.masthead, std::filesystem::file_size(t.masthead) / 2);
         },
         good, "A2AThread: Certificate verification failed"},

        {"no client certificate in the key storage",
         [](AgentA2ATrustTest& t) {
             std::filesystem::remove(t.keyStorage + "/" +
                                     UTF8ToStd(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE));
         },
         good, "A2AThread: Certificate verification failed"},
        {"a product certificate of another deployment", [](AgentA2ATrustTest&) {},
         HandshakeRequest("companion-foreign-product",
                          {"foreign-registrar", "foreign-owner", "companion-foreign-product"}),
         "A2AThread: Certificate verification failed"},
        {"signed by a key that is not the certificate's", [](AgentA2ATrustTest&) {},
         HandshakeRequest("peer", {"companion-product", "companion-client-id"}),
         "A2AThread: data failed signature check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.change(*this);
        lines.clear();
        endpoint.written.clear();
        EXPECT_FALSE(Handshake(c.request));
        EXPECT_NE(lines.find(c.expected), std::string::npos) << lines;
        EXPECT_NE(lines.find("A2AThread: Handshake failed."), std::string::npos) << lines;
        EXPECT_TRUE(endpoint.written.empty());
    }
}

// The key is read at every handshake; once read, it stays when the file goes away, and an agent
// that never had one answers unsigned. A source whose locations were never set trusts nothing.
TEST_F(AgentA2ATrustTest, TheAgentsKeyStaysOnceReadAndItsAbsenceAnswersUnsigned) {
    const std::vector<std::uint8_t> request =
        HandshakeRequest("companion-product", {"companion-product"});
    ASSERT_TRUE(Handshake(request)) << lines;
    std::filesystem::remove(keyStorage + "/" + UTF8ToStd(cRESERVED_CLIENT_KEYSTORAGE_KEY));
    lines.clear();
    ASSERT_TRUE(Handshake(request)) << lines;
    EXPECT_NE(lines.find("A2AThread: Failed to read private key from __ClientKey.pvk"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("A2AThread: response successfully signed"), std::string::npos) << lines;

    // Before its locations are set a source trusts nothing and reads nothing.
    AgentA2ATrustSource unset;
    A2ACertificateTrust unsetTrust(unset);
    lines.clear();
    A2AThread::Setup unsetSetup;
    unsetSetup.endpoint = &endpoint;
    unsetSetup.trust = &unsetTrust;
    A2AThread unsetThread([this](const std::string& line) { lines += line + "\n"; }, unsetSetup);
    EXPECT_EQ(unsetThread.ReadHandler(request.data(), request.size()), -1);
    EXPECT_NE(lines.find("A2AThread: Failed to set up trusted certificate store"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("A2AThread: no cert store"), std::string::npos) << lines;

    AgentA2ATrustSource fresh;
    fresh.SetLocations(FileLocation(StdToUTF8Ref(masthead)),
                       FileLocation(StdToUTF8Ref(keyStorage)));
    A2ACertificateTrust freshTrust(fresh);
    A2AThread::Setup setup;
    setup.endpoint = &endpoint;
    setup.trust = &freshTrust;
    lines.clear();
    A2AThread thread([this](const std::string& line) { lines += line + "\n"; }, setup);
    EXPECT_EQ(thread.ReadHandler(request.data(), request.size()), 0) << lines;
    EXPECT_TRUE(thread.IsSessionActive());
    EXPECT_NE(lines.find("A2AThread: no private key specified, can't sign response"),
              std::string::npos)
        << lines;
}

} // namespace AgentA2ATrustTesting
