#include "agent/control/evaluation/EvaluationSeams.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/gather/tests/FakeGatherServices.h"
#include "agent/registration/EvaluationRegistrationServices.h"
#include "agent/reports/EvaluationReportServices.h"
#include "agent/sites/gather/GatherHookCalls.h"
#include "agent/sites/subscription/tests/QuietSubscriptionServices.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace {

// The process's evaluation manager over a clock that moves 7 us at every reading and a folder of
// its own for the saved states.
class SeamServices : public EvaluationServices {
public:
    FileLocation StateFolder() override { return FileLocation(StdToUTF8Ref(folder.Path())); }
    TimeMark Now() override { return TimeMark(clock += 7); }

    Testing::TemporaryFolder folder;
    std::int64_t clock = 0;
};

// The evaluation the start-up hands to registration: it names what it was asked.
bool EvaluateForTest(std::string_view expression, std::string& out) {
    out += "evaluated " + std::string(expression);
    return expression != "fails";
}

class EvaluationSeamsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static SeamServices services;
        seamServices = &services;
        EvaluationManager::InstallServices(&services);
        InstallEvaluationSeams();
        InstallEvaluationReportServices();
        InstallEvaluationRegistrationServices(&EvaluateForTest);
    }
    static SeamServices* seamServices;
};
SeamServices* EvaluationSeamsTest::seamServices = nullptr;

TEST_F(EvaluationSeamsTest, APostedReportRaisesTheLastReportTime) {
    Reporting().SetLastReportTime(Instant(1700000000000000LL));
    Reporting().SetLastReportTime(Instant(1600000000000000LL));
    EXPECT_EQ(EvaluationManager::SGetLastReportTime(), Instant(1700000000000000LL));
}

TEST_F(EvaluationSeamsTest, RegistrationEvaluatesThroughTheGivenEvaluation) {
    std::string out;
    EXPECT_TRUE(Registration().EvaluateRelevanceAsString("1 = 1", out));
    EXPECT_EQ(out, "evaluated 1 = 1");
    EXPECT_FALSE(Registration().EvaluateRelevanceAsString("fails", out));
}

TEST_F(EvaluationSeamsTest, RelaySelectionAndSiteSetChangesDisturbTheCycle) {
    EvaluationManager& manager = EvaluationManager::The();
    manager.m_cycleDisturbed = false;
    Registration().SetEvaluationCycleFlag();
    EXPECT_TRUE(manager.m_cycleDisturbed);
    manager.m_cycleDisturbed = false;
    QuietSubscriptionServices<EvaluationSubscriptionServices> subscriptions;
    subscriptions.MarkSiteSetChanged();
    EXPECT_TRUE(manager.m_cycleDisturbed);
}

// Registration asks for the mailbox site once the agent holds its authentication certificate:
// the gather manager creates it when the server supports one and marks it to gather.
TEST_F(EvaluationSeamsTest, RegistrationCreatesTheMailboxThroughTheGatherManager) {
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
    } services;
    GatherManager::The().SetServices(&services);
    Registration().CreateMailbox();
    EXPECT_EQ(services.created, 0); // the server has no mailboxes
    services.compatible = true;
    Registration().CreateMailbox();
    EXPECT_EQ(services.created, 1);
    EXPECT_EQ(services.gatherRequests, 1);
    EXPECT_EQ(services.log, std::vector<std::string>{"Created mailboxsite and marking to gather"});
    GatherManager::The().SetServices(nullptr);
}

TEST_F(EvaluationSeamsTest, AGatherSwitchesToTheActionSites) {
    EvaluationManager& manager = EvaluationManager::The();
    manager.UpdateProcessingAction();
    ASSERT_FALSE(manager.GetProcessingAction());
    GatherHookCalls::SetProcessingAction();
    EXPECT_TRUE(manager.GetProcessingAction());
}

TEST_F(EvaluationSeamsTest, TheControlManagersSleepIsChargedAsSleep) {
    EvaluationManager& manager = EvaluationManager::The();
    const TimeInterval before = manager.EvaluationTimeIntervals()[1];
    const unsigned long kind = manager.StartEvaluationTimeInterval(8);
    ControlManager::The().Sleep(1, 1, false);
    EXPECT_GT(manager.EvaluationTimeIntervals()[1], before);
    EXPECT_EQ(manager.CurrentIntervalKind(), 8UL);
    manager.StartEvaluationTimeInterval(kind);
}

TEST_F(EvaluationSeamsTest, TheControlManagerSavesTheEvaluationStates) {
    EvaluationControlServices control;
    control.SaveEvaluationStates();
    EXPECT_TRUE(std::filesystem::exists(seamServices->folder.Child("__EMSerialization")));
    // A kind out of range, negative included, changes nothing.
    const unsigned long current = EvaluationManager::The().CurrentIntervalKind();
    EXPECT_EQ(control.StartEvaluationTimeInterval(-1), static_cast<int>(current));
    EXPECT_EQ(EvaluationManager::The().CurrentIntervalKind(), current);
}

} // namespace
