// The agent's inspector context over the agent's own evaluation manager and upload worker.
#include "agent/main/inspection/AgentTarnelServices.h"

#include "agent/control/evaluation/AgentEvaluationServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/evaluator/tests/QuietPortHelper.h"
#include "agent/main/upload/UploadManager.h"
#include "files/inspectors/client/Client.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;

class SilentUploadLog final : public UploadManagerLog {
public:
    void LogMessage(const UStringRef<UTF8>&) override {}
    void LogDebugMessage(const UStringRef<UTF8>&) override {}
};

class AgentContext : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        folder.WriteFile("ZELClient", "agent");
        StoragePath::SetExecutableLocation(FileLocation(StdToUTF8Ref(folder.Child("ZELClient"))));
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Path())));
        ResetClientForTesting();
        InstallAgentTarnelServices();
    }
    void TearDown() override {
        TarnelServices::Install(nullptr);
        ResetClientForTesting();
        StoragePath::Reset();
    }

    ScopedLocale locale;
    TemporaryFolder folder;
    QuietPortHelper helper;
    TarnelContext context{helper};
};

TEST_P(AgentContext, TheClientsTimesAreTheEvaluationManagers) {
    EvaluationManager::The().SetLastReportTime(Instant(1700000000LL * 1000000));
    EXPECT_EQ(RelevanceAnswer("last report time of client", &context),
              "Tue, 14 Nov 2023 22:13:20 +0000");
    EXPECT_EQ(context.GetEvaluationTimeIntervals(),
              EvaluationManager::SGetEvaluationTimeIntervals().data());
    EXPECT_EQ(context.GetMaxCycleTimeInterval(), EvaluationManager::SGetMaxCycleTimeInterval());
}

TEST_P(AgentContext, TheUploadStatusIsTheUploadWorkersProgressWhileItIsPublished) {
    SilentUploadLog log;
    UploadManagerEnvironment environment;
    environment.bufferFolder = folder.Child("Upload");
    UploadManager manager("upload", log, true, "", environment);
    AutoUString<UTF8> status;
    EXPECT_FALSE(context.GetUploadStatusString(status));
    {
        PublishedUploadManager published(manager);
        manager.SetUploadProgress("Uploading 1 of 2", false);
        ASSERT_TRUE(context.GetUploadStatusString(status));
        EXPECT_EQ(UTF8ToStd(status), "Uploading 1 of 2");
    }
    EXPECT_FALSE(context.GetUploadStatusString(status));
}

// The agent's context paces the background evaluation: the modes' trickle sleep reaches it.
TEST_P(AgentContext, TheAgentsContextIsTheEvaluationsPortAndTheAdviceListsContext) {
    AgentEvaluationServices evaluation;
    InstallAgentInspectorContext(evaluation);
    TarnelContext& agent = TheAgentInspectorContext();
    EXPECT_EQ(&TheAgentInspectorContext(), &agent);
    evaluation.SetSleepMultiplier(32);
    EXPECT_EQ(agent.TimingPort().SlowTrickleSleep(), TimeInterval(32000));
    evaluation.SetTrickle(true);
    EXPECT_TRUE(agent.TimingPort().Trickle());
    evaluation.SetTrickle(false);
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentContext, testing::Values("C", "C.UTF-8"));

} // namespace
