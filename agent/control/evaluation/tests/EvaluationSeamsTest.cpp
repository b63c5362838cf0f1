#include "agent/control/evaluation/EvaluationSeams.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/evaluation/tests/EvaluationServicesBase.h"
#include "agent/sites/gather/GatherHookCalls.h"
#include "agent/sites/subscription/tests/QuietSubscriptionServices.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The process's evaluation manager over a clock that moves 7 us at every reading and a folder of
// its own for the saved states.
class SeamServices : public EvaluationServicesBase {
public:
    FileLocation StateFolder() override { return FileLocation(StdToUTF8Ref(folder.Path())); }
    TimeMark Now() override { return TimeMark(clock += 7); }

    Testing::TemporaryFolder folder;
    std::int64_t clock = 0;
};

class EvaluationSeamsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static SeamServices services;
        seamServices = &services;
        EvaluationManager::InstallServices(&services);
        InstallEvaluationSeams();
    }
    static SeamServices* seamServices;
};
SeamServices* EvaluationSeamsTest::seamServices = nullptr;

TEST_F(EvaluationSeamsTest, ASiteSetChangeDisturbsTheCycle) {
    EvaluationManager& manager = EvaluationManager::The();
    manager.m_cycleDisturbed = false;
    QuietSubscriptionServices<EvaluationSubscriptionServices> subscriptions;
    subscriptions.MarkSiteSetChanged();
    EXPECT_TRUE(manager.m_cycleDisturbed);
}

TEST_F(EvaluationSeamsTest, AGatherSwitchesToTheActionSites) {
    EvaluationManager& manager = EvaluationManager::The();
    manager.UpdateProcessingAction();
    ASSERT_FALSE(manager.GetProcessingAction());
    GatherHookCalls::SetProcessingAction();
    EXPECT_TRUE(manager.GetProcessingAction());
}

} // namespace
