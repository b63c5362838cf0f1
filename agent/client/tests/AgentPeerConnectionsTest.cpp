// The agent's peer wiring after a registration in the service loop: the relay may have given a
// new computer id or listen port, which the peer cache then takes; the rest of its start-up
// configuration stays; the deployment id comes from the action-site masthead. Under the C and
// C.UTF-8 locales.
#include "agent/client/AgentLoopServices.h"
#include "agent/client/LoopServices.h"
#include "agent/client/tests/ClientFixture.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/subscription/AddSite.h"

#include <filesystem>

namespace {

using namespace ClientTesting;

// Puts a cache of the test's in place of the agent's own for the test's length.
struct InstalledCache {
    explicit InstalledCache(VornhiveDownloadCache& cache) {
        VornhiveDownloadCache::Install(&cache);
    }
    ~InstalledCache() { VornhiveDownloadCache::Install(nullptr); }
    InstalledCache(const InstalledCache&) = delete;
    InstalledCache& operator=(const InstalledCache&) = delete;
};

// The options manager keeps the id and port in memory beyond a test: they are put back.
class AgentPeerConnectionsTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        OptionsManager& options = OptionsManager::The();
        computerId = options.ComputerId();
        listenPort = options.ListenPort();
        wakeOnLan = options.GetWOLNetInfo();
    }
    void TearDown() override {
        OptionsManager& options = OptionsManager::The();
        options.SetComputerId(computerId);
        options.SetListenPort(listenPort, wakeOnLan);
        ClientFixture::TearDown();
    }

    std::uint64_t computerId = 0;
    std::uint16_t listenPort = 0;
    std::string wakeOnLan;
};

TEST_P(AgentPeerConnectionsTest, TheCacheTakesTheIdAndPortOfTheLastRegistration) {
    VornhiveDownloadCache cache;
    const InstalledCache installed(cache);
    PeerCacheSettings started;
    started.enabled = true;
    started.computerId = 12345;
    started.listenPort = 6603;
    started.excludedSubnetList = "10.9.0.0/16";
    cache.ConfigurePeerCache(started);

    OptionsManager& options = OptionsManager::The();
    options.SetComputerId(22345);
    options.SetListenPort(6100, "");
    MakeAgentPeerConnections()->ReconfigurePeerCache();
    const PeerCacheSettings now = cache.GetSettings();
    EXPECT_EQ(now.computerId, 22345u);
    EXPECT_EQ(now.listenPort, 6100);
    EXPECT_TRUE(now.enabled);
    EXPECT_EQ(now.excludedSubnetList, "10.9.0.0/16");
}

// At start-up the cache takes the deployment id (the site serial number) of the action-site
// masthead; only a masthead that cannot be loaded leaves it 0, with the line that says so.
TEST_P(AgentPeerConnectionsTest, StartUpTakesTheDeploymentIdOfTheActionSiteMasthead) {
    UseDeploymentMasthead();
    Masthead masthead;
    ASSERT_TRUE(ParseMasthead(LocationOf(init.masthead), masthead, false));
    ASSERT_NE(masthead.siteSerialNumber, 0u);
    const std::string unable = "Vornhive: Unable to retrieve Deployment ID. Continuing without it.";
    struct Case {
        std::string masthead; // the bytes of the action-site masthead; none when empty
        std::uint32_t id;
    };
    for (const Case& c : {Case{ReadFile(init.masthead), masthead.siteSerialNumber}, Case{"", 0},
                          Case{"not a masthead\n", 0}}) {
        std::filesystem::remove(init.masthead);
        if (!c.masthead.empty()) WriteFile(init.masthead, c.masthead);
        Log::ResetForTest();
        VornhiveDownloadCache cache;
        cache.UpdateDeploymentId(77);
        const InstalledCache installed(cache);
        ConfigureAgentPeerCache(OptionsManager::The());
        EXPECT_EQ(cache.GetDeploymentId(), c.id) << c.masthead.size();
        EXPECT_EQ(Has(AgentLog(), unable), c.id == 0) << AgentLog();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentPeerConnectionsTest, testing::Values("C", "C.UTF-8"));

} // namespace
