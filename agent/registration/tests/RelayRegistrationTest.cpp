// Registering with a chosen relay: the routes to a relay and the handler of the current route,
// the loop test over stand-in relay queries, and registrations with one configured relay against
// the loopback relay.
#include "agent/registration/RelayRegistration.h"

#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/net/relayselect/RelayNames.h"
#include "agent/registration/tests/RelayRegistrationFixture.h"
#include "foundation/formats/url/URL.h"

#include <string>
#include <vector>

namespace {

class RelayRoutesTest : public RegistrationFixture {
protected:
    void ConfigureProxy(const std::string& server, std::uint32_t port, std::uint32_t tryDirect) {
        FakeOptionValues& values = RegistrationOptionValues();
        values.strings[3] = server;
        values.numeric[25] = port;
        values.numeric[68] = tryDirect;
        options().RefreshCommunicationControls(false);
    }
    static std::vector<std::string> Routes() {
        std::vector<std::string> routes;
        for (const RelayProxyRoute& route : ProxyList().routes)
            routes.push_back(route.host + "/" + std::to_string(route.port));
        return routes;
    }
    static std::string HandlerProxy() {
        const AuthenticationHandler handler = BuildAuthenticationHandlerFromProxyList(false);
        return std::string(reinterpret_cast<const char*>(handler.ProxyHost().begin()),
                           handler.ProxyHost().SizeInUnits()) +
               "/" + std::to_string(handler.ProxyPort());
    }
};

TEST_F(RelayRoutesTest, TryDirectOrdersTheRoutes) {
    struct Case {
        std::string server;
        std::uint32_t tryDirect;
        std::vector<std::string> routes;
    };
    const Case cases[] = {
        {"", 2, {":/0"}},
        {"proxy.example", 0, {"proxy.example/8080"}},
        {"proxy.example", 1, {"proxy.example/8080", ":/0"}},
        {"proxy.example", 2, {":/0", "proxy.example/8080"}},
    };
    for (const Case& c : cases) {
        ConfigureProxy(c.server, 8080, c.tryDirect);
        ProxyList().routes = {{"stale", 1}, {"stale", 2}};
        ProxyList().current = 1;
        InitializeProxyList(URLPath(), ProxyList());
        EXPECT_TRUE(ProxyList().initialized);
        EXPECT_EQ(ProxyList().current, 0u);
        EXPECT_EQ(Routes(), c.routes) << c.server << " try-direct " << c.tryDirect;
    }
}

TEST_F(RelayRoutesTest, HandlerFollowsTheCurrentRoute) {
    ConfigureProxy("proxy.example", 8080, 2);
    InitializeProxyList(URLPath(), ProxyList());
    // Try-direct 2: the first attempt goes direct, the second through the proxy.
    EXPECT_EQ(HandlerProxy(), "/0");
    ++ProxyList().current;
    EXPECT_EQ(HandlerProxy(), "proxy.example/8080");
    // Through the local relay there is never a proxy.
    const AuthenticationHandler local = BuildAuthenticationHandlerFromProxyList(true);
    EXPECT_TRUE(local.ProxyHost().IsEmpty());
    EXPECT_EQ(local.ProxyPort(), 0);
    // A route list that was never built means no proxy.
    ProxyList().routes.clear();
    ProxyList().current = 0;
    EXPECT_EQ(HandlerProxy(), "/0");
}

class RelayLoopTest : public RegistrationFixture {
protected:
    void SetUp() override {
        RegistrationFixture::SetUp();
        queries.getRelayInfo = [this](std::string_view name, const URLInfo&) {
            asked.emplace_back(name);
            return relayAnswers;
        };
        queries.getIdOfRelay = [this](std::string_view, const URLInfo&) { return relayId; };
        queries.isDescendant = [this](std::uint64_t, const URLInfo&) { return descendant; };
        SetRelayQueries(&queries);
    }
    void TearDown() override {
        SetRelayQueries(nullptr);
        RegistrationFixture::TearDown();
    }
    const std::string url = "http://alpha.beta:52311/cgi-bin/x";
    RelayQueries queries;
    std::vector<std::string> asked;
    bool relayAnswers = true;
    std::uint64_t relayId = 0;
    bool descendant = false;
};

TEST_F(RelayLoopTest, UnknownIdIsALoopWithoutAMessage) {
    const URLInfo info(StdToUTF8Ref(url));
    EXPECT_TRUE(IsLoop("alpha.beta:52311", info));
    EXPECT_TRUE(services.relaySelect.empty());
}

TEST_F(RelayLoopTest, DescendantsAreLoops) {
    const URLInfo info(StdToUTF8Ref(url));
    relayId = 7;
    descendant = true;
    EXPECT_TRUE(IsLoop("alpha.beta:52311", info));
    descendant = false;
    EXPECT_FALSE(IsLoop("alpha.beta:52311", info));
    EXPECT_EQ(services.relaySelect,
              (std::vector<std::string>{"This relay is a descendant.  Rejecting.",
                                        "This relay is not a descendant.  Accepting."}));
}

TEST_F(RelayLoopTest, RecentRelayMakingALoopIsRefusedBeforeAnyRequest) {
    const URLInfo info(StdToUTF8Ref(url));
    HostSelectorEntry entry;
    entry.hostName = "alpha.beta.";
    entry.address = IPAddressUnified(10, 1, 2, 3);
    entry.port = 52311;
    bool rejected = false, forwardFailed = false, badResponse = false;
    ClientMeasureLogger logger(LocationOf(folder.Child("measure.log")),
                               LocationOf(folder.Child("measure.tmp")),
                               LocationOf(folder.Child("measure.tim")));
    AuthenticationHandler handler;
    EXPECT_FALSE(
        Register(true, true, entry, info, rejected, forwardFailed, badResponse, logger, handler));
    EXPECT_EQ(asked, std::vector<std::string>{"alpha.beta:52311"});
    EXPECT_EQ(services.relaySelect,
              (std::vector<std::string>{"Attempt to select alpha.beta:52311",
                                        "Recent relay checking for loop.",
                                        "Rejecting relay because it would introduce a loop."}));
    EXPECT_FALSE(rejected || forwardFailed || badResponse);
}

TEST_F(RelayLoopTest, LocalRelayIsAskedAtTheRegistrationPort) {
    EXPECT_TRUE(IsLocalRelay(URLInfo(StdToUTF8Ref(url))));
    relayAnswers = false;
    EXPECT_FALSE(IsLocalRelay(URLInfo(StdToUTF8Ref(std::string("http://alpha.beta/x")))));
    EXPECT_FALSE(IsLocalRelay(URLInfo(StdToUTF8Ref(std::string("http://alpha.beta:99999/x")))));
    EXPECT_EQ(asked, (std::vector<std::string>{"127.0.0.1:52311", "127.0.0.1:80", "127.0.0.1:80"}));
}

TEST_F(RelayLoopTest, RelayAddressIsVerifiedByItsId) {
    const URLInfo masthead(StdToUTF8Ref(url));
    std::string ip = "stale";
    IPAddressUnified address;
    std::uint16_t port = 0;
    const auto verify = [&](const std::string& relay) {
        return ServerNameToIPAddressVerified(URLInfo(StdToUTF8Ref(relay)),
                                             ResolveHostAddressesOrderingMode::IPV4ThenIPV6,
                                             masthead, ip, address, port);
    };
    // Without a port nothing is looked up and nothing is written.
    EXPECT_EQ(verify("http://127.0.0.1/"), 1);
    EXPECT_EQ(ip, "");
    EXPECT_TRUE(services.relaySelect.empty());
    // An unknown id: not verified.
    EXPECT_EQ(verify("http://127.0.0.1:52311/"), 1);
    // One line for each address the resolver gave.
    ASSERT_FALSE(services.relaySelect.empty());
    for (const std::string& line : services.relaySelect)
        EXPECT_EQ(line, "Connection Validation failed. Unable to Confirm Relay.");
    relayId = 12;
    ASSERT_EQ(verify("http://127.0.0.1.:52311/"), 0);
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(address, IPAddressUnified(127, 0, 0, 1));
    EXPECT_EQ(port, 52311);
    // A port that is no number.
    services.relaySelect.clear();
    EXPECT_EQ(verify("http://127.0.0.1:5x/#frag"), 1);
    EXPECT_EQ(services.relaySelect,
              std::vector<std::string>{"URL format error http://127.0.0.1:5x/"});
}

class RelayRegistrationTest : public RelayRegistrationFixture {
protected:
    void SetUp() override {
        RelayRegistrationFixture::SetUp();
        // The registration CGI path, without its leading slash.
        RegistrationOptionValues().strings[8] = std::string(registrationPath + 1);
        actionSite = relay_->Url("/cgi-bin/x");
        options().SetActionSiteInfo(URL(StdToUTF8Ref(actionSite)));
        SetSelectedHostSelectorEntry(HostSelectorEntry());
    }
    HostSelectorEntry RelayEntry() const {
        HostSelectorEntry entry;
        entry.hostName = "127_0_0_1.";
        entry.address = IPAddressUnified(127, 0, 0, 1);
        entry.port = relay_->Port();
        entry.distanceLow = 3;
        entry.distanceHigh = 4;
        return entry;
    }
    std::string actionSite;
};

TEST_F(RelayRegistrationTest, RegistersWithOneConfiguredRelayAndRecordsIt) {
    const URLInfo info(StdToUTF8Ref(actionSite));
    bool rejected = false, forwardFailed = false, badResponse = false;
    const std::size_t before = Registrations(*relay_).size();
    ASSERT_TRUE(::Register(false, false, RelayEntry(), info, rejected, forwardFailed, badResponse,
                           *logger, auth))
        << ::testing::PrintToString(services.relaySelect) << ::testing::PrintToString(services.log)
        << ::testing::PrintToString(services.debug);
    EXPECT_FALSE(rejected || forwardFailed || badResponse);
    const std::string name = "127.0.0.1:" + std::to_string(relay_->Port());
    EXPECT_EQ(services.relaySelect.front(), "Attempt to select " + name);
    EXPECT_NE(
        std::find(services.relaySelect.begin(), services.relaySelect.end(), "Selection Complete"),
        services.relaySelect.end());
    EXPECT_EQ(SelectedHostSelectorEntry().hostName, "127_0_0_1.");
    EXPECT_EQ(LastSelectedHostSelectorEntry().port, relay_->Port());
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
    // The measured distances travel as the registration's hop limits.
    EXPECT_NE(LastRegistration().target.find("MinHops=3&MaxHops=4"), std::string::npos)
        << LastRegistration().target;
}

TEST_F(RelayRegistrationTest, FailedRegistrationLeavesTheSelection) {
    const URLInfo info(StdToUTF8Ref(actionSite));
    HostSelectorEntry dead = RelayEntry();
    dead.port = 1; // nothing listens there
    bool rejected = false, forwardFailed = false, badResponse = false;
    EXPECT_FALSE(
        ::Register(false, false, dead, info, rejected, forwardFailed, badResponse, *logger, auth));
    EXPECT_TRUE(SelectedHostSelectorEntry().hostName.empty());
    EXPECT_NE(std::find(services.relaySelect.begin(), services.relaySelect.end(),
                        "Failed registration attempt"),
              services.relaySelect.end());
}

TEST_F(RelayRegistrationTest, ManualMaximumTTLZeroLeavesTheSelectedRelay) {
    RegistrationOptionValues().numeric[32] = 0; // _ZELClient_RelaySelect_ManualMaximumTTLToPing
    HostSelectorEntry kept;
    kept.hostName = "kept.beta.";
    kept.port = 52311;
    SetSelectedHostSelectorEntry(kept);
    options().SetConfigurationMain(false);
    const URLInfo info(StdToUTF8Ref(actionSite));
    bool rejected = false, badResponse = false;
    AuthenticationHandler handler;
    const std::size_t before = Registrations(*relay_).size();
    ASSERT_TRUE(RegisterFromConfigurationAndSetSelectedHostToMain(info, rejected, badResponse,
                                                                  *logger, handler));
    EXPECT_EQ(SelectedHostSelectorEntry().hostName, "kept.beta.");
    EXPECT_EQ(LastSelectedHostSelectorEntry().hostName, "kept.beta.");
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
}

TEST_F(RelayRegistrationTest, MainTargetIsMeasuredAsTheSelectedRelay) {
    RegistrationOptionValues().numeric[32] = 255; // _ZELClient_RelaySelect_ManualMaximumTTLToPing
    HostSelectorEntry kept;
    kept.hostName = "kept.beta.";
    SetSelectedHostSelectorEntry(kept);
    options().SetConfigurationMain(false);
    const URLInfo info(StdToUTF8Ref(actionSite));
    bool rejected = false, badResponse = false;
    AuthenticationHandler handler;
    ASSERT_TRUE(RegisterFromConfigurationAndSetSelectedHostToMain(info, rejected, badResponse,
                                                                  *logger, handler));
    // Measured (ICMP allowed): the relay's own candidate; refused: the empty selection.
    const HostSelectorEntry& selected = SelectedHostSelectorEntry();
    EXPECT_TRUE(selected.hostName == "127_0_0_1." || selected.hostName.empty())
        << selected.hostName;
    if (!selected.hostName.empty()) {
        EXPECT_EQ(selected.port, relay_->Port());
    }
    EXPECT_EQ(LastSelectedHostSelectorEntry().hostName, selected.hostName);
}

TEST_F(RelayRegistrationTest, OrderingIsFixedAtItsFirstUse) {
    const ResolveHostAddressesOrderingMode first = GetResolveHostAddressesOrderingMode();
    RegistrationOptionValues().strings[39] =
        first == ResolveHostAddressesOrderingMode::IPV6ThenIPV4 ? "IPV4ThenIPV6" : "IPV6ThenIPV4";
    options().RefreshCommunicationControls(false);
    ASSERT_NE(options().GetIPFamilyPreferred(), first);
    EXPECT_EQ(GetResolveHostAddressesOrderingMode(), first);
}

TEST_F(RelayRegistrationTest, RegistersWithARelayUrl) {
    RegistrationOptionValues().numeric[32] = 255; // _ZELClient_RelaySelect_ManualMaximumTTLToPing
    const URLInfo info(StdToUTF8Ref(actionSite));
    const std::string relayUrl = "http://127.0.0.1:" + std::to_string(relay_->Port());
    bool rejected = false, badResponse = false;
    const std::size_t before = Registrations(*relay_).size();
    // Measured or not (ICMP may be refused here), the one candidate is the relay.
    ASSERT_TRUE(RegisterWithUrl(URLPath(StdToUTF8Ref(relayUrl)), false, false, info, rejected,
                                badResponse, *logger));
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
    EXPECT_EQ(SelectedHostSelectorEntry().hostName, "127_0_0_1.");
    EXPECT_EQ(SelectedHostSelectorEntry().port, relay_->Port());
    // Without a scheme or a host nothing is sent.
    for (const std::string bad : {"127.0.0.1:1", "http:///x", "", "http://[::1"}) {
        EXPECT_FALSE(RegisterWithUrl(URLPath(StdToUTF8Ref(bad)), false, false, info, rejected,
                                     badResponse, *logger))
            << bad;
    }
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
}

TEST_F(RelayRegistrationTest, StopRequestAbandonsARelayUrl) {
    const URLInfo info(StdToUTF8Ref(actionSite));
    // A named relay is looked up by name, where the stop request is checked.
    const std::string relayUrl = "http://localhost:" + std::to_string(relay_->Port());
    control.SetStopRequest(RegistrationFailure);
    bool rejected = false, badResponse = false;
    const std::size_t before = Registrations(*relay_).size();
    EXPECT_FALSE(RegisterWithUrl(URLPath(StdToUTF8Ref(relayUrl)), false, false, info, rejected,
                                 badResponse, *logger));
    EXPECT_EQ(Registrations(*relay_).size(), before);
    EXPECT_TRUE(SelectedHostSelectorEntry().hostName.empty());
    // Abandoned while the candidates are made, before any relay is tried.
    EXPECT_TRUE(services.relaySelect.empty()) << ::testing::PrintToString(services.relaySelect);
}

TEST(RelayCandidatesTest, OneCandidatePerAddressOfANumericRelay) {
    const std::string masthead = "http://10.1.2.3:52311/cgi-bin/x";
    const URLInfo info(StdToUTF8Ref(masthead));
    struct PluggedServices : RegistrationServicesDouble {
        PluggedServices() { SetRegistrationServices(this); }
        ~PluggedServices() { SetRegistrationServices(nullptr); }
    } services;
    FakeOptionValues& values = RegistrationOptionValues();
    OptionsManager::InstallOptionValues(values);
    const std::vector<HostSelectorEntry> candidates = MakeZELAgentHostListFromUrl(
        URLPath(StdToUTF8Ref(std::string("http://10.9.8.7:52311"))), [] {}, info);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].hostName, "10_9_8_7.");
    EXPECT_EQ(candidates[0].port, 52311);
    EXPECT_EQ(RelayLogicalName(candidates[0]), "10.9.8.7:52311");
    EXPECT_TRUE(MakeZELAgentHostListFromUrl(
                    URLPath(), [] {}, info)
                    .empty());
}

} // namespace
