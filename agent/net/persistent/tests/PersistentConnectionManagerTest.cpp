// The persistent connection's manager in this form: the settings it was configured with, the
// enabled flag, the heartbeats and the reachability flag, read from another thread as the
// user-interface manager's listener does; a replacement installed for tests.
#include "agent/net/persistent/PersistentConnectionManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PersistentConnectionManager, KeepsWhatItIsGiven) {
    PersistentConnectionManager manager;
    EXPECT_FALSE(manager.IsEnabled());
    EXPECT_FALSE(manager.StartPersistentUDPListener(52311));

    PersistentConnectionData data;
    data.enabled = true;
    data.listenPort = 52311;
    data.computerId = 4242;
    data.retryLimit = 100;
    data.retryIntervalSeconds = 1;
    manager.ConfigurePersistentConnection(data, true);
    EXPECT_TRUE(manager.IsEnabled());
    const PersistentConnectionData kept = manager.GetConfiguration();
    EXPECT_EQ(kept.listenPort, 52311);
    EXPECT_EQ(kept.computerId, 4242u);
    EXPECT_EQ(kept.retryLimit, 100);
    EXPECT_EQ(kept.retryIntervalSeconds, 1u);

    // The loop turns the manager off when the setting went off.
    manager.SetEnabled(false);
    EXPECT_FALSE(manager.IsEnabled());

    manager.ReceivedHeartbeat(600);
    manager.ReceivedHeartbeat(900);
    EXPECT_EQ(manager.GetHeartbeatIntervalSeconds(), 900u);
    EXPECT_EQ(manager.GetHeartbeatCount(), 2u);

    bool seen = false;
    std::thread listener([&] { seen = manager.GetUDPMessageReceived(); });
    listener.join();
    EXPECT_FALSE(seen);
    manager.SetUDPMessageReceived(true);
    std::thread again([&] { seen = manager.GetUDPMessageReceived(); });
    again.join();
    EXPECT_TRUE(seen);
}

TEST(PersistentConnectionManager, AnInstalledManagerAnswersUntilRemoved) {
    PersistentConnectionManager replacement;
    PersistentConnectionManager& own = PersistentConnectionManager::The();
    PersistentConnectionManager::Install(&replacement);
    EXPECT_EQ(&PersistentConnectionManager::The(), &replacement);
    PersistentConnectionManager::Install(nullptr);
    EXPECT_EQ(&PersistentConnectionManager::The(), &own);
}

} // namespace
