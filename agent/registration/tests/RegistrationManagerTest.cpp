// The registration manager: running on the old id, the client-authentication step after a
// registration (key exchange, certificate renewal, mailbox) and the refresh decision with the
// relay chain's answer.
#include "agent/registration/tests/RelayRegistrationFixture.h"

#include "agent/registration/tests/ClientAuthenticationBase.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The agent's action-site masthead lies in a folder of this program's own: its location is
// fixed at its first use, so it is named before any test runs.
Testing::TemporaryFolder& ActionMastheadFolder() {
    static Testing::TemporaryFolder folder;
    return folder;
}
std::string ActionMastheadFile() {
    return ActionMastheadFolder().Child("actionsite.azqm");
}
const bool cActionMastheadNamed = [] {
    return ::setenv("ZELClientActionMastheadPath", ActionMastheadFile().c_str(), 1) == 0;
}();

// Client authentication with a certificate or not, and exchanges that answer as told.
struct ClientAuthenticationDouble : ClientAuthenticationBase {
    bool haveCertificate = false;
    bool exchangeSucceeds = false;
    std::uint64_t idAfterExchange = 0;
    bool updateSucceeds = true;
    bool readyForShaNext = false;
    TimeInterval validity{0};
    Instant notAfter{0};
    std::vector<std::string> calls;
    std::vector<bool> usingAuthentication;

    bool HaveAuthenticationCertificate() override { return haveCertificate; }
    std::string SignEndpointData(std::string_view data) override {
        return haveCertificate ? "5167" + std::to_string(data.size()) : "";
    }
    bool GetAuthenticationCertificate(std::uint64_t& computerId, const FileLocation&,
                                      const FileLocation&, AuthenticationHandler&, bool, bool, bool,
                                      std::string_view, std::string& message) override {
        calls.push_back("exchange " + std::to_string(computerId));
        if (!exchangeSucceeds) {
            computerId = idAfterExchange;
            message = "unknown computer";
            return false;
        }
        haveCertificate = true;
        return true;
    }
    bool UpdateAuthenticationCertificate(std::uint64_t& computerId, const FileLocation&,
                                         const FileLocation&, AuthenticationHandler&, bool, bool,
                                         std::string_view, std::string& message) override {
        calls.push_back("update " + std::to_string(computerId));
        if (!updateSucceeds) message = "busy";
        return updateSucceeds;
    }
    void SetClientUsingAuthentication(bool value) override { usingAuthentication.push_back(value); }
    bool ReadyForShaNextClientCert() override { return readyForShaNext; }
    TimeInterval ClientCertValidityPeriod() override { return validity; }
    Instant ClientCertNotAfter() override { return notAfter; }
};

constexpr std::int64_t day = 24LL * 3600 * 1000000;

class RegistrationManagerTest : public RelayRegistrationFixture {
protected:
    void SetUp() override {
        RelayRegistrationFixture::SetUp();
        ClientAuthentication::Set(&authentication);
        const std::string addrPort = "127.0.0.1:" + std::to_string(relay_->Port());
        options().SetActionSiteInfo(URL(StdToUTF8Ref("http://" + addrPort + "/cgi-bin/x")));
        options().SetConfiguration(false, URLPath(StdToUTF8Ref(addrPort)));
    }
    void AuthenticationCompatibleRelay() {
        relay_->Set("version", "8.5.595.0");
        StoreVersions("8.5.595.0", "8.5.595.0");
    }

    ClientAuthenticationDouble authentication;
};

TEST_F(RegistrationManagerTest, UseOldId) {
    EXPECT_FALSE(manager.UseOldId(true));
    EXPECT_FALSE(control.IsUnregistered());
    options().SetComputerId(9);
    EXPECT_TRUE(manager.UseOldId(true));
    EXPECT_TRUE(control.IsUnregistered());
}

// The MAC list is signed only for a known computer with a certificate.
TEST_F(RegistrationManagerTest, SignatureHeader) {
    services.relevance["concatenation \"_\" of elements of set of mac addresses of ipv4or6 "
                       "interfaces whose ( exists mac address of it and length of mac address of "
                       "it = 17 ) of adapters of network"] = "00:11:22:33:44:55";
    authentication.haveCertificate = true;
    Register();
    EXPECT_FALSE(LastRegistration().Header("x-tarnel-ridezevi-register-signature"));
    options().SetComputerId(12345);
    Register();
    EXPECT_EQ(LastRegistration().Header("x-tarnel-ridezevi-register-signature"), "516717");
    authentication.haveCertificate = false;
    Register();
    EXPECT_FALSE(LastRegistration().Header("x-tarnel-ridezevi-register-signature"));
}

TEST_F(RegistrationManagerTest, OlderRelayIsNotAuthenticationCompatible) {
    ASSERT_TRUE(Register().registered);
    EXPECT_TRUE(services.Logged("Server and/or Relay is not AuthenticationCompatible"));
    EXPECT_TRUE(authentication.calls.empty());
    EXPECT_EQ(authentication.usingAuthentication, std::vector<bool>{false});
}

TEST_F(RegistrationManagerTest, FailedExchangeLeavingIdZeroResetsTheId) {
    AuthenticationCompatibleRelay();
    relay_->Set("computerid-value", "123,4,52311");
    options().SetComputerId(123);
    ASSERT_TRUE(Register().registered);
    EXPECT_EQ(authentication.calls, std::vector<std::string>{"exchange 123"});
    EXPECT_TRUE(services.Logged("Failed automatic client authentication key exchange with server "
                                "message: unknown computer"));
    EXPECT_TRUE(services.Logged("Resetting computer ID"));
    EXPECT_EQ(options().ComputerId(), 0u);
    EXPECT_TRUE(control.GetClientResetPending());
}

TEST_F(RegistrationManagerTest, ExchangeThenMailboxAndChangedIdForcesAnExchange) {
    AuthenticationCompatibleRelay();
    authentication.exchangeSucceeds = true;
    manager.DoClientAuth(5, auth, false);
    EXPECT_TRUE(services.Logged("Completed automatic client authentication key exchange."));
    EXPECT_TRUE(services.Logged("Client has an AuthenticationCertificate"));
    EXPECT_EQ(services.calls, std::vector<std::string>{"CreateMailbox"});
    // Held certificate, same id: no exchange; a changed id: a new one.
    manager.DoClientAuth(5, auth, false);
    EXPECT_EQ(authentication.calls.size(), 1u);
    manager.DoClientAuth(6, auth, true);
    EXPECT_EQ(authentication.calls.back(), "exchange 6");
    EXPECT_EQ(authentication.usingAuthentication, (std::vector<bool>{true, true, true}));
}

TEST_F(RegistrationManagerTest, RenewalByExpiry) {
    AuthenticationCompatibleRelay();
    authentication.haveCertificate = true;
    authentication.validity = TimeInterval(398 * day);
    const CertificateRefreshSettings noMaximum(TimeInterval(0), TimeInterval(0));
    const CertificateRefreshSettings sameValidity(TimeInterval(398 * day), TimeInterval(0));
    EXPECT_EQ(sameValidity.refreshBefore.Microseconds(), 45 * day);
    struct Case {
        std::int64_t remainingDays;
        const CertificateRefreshSettings* settings;
        bool renew;
    };
    const Case cases[] = {
        {1, &noMaximum, false},
        {46, &sameValidity, false},
        {45, &sameValidity, true},
        {44, &sameValidity, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remainingDays);
        authentication.notAfter = services.now + TimeInterval(c.remainingDays * day);
        EXPECT_EQ(manager.ShouldRefreshCertificate(auth, *c.settings), c.renew);
    }
    // Without the masthead's fields (the default services) nothing is renewed.
    authentication.notAfter = services.now;
    manager.DoClientAuth(5, auth, false);
    EXPECT_TRUE(authentication.calls.empty());
}

TEST_F(RegistrationManagerTest, RenewalForANewValidityAsksTheRelayChain) {
    AuthenticationCompatibleRelay();
    authentication.haveCertificate = true;
    authentication.validity = TimeInterval(3650 * day);
    authentication.notAfter = services.now + TimeInterval(3000 * day);
    const CertificateRefreshSettings settings(TimeInterval(398 * day), TimeInterval(0));
    EXPECT_TRUE(manager.ShouldRefreshCertificate(auth, settings));
    EXPECT_TRUE(services.LoggedStart("The current Client certificate validity ("));
    for (const char* status : {"2", "yes"}) {
        relay_->Set("chain-status", status);
        EXPECT_FALSE(manager.ShouldRefreshCertificate(auth, settings));
    }
    relay_->Set("chain-status", "1");
    EXPECT_TRUE(std::find(services.debug.begin(), services.debug.end(),
                          "The Client certificate should be updated with a new one of different "
                          "validity, but the current relay chain is not fully upgraded.") !=
                services.debug.end());
    authentication.readyForShaNext = true;
    StoreVersions("9.1.316.0", "9.1.316.0");
    EXPECT_TRUE(manager.ShouldRefreshCertificate(
        auth, CertificateRefreshSettings(TimeInterval(0), TimeInterval(0))));
}

// The deployment's masthead with more `zeldeploy make` arguments.
std::unique_ptr<LoopbackRelay> RelayWithMasthead(std::vector<std::string> arguments) {
    LoopbackRelayOptions options;
    options.makeArguments = std::move(arguments);
    return std::make_unique<LoopbackRelay>(options);
}

TEST_F(RegistrationManagerTest, CertificateSettingsAreReadFromTheSignedMasthead) {
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    const auto both = RelayWithMasthead({"--client-certificate-max-validity", "398 days",
                                         "--client-certificate-refresh-before", "1 day, 12:00:00"});
    const auto validityOnly = RelayWithMasthead({"--client-certificate-max-validity", "30 days"});
    const auto altered = RelayWithMasthead(
        {"--client-certificate-max-validity", "398 days", "--fault", "altered-masthead"});
    struct Case {
        const char* name;
        std::string masthead;
        std::int64_t validity, refreshBefore;
        bool unread;
    };
    const Case cases[] = {
        {"both fields", both->MastheadPath(), 398 * day, 36 * 3600 * 1000000LL, false},
        {"validity only", validityOnly->MastheadPath(), 30 * day, 45 * day, false},
        {"neither field", relay_->MastheadPath(), 0, 45 * day, false},
        // The values of a masthead that does not verify are not taken.
        {"altered after signing", altered->MastheadPath(), 0, 45 * day, true},
        {"no masthead", folder.Child("absent.azqm"), 0, 45 * day, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.debug.clear();
        const CertificateRefreshSettings settings(LocationOf(c.masthead));
        EXPECT_EQ(settings.clientCertificateValidity.Microseconds(), c.validity);
        EXPECT_EQ(settings.refreshBefore.Microseconds(), c.refreshBefore);
        ASSERT_EQ(services.debug.size(), c.unread ? 1u : 0u);
        if (c.unread) {
            EXPECT_EQ(
                services.debug[0].rfind(
                    "The client certificate settings could not be read from the masthead: ", 0),
                0u)
                << services.debug[0];
        }
    }
}

// The services' default reads the action-site masthead: its fields decide the renewal, and
// without a validity field nothing is renewed.
TEST_F(RegistrationManagerTest, RenewalFollowsTheActionSiteMasthead) {
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    ASSERT_TRUE(cActionMastheadNamed);
    AuthenticationCompatibleRelay();
    authentication.haveCertificate = true;
    authentication.validity = TimeInterval(398 * day);
    const auto withFields =
        RelayWithMasthead({"--client-certificate-max-validity", "398 days",
                           "--client-certificate-refresh-before", "1 day, 12:00:00"});
    std::filesystem::copy_file(withFields->MastheadPath(), ActionMastheadFile(),
                               std::filesystem::copy_options::overwrite_existing);
    // Two days left: outside the masthead's day and a half (inside the default 45 days).
    authentication.notAfter = services.now + TimeInterval(2 * day);
    manager.DoClientAuth(5, auth, false);
    EXPECT_TRUE(authentication.calls.empty());
    authentication.notAfter = services.now + TimeInterval(day);
    manager.DoClientAuth(5, auth, false);
    EXPECT_EQ(authentication.calls, std::vector<std::string>{"update 5"});
    EXPECT_TRUE(services.Logged("Completed Client certificate update."));

    std::filesystem::copy_file(relay_->MastheadPath(), ActionMastheadFile(),
                               std::filesystem::copy_options::overwrite_existing);
    authentication.notAfter = services.now;
    manager.DoClientAuth(5, auth, false);
    EXPECT_EQ(authentication.calls.size(), 1u);
    EXPECT_TRUE(services.debug.empty());
    std::filesystem::remove(ActionMastheadFile());
}

// The deployment record the inspectors read: nothing of a server before a registration; after
// one, the versions, the server the agent registered through (without the "/" the relay control
// server keeps) and whether both server and relay authenticate clients.
TEST_F(RegistrationManagerTest, TheDeploymentRecordFollowsTheRegistration) {
    InspectorDeploymentData before;
    manager.GetDeploymentData(&before);
    EXPECT_EQ(before.registrationServerVersion, "");
    EXPECT_EQ(before.relayVersion, "");
    EXPECT_FALSE(before.relayUsingAuthentication);
    EXPECT_EQ(before.computerId, 0u);
    EXPECT_EQ(before.lastRelaySelectTime, 0);
    EXPECT_NE(before.apparentServerDate, 0);
    EXPECT_EQ(before.signatureHashAlgorithms, (std::vector<std::string>{"sha256", "sha1"}));
    EXPECT_EQ(before.effectiveSignatureHashAlgorithm, "sha256");

    ASSERT_TRUE(Register().registered);
    InspectorDeploymentData older;
    manager.GetDeploymentData(&older);
    EXPECT_EQ(older.registrationServerVersion, "8.5.594.0");
    EXPECT_FALSE(older.relayUsingAuthentication);

    AuthenticationCompatibleRelay();
    ASSERT_TRUE(Register().registered);
    InspectorDeploymentData after;
    manager.GetDeploymentData(&after);
    EXPECT_EQ(after.registrationServerVersion, "8.5.595.0");
    EXPECT_EQ(after.relayVersion, "8.5.595.0");
    EXPECT_TRUE(after.relayUsingAuthentication);
    EXPECT_EQ(options().RelayControlServer().back(), '/');
    EXPECT_EQ(after.registrationServerName, "127.0.0.1:" + std::to_string(relay_->Port()));
    EXPECT_EQ(after.downloadServerName, "");
    options().SetComputerId(777);
    manager.GetDeploymentData(&after);
    EXPECT_EQ(after.computerId, 777u);
}

TEST_F(RegistrationManagerTest, TheRootServerIsTheRecordedServerElseTheRegistrationAuthority) {
    InspectorDeploymentData never;
    manager.GetDeploymentData(&never);
    EXPECT_EQ(never.rootServerHostName, "127.0.0.1:" + std::to_string(relay_->Port()));
    EXPECT_EQ(never.rootServerId, 0u);

    relay_->Set("server", "42;root-a.example:52311/path/more");
    ASSERT_TRUE(Register().registered);
    InspectorDeploymentData named;
    manager.GetDeploymentData(&named);
    EXPECT_EQ(named.rootServerHostName, "root-a.example:52311");
    EXPECT_EQ(named.rootServerId, 42u);

    // A registration that names no server: the registration URL's authority again.
    relay_->Set("server", "43");
    ASSERT_TRUE(Register().registered);
    InspectorDeploymentData unnamed;
    manager.GetDeploymentData(&unnamed);
    EXPECT_EQ(unnamed.rootServerHostName, "127.0.0.1:" + std::to_string(relay_->Port()));
    EXPECT_EQ(unnamed.rootServerId, 43u);
}

} // namespace
