// The compliance interface in this form: no request waits or asks for an action, the pause and
// the completed evaluation cycle are kept, and a replacement installed for tests answers until
// removed.
#include "agent/ui/compliance/ClientAPIManager.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientAPIManager, TakesNoRequestsAndKeepsItsPause) {
    ClientAPIManager manager;
    EXPECT_FALSE(manager.HasWork());
    EXPECT_FALSE(manager.IsProcessingRequestFast());
    EXPECT_EQ(manager.GetPendingActionID(), 0u);
    EXPECT_EQ(manager.DoWork(TimeInterval::Millisecond() * 100), TimeInterval());

    EXPECT_FALSE(manager.IsPaused());
    manager.Pause();
    EXPECT_TRUE(manager.IsPaused());
    manager.Resume();
    EXPECT_FALSE(manager.IsPaused());

    EXPECT_FALSE(manager.IsEvaluationComplete());
    manager.SetEvaluationComplete();
    EXPECT_TRUE(manager.IsEvaluationComplete());
}

class PendingAction : public ClientAPIManager {
public:
    std::uint64_t GetPendingActionID() override { return 88; }
};

TEST(ClientAPIManager, AnInstalledManagerAnswersUntilRemoved) {
    PendingAction replacement;
    ClientAPIManager& own = ClientAPIManager::The();
    ClientAPIManager::Install(&replacement);
    EXPECT_EQ(ClientAPIManager::The().GetPendingActionID(), 88u);
    ClientAPIManager::Install(nullptr);
    EXPECT_EQ(&ClientAPIManager::The(), &own);
    EXPECT_EQ(ClientAPIManager::The().GetPendingActionID(), 0u);
}

} // namespace
