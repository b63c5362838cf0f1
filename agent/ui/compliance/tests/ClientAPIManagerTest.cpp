// The compliance interface in this form: no request waits or asks for an action, the pause and
// the completed evaluation cycle are kept, and a replacement installed for tests answers until
// removed.
#include "agent/ui/compliance/ClientAPIManager.h"

#include "agent/ui/compliance/tests/RecordingClientAPIManager.h"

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

TEST(ClientAPIManager, AnInstalledManagerAnswersUntilRemoved) {
    RecordingClientAPIManager replacement;
    replacement.pendingAction = 88;
    ClientAPIManager& own = ClientAPIManager::The();
    {
        ScopedClientAPIManager installed(replacement);
        EXPECT_EQ(ClientAPIManager::The().GetPendingActionID(), 88u);
        ClientAPIManager::The().Pause();
        EXPECT_TRUE(ClientAPIManager::The().IsPaused());
    }
    EXPECT_EQ(replacement.calls, (std::vector<std::string>{"pending-action", "pause"}));
    EXPECT_EQ(&ClientAPIManager::The(), &own);
    EXPECT_EQ(ClientAPIManager::The().GetPendingActionID(), 0u);
}

} // namespace
