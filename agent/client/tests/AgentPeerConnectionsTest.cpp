// The agent's peer wiring after a registration in the service loop: the relay may have given a
// new computer id or listen port, which the peer cache then takes; the rest of its start-up
// configuration stays. Under the C and C.UTF-8 locales.
#include "agent/client/AgentLoopServices.h"
#include "agent/client/LoopServices.h"
#include "agent/client/tests/ClientFixture.h"
#include "agent/net/peers/VornhiveDownloadCache.h"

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

INSTANTIATE_TEST_SUITE_P(Locales, AgentPeerConnectionsTest, testing::Values("C", "C.UTF-8"));

} // namespace
