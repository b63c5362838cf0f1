// The agent's registration services over its managers: relevance in the agent's context, the
// evaluation cycle disturbed by a relay selection, the mailbox through the gather manager, the
// notices on the companion agent's channel, and the envelope of a text for the client CA
// certificate; and the proxy route of the worker set-up's certificate renewal.
#include "agent/client/registration/AgentRegistrationServices.h"

#include "agent/client/AgentServices.h"
#include "agent/client/tests/ClientFixture.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/gather/tests/FakeGatherServices.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/main/workers/WorkerSetup.h"
#include "agent/net/a2a/A2AServer.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/tests/ClientAuthenticationBase.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

TEST(AgentRegistrationServicesTest, RelevanceIsEvaluatedInTheAgentsContext) {
    AgentRegistrationServices services;
    std::string out;
    EXPECT_TRUE(services.EvaluateRelevanceAsString("(1;2)", out));
    EXPECT_EQ(out, "12");
    EXPECT_FALSE(services.EvaluateRelevanceAsString("no such inspector zzz", out));
}

// Registration asks for the mailbox site once the agent holds its authentication certificate:
// the gather manager creates it when the server supports one and marks it to gather.
TEST(AgentRegistrationServicesTest, TheMailboxIsCreatedThroughTheGatherManager) {
    struct MailboxServices : FakeGatherServices {
        bool MailboxCompatible() override { return compatible; }
        bool AddMailboxSiteFromMasthead() override {
            ++created;
            return true;
        }
        void RequestMailboxGather() override { ++gatherRequests; }
        void AgentLog(std::string_view text) override { log.emplace_back(text); }
        bool compatible = false;
        int created = 0;
        int gatherRequests = 0;
        std::vector<std::string> log;
    } gathering;
    GatherManager::The().SetServices(&gathering);
    AgentRegistrationServices services;
    services.CreateMailbox();
    EXPECT_EQ(gathering.created, 0); // the server has no mailboxes
    gathering.compatible = true;
    services.CreateMailbox();
    EXPECT_EQ(gathering.created, 1);
    EXPECT_EQ(gathering.gatherRequests, 1);
    EXPECT_EQ(gathering.log, std::vector<std::string>{"Created mailboxsite and marking to gather"});
    GatherManager::The().SetServices(nullptr);
}

// A changed computer id and a newly selected relay go to the companion agent as notices that are
// not seeds; before the start-up has made the channel they go nowhere.
TEST(AgentRegistrationServicesTest, NoticesGoToTheCompanionAgentsChannel) {
    struct RecordingServer : A2AServer {
        void SendComputerIdChangeNotice(bool seed, std::string_view id) override {
            notices.push_back((seed ? "seed id " : "id ") + std::string(id));
        }
        void SendRelaySelectNotice(bool seed, std::string_view relay) override {
            notices.push_back((seed ? "seed relay " : "relay ") + std::string(relay));
        }
        std::vector<std::string> notices;
    } companion;
    AgentRegistrationServices services;
    services.SendComputerIdChangeNotice("5");
    services.SetCompanion(&companion);
    services.SendComputerIdChangeNotice("12345");
    services.SendRelaySelectNotice("127.0.0.1:52311");
    EXPECT_EQ(companion.notices, (std::vector<std::string>{"id 12345", "relay 127.0.0.1:52311"}));
}

// With the client CA certificate the text goes out as PKCS#7 enveloped data for it, in Base64:
// the authority's key decrypts it to the text. Without one there is no envelope.
TEST(AgentRegistrationServicesTest, TheEnvelopeOpensWithTheClientAuthoritysKey) {
    struct HoldingAuthority : ClientAuthenticationBase {
        ClientAuthenticationCredentials GetClientAuthenticationCredentials() override {
            ClientAuthenticationCredentials credentials;
            if (holding) credentials.caCertificate = StoreTesting::CAcertificate("client-ca");
            return credentials;
        }
        bool holding = false;
    } authority;
    ClientAuthentication::Set(&authority);
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    AgentRegistrationServices services;
    const std::string info = "{\"os\":\"SunOS 5.11\"}";
    EXPECT_EQ(services.EncryptForCaCertificate(info), "");
    authority.holding = true;
    const std::string base64 = services.EncryptForCaCertificate(info);
    ClientAuthentication::Set(nullptr);
    ASSERT_FALSE(base64.empty());

    Testing::TemporaryFolder folder;
    const std::string encoded = folder.WriteFile("info.b64", base64 + "\n");
    const std::string plain = folder.Child("info.txt");
    const std::string command = std::string(ZEL_OPENSSL) + " base64 -d -A -in '" + encoded +
                                "' | " + ZEL_OPENSSL + " smime -decrypt -inform DER -inkey '" +
                                Testing::TestCAFile("client-ca", ".key") + "' -out '" + plain + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << base64;
    std::ifstream in(plain, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), info);
}

// The evaluation manager keeps its states in the agent's storage folder, which the client
// fixture lays out.
using AgentRegistrationCycleTest = ClientTesting::ClientFixture;

TEST_P(AgentRegistrationCycleTest, ARelaySelectionDisturbsTheEvaluationCycle) {
    AgentRegistrationServices services;
    EvaluationManager& manager = EvaluationManager::The();
    manager.m_cycleDisturbed = false;
    services.SetEvaluationCycleFlag();
    EXPECT_TRUE(manager.m_cycleDisturbed);
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentRegistrationCycleTest, testing::Values("C"));

// The renewal of a certificate the relay no longer accepts, at start-up, goes through the first
// route of the relay selection's proxy list: the configured proxy, unless direct comes first.
using AgentExpiredCertificateRouteTest = ClientTesting::ClientFixture;

TEST_P(AgentExpiredCertificateRouteTest, TheRenewalTakesTheFirstRouteOfTheProxyList) {
    struct Case {
        const char* proxy;
        std::uint32_t tryDirect;
        const char* host;
        std::uint16_t port;
    };
    InstallWorkerServices(nullptr, nullptr);
    for (const Case c : {Case{"proxy.example", 0, "proxy.example", 8080},
                         Case{"proxy.example", 1, "proxy.example", 8080},
                         Case{"proxy.example", 2, "", 0}, Case{"", 0, "", 0}}) {
        ClientTesting::Options().strings[3] = c.proxy;      // _ZELClient_Comm_ProxyServer
        ClientTesting::Options().numeric[25] = 8080;        // _ZELClient_Comm_ProxyPort
        ClientTesting::Options().numeric[68] = c.tryDirect; // _ZELClient_Comm_ProxyManualTryDirect
        OptionsManager& options = OptionsManager::The();
        options.RefreshCommunicationControls(false);
        const AuthenticationHandler handler = BuildAuthenticationHandlerForExpiredertificateUpdate(
            false, URLPath(U8("http://relay.example:52311/")), options);
        const UStringRef<UTF8> host = handler.ProxyHost();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.begin()), host.SizeInUnits()),
                  c.host)
            << c.proxy << " " << c.tryDirect;
        EXPECT_EQ(handler.ProxyPort(), c.port) << c.proxy << " " << c.tryDirect;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentExpiredCertificateRouteTest, testing::Values("C"));

} // namespace
