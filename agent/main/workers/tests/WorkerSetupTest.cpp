// Worker and client-authentication set-up: the upload worker's settings reach it only while it is
// paused, the handler for a certificate renewal (through localhost, through the first proxy
// route, direct), and the three outcomes of the client-authentication set-up.
#include "agent/main/workers/WorkerSetup.h"

#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/main/workers/HttpServerManagerWorker.h"
#include "agent/webserver/manager/ClientHttpServerManager.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/main/upload/UploadManager.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FastEvaluationDouble : FastEvaluationWorker {
    std::vector<std::string> calls;
    std::vector<std::string> administrators{"stale"};
    bool certificate = false;
    std::string reportUrl, relayUrl;

    void SetComputerId(std::uint64_t id) override { calls.push_back("id " + std::to_string(id)); }
    void SetReportUrl(const std::string& url) override { reportUrl = url; }
    void SetRelayUrl(const std::string& url) override { relayUrl = url; }
    void SetCarbonCopyLocation(const FileLocation&) override {}
    void SetFastEvalCompatible(bool on) override { calls.push_back(on ? "compatible" : "not"); }
    void SetReportEncryption(std::uint32_t) override {}
    void SetEncryptionCertificate(AutoX509 c) override { certificate = c.Get() != nullptr; }
    void SetMastheadSignatures(std::shared_ptr<const PKCS7SignatureSet> set) override {
        signatures = std::move(set);
    }
    std::shared_ptr<const PKCS7SignatureSet> signatures;
    void SetStorageLocation(const FileLocation&) override {}
    void SetApparentServerDate(Instant) override {}
    void SetAuthHandler(const AuthenticationHandler&) override { calls.emplace_back("auth"); }
    void SetClientAuthenticationCredentials(const ClientAuthenticationCredentials&) override {
        calls.emplace_back("credentials");
    }
    void SetAdministrators(const std::vector<std::string>& names) override {
        administrators = names;
    }
    void SetOvkIdleTimeout(std::uint32_t milliseconds) override { idleTimeout = milliseconds; }
    void SetOvkBudgetingValues(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void SetOperatorMaxQueryTime(std::uint32_t, std::uint32_t) override {}
    std::uint32_t idleTimeout = 0;
    bool Resume(unsigned long seconds) override {
        calls.push_back("resume " + std::to_string(seconds));
        return true;
    }
};

struct HttpServerDouble : HttpServerWorker {
    std::vector<std::string> calls;
    bool start = false;
    void SetMastheadLocation(const FileLocation&) override { calls.emplace_back("masthead"); }
    void RefreshHttpServerConfiguration(OptionsManager&) override { calls.emplace_back("refresh"); }
    bool ShouldStartHttpServer() override { return start; }
    bool Resume(unsigned long seconds) override {
        calls.push_back("resume " + std::to_string(seconds));
        return true;
    }
};

struct SetupServicesDouble : WorkerSetupServices {
    std::map<std::string, std::string, std::less<>> strings;
    std::map<std::string, std::uint32_t, std::less<>> numbers;
    std::vector<std::pair<std::string, std::uint16_t>> routes;
    std::string routesAskedFor;
    bool relay = false, server = false;
    bool certificate = false, setupThrows = false, updated = false, mastheadThrows = false;
    std::vector<std::string> calls;
    std::vector<AdministratorSetting> administrators;
    FastEvaluationDouble fast;
    HttpServerDouble http;

    std::vector<AdministratorSetting> AdministratorSettings() override { return administrators; }
    Instant ApparentServerDate() override { return Instant(); }
    ClientAuthenticationCredentials ClientCredentials() override { return {}; }
    FastEvaluationWorker* FastEvaluation() override { return &fast; }
    HttpServerWorker* HttpServer() override { return &http; }
    MastheadEncryption LoadEncryptionCertificateAndSignatures(const FileLocation&) override {
        if (mastheadThrows) throw std::runtime_error("no encryption certificate");
        MastheadEncryption loaded;
        loaded.signatures = mastheadSignatures;
        return loaded;
    }
    std::shared_ptr<const PKCS7SignatureSet> mastheadSignatures;

    std::string GetStringWithDefault(std::string_view name, std::string_view fallback) override {
        const auto found = strings.find(name);
        return found == strings.end() ? std::string(fallback) : found->second;
    }
    std::uint32_t GetUInt32WithDefault(std::string_view name, std::uint32_t fallback) override {
        const auto found = numbers.find(name);
        return found == numbers.end() ? fallback : found->second;
    }
    bool FirstProxyRoute(const URLPath& url, std::string& host, std::uint16_t& port) override {
        routesAskedFor.assign(url.begin(), url.end());
        if (routes.empty()) return false;
        host = routes.front().first;
        port = routes.front().second;
        return true;
    }
    void HaveLocalServices(bool& r, bool& s) override {
        r = relay;
        s = server;
    }
    std::string SelectedRelayLogicalName() override { return "relay.example:52311"; }
    FileLocation ActionMasthead() override { return LocationOf("/masthead"); }
    bool ClientCertificateExists(const FileLocation&) override { return certificate; }
    void ResetClientAuthentication(const FileLocation&) override { calls.emplace_back("reset"); }
    void SetupForClientAuthentication(std::uint64_t id, const FileLocation&,
                                      const FileLocation&) override {
        calls.push_back("setup " + std::to_string(id));
        if (setupThrows) throw std::runtime_error("certificate no longer accepted");
    }
    bool UpdateAuthenticationCertificate(std::uint64_t& id, const FileLocation&,
                                         const FileLocation&, AuthenticationHandler& handler,
                                         std::string_view relayUrl) override {
        calls.push_back("update " + std::to_string(id) + " " + std::string(relayUrl) + " " +
                        std::string(reinterpret_cast<const char*>(handler.ProxyHost().begin()),
                                    handler.ProxyHost().SizeInUnits()));
        return updated;
    }
};

struct QuietUploadLog final : UploadManagerLog {
    void LogMessage(const UStringRef<UTF8>&) override {}
    void LogDebugMessage(const UStringRef<UTF8>&) override {}
};

std::string ProxyHostOf(const AuthenticationHandler& handler) {
    return std::string(reinterpret_cast<const char*>(handler.ProxyHost().begin()),
                       handler.ProxyHost().SizeInUnits());
}

class WorkerSetupTest : public ::testing::Test {
protected:
    void SetUp() override { SetWorkerSetupServices(&services); }
    void TearDown() override { SetWorkerSetupServices(nullptr); }

    SetupServicesDouble services;
    FakeOptionValues values;
    OptionsManager options{values};
    Testing::TemporaryFolder folder;
};

TEST_F(WorkerSetupTest, UploadSettingsReachOnlyAPausedWorker) {
    services.strings["_ZELClient_UploadManager_ParentURL"] = "/cgi-bin/other.exe";
    services.numbers["_ZELClient_UploadManager_CleanupHours"] = 5;
    QuietUploadLog log;
    UploadManagerEnvironment environment;
    environment.bufferFolder = folder.Child("upl");
    auto manager = std::make_unique<UploadManager>("ZELClient", log, false, "", environment);
    ASSERT_FALSE(manager->IsPaused());
    ConfigureUploadManager(manager);
    EXPECT_EQ(manager->GetParentURL("A", "F", 0, 0, 1),
              "/cgi-bin/vavoravozovu/postfile.exe?A=F&range=0,0,1");
    EXPECT_EQ(manager->GetCleanupInterval(), TimeInterval(72LL * 3600 * 1000000));

    ASSERT_TRUE(manager->Pause(30));
    ConfigureUploadManager(manager);
    EXPECT_EQ(manager->GetParentURL("A", "F", 0, 0, 1), "/cgi-bin/other.exe?A=F&range=0,0,1");
    EXPECT_EQ(manager->GetCleanupInterval(), TimeInterval(5LL * 3600 * 1000000));
    // No worker: nothing to do.
    ConfigureUploadManager(std::unique_ptr<UploadManager>());
}

TEST_F(WorkerSetupTest, RenewalHandlerTakesTheFirstProxyRoute) {
    const URLPath relay(U8("http://relay.example:52311/"));
    const struct {
        std::vector<std::pair<std::string, std::uint16_t>> routes;
        std::string host;
        std::uint16_t port;
    } cases[] = {{{{"proxy.example", 8080}, {":", 0}}, "proxy.example", 8080},
                 {{{":", 0}, {"proxy.example", 8080}}, "", 0},
                 {{{":direct", 3128}}, "", 0},
                 {{}, "", 0}};
    for (const auto& c : cases) {
        services.routes = c.routes;
        const AuthenticationHandler handler =
            BuildAuthenticationHandlerForExpiredertificateUpdate(false, relay, options);
        EXPECT_EQ(ProxyHostOf(handler), c.host);
        EXPECT_EQ(handler.ProxyPort(), c.port);
        EXPECT_EQ(services.routesAskedFor, "http://relay.example:52311/");
    }
    // Through localhost no route is asked for.
    services.routes = {{"proxy.example", 8080}};
    services.routesAskedFor.clear();
    const AuthenticationHandler local =
        BuildAuthenticationHandlerForExpiredertificateUpdate(true, relay, options);
    EXPECT_EQ(ProxyHostOf(local), "");
    EXPECT_EQ(local.ProxyPort(), 0);
    EXPECT_TRUE(services.routesAskedFor.empty());
}

TEST_F(WorkerSetupTest, LocalhostWhenThisComputerRunsARelayOrAServer) {
    const struct {
        bool relay, server, local;
    } cases[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases) {
        services.relay = c.relay;
        services.server = c.server;
        EXPECT_EQ(ShouldUpdateCertificateThroughLocalhost(), c.local);
    }
}

TEST_F(WorkerSetupTest, ClientAuthenticationSetUp) {
    EXPECT_EQ(SetupClientAuthentication(options), SetupClientAuthenticationResult::NotSetUp);
    EXPECT_TRUE(services.calls.empty());

    services.certificate = true;
    EXPECT_EQ(SetupClientAuthentication(options), SetupClientAuthenticationResult::NotSetUp);
    EXPECT_EQ(services.calls, std::vector<std::string>{"reset"});

    values.global["ComputerId"] = "77";
    OptionsManager registered(values);
    services.calls.clear();
    EXPECT_EQ(SetupClientAuthentication(registered), SetupClientAuthenticationResult::SetUp);
    EXPECT_EQ(services.calls, std::vector<std::string>{"setup 77"});

    services.setupThrows = true;
    services.routes = {{"proxy.example", 8080}};
    for (const bool updated : {false, true}) {
        services.updated = updated;
        services.calls.clear();
        EXPECT_EQ(SetupClientAuthentication(registered),
                  updated ? SetupClientAuthenticationResult::SetUp
                          : SetupClientAuthenticationResult::CertificateExpired);
        ASSERT_EQ(services.calls.size(), 2u);
        EXPECT_EQ(services.calls[1].rfind("update 77 ", 0), 0u) << services.calls[1];
        EXPECT_NE(services.calls[1].find(" proxy.example"), std::string::npos) << services.calls[1];
    }
}

TEST_F(WorkerSetupTest, FastEvaluationGetsAllowedAdministratorsAndResumes) {
    services.administrators = {{"alice", "allow", true, false},
                               {"bob", "deny", true, false},
                               {"carol", "allow", true, true},
                               {"dave", "allow", false, false},
                               {"erin", "allow", true, false}};
    services.mastheadThrows = true;
    ConfigureAndResumeFastEvaluationManager(options, "http://relay/report", "http://relay/");
    EXPECT_EQ(services.fast.administrators, (std::vector<std::string>{"alice", "erin"}));
    EXPECT_EQ(services.fast.reportUrl, "http://relay/report");
    EXPECT_EQ(services.fast.relayUrl, "http://relay/");
    EXPECT_FALSE(services.fast.certificate);
    ASSERT_FALSE(services.fast.calls.empty());
    EXPECT_EQ(services.fast.calls.back(), "resume 30");
    EXPECT_NE(std::find(services.fast.calls.begin(), services.fast.calls.end(), "compatible"),
              services.fast.calls.end());

    // No section: an empty list replaces the old one.
    services.administrators.clear();
    ConfigureAndResumeFastEvaluationManager(options, "r", "u");
    EXPECT_TRUE(services.fast.administrators.empty());
}

// The masthead's verified signatures reach the worker as the set itself, the keys it reads query
// documents under.
TEST_F(WorkerSetupTest, FastEvaluationGetsTheMastheadsSignatureSet) {
    services.mastheadSignatures = std::make_shared<PKCS7SignatureSet>();
    ConfigureAndResumeFastEvaluationManager(options, "r", "u");
    EXPECT_EQ(services.fast.signatures, services.mastheadSignatures);
}

// The idle time-out setting is in seconds; the co-process takes milliseconds.
TEST_F(WorkerSetupTest, FastEvaluationIdleTimeoutReachesTheWorkerInMilliseconds) {
    values.numeric[82] = 600; // _ZELClient_Query_IdleTimeout
    ConfigureAndResumeFastEvaluationManager(options, "r", "u");
    EXPECT_EQ(services.fast.idleTimeout, 600000u);
}

TEST_F(WorkerSetupTest, HttpServerOnlyWithPeerSharing) {
    ConfigureAndResumeHttpServerManager(options);
    EXPECT_TRUE(services.http.calls.empty());
    values.boolean[54] = true; // _ZELClient_Vornhive_Enabled
    ConfigureAndResumeHttpServerManager(options);
    EXPECT_EQ(services.http.calls, (std::vector<std::string>{"masthead", "refresh"}));
    services.http.calls.clear();
    services.http.start = true;
    ConfigureAndResumeHttpServerManager(options);
    EXPECT_EQ(services.http.calls, (std::vector<std::string>{"masthead", "refresh", "resume 30"}));
}

// The agent's own workers behind the set-up: the fast-query worker made paused is configured and
// running afterwards; the HTTPS server worker is given the masthead and stays paused, since it
// never asks to start.
class QuickWorkerSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
    }
};

struct OwnWorkerServices : SetupServicesDouble {
    FastEvaluationWorker* FastEvaluation() override { return fastManager; }
    HttpServerWorker* HttpServer() override { return httpWorker; }
    FastEvaluationWorker* fastManager = nullptr;
    HttpServerWorker* httpWorker = nullptr;
};

TEST_F(WorkerSetupTest, TheAgentsOwnWorkersTakeTheSetUp) {
    QuickWorkerSleep sleep;
    auto fast = FastEvaluationManager::Init(nullptr, "", true, sleep);
    auto http = ClientHttpServerManager::Init(false, true, sleep);
    HttpServerManagerWorker httpWorker(*http, [] { return FileLocation(); });
    OwnWorkerServices own;
    own.fastManager = fast.get();
    own.httpWorker = &httpWorker;
    own.administrators = {{"alice", "allow", true, false}};
    SetWorkerSetupServices(&own);
    values.global["ComputerId"] = "77";
    values.boolean[54] = true; // _ZELClient_Vornhive_Enabled
    OptionsManager registered(values);

    ASSERT_TRUE(fast->Pause(100));
    ConfigureAndResumeFastEvaluationManager(registered, "http://relay/report", "http://relay/");
    EXPECT_FALSE(fast->IsPaused());
    const FastEvaluationConfiguration configuration = fast->GetConfiguration();
    EXPECT_EQ(configuration.computerId, 77u);
    EXPECT_EQ(configuration.reportUrl, "http://relay/report");
    EXPECT_EQ(configuration.relayUrl, "http://relay/");
    EXPECT_TRUE(configuration.fastEvalCompatible);
    EXPECT_EQ(configuration.administrators, std::vector<std::string>{"alice"});

    ASSERT_TRUE(http->Pause(100));
    ConfigureAndResumeHttpServerManager(registered);
    EXPECT_STREQ(reinterpret_cast<const char*>(http->GetMastheadLocation().LibPath().begin()),
                 "/masthead");
    EXPECT_TRUE(http->IsPaused());
    SetWorkerSetupServices(&services);
}

} // namespace
