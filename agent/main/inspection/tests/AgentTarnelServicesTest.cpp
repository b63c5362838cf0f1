// The agent's inspector context over the agent's own evaluation manager, property manager,
// upload worker, options (the system data) and control manager (the stop request and the
// cloud-data refresh flag).
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/main/inspection/tests/AgentShareTarnelServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/AgentEvaluationServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/control/properties/tests/PropertyServicesBase.h"
#include "agent/eval/context/tests/TarnelServicesFixture.h"
#include "agent/main/upload/UploadManager.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"
#include "files/analysis/MemoryFile.h"
#include "files/inspectors/client/Client.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;

class SilentUploadLog final : public UploadManagerLog {
public:
    void LogMessage(const UStringRef<UTF8>&) override {}
    void LogDebugMessage(const UStringRef<UTF8>&) override {}
};

class AgentContext : public TarnelServicesFixture {
protected:
    void InstallServices() override {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Path())));
        Testing::InstallAgentShareTarnelServices();
    }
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

// The system row gives the options' action-lock controller as inspectors read it.
TEST_P(AgentContext, TheSystemDataIsTheOptionsActionLockController) {
    static FakeOptionValues values;
    OptionsManager::InstallOptionValues(values);
    const InspectorSystemContext& system = context;
    InspectorSystemData data;
    for (const auto& [text, controller] :
         {std::pair{"console", 1u}, std::pair{"nobody", 2u}, std::pair{"client", 0u}}) {
        OptionsManager::The().SetActionLockController(text);
        ASSERT_TRUE(system.GetInspectorSystemData(&data));
        EXPECT_EQ(data.ActionLockController, controller) << text;
    }
    EXPECT_FALSE(system.GetInspectorSystemData(nullptr));
}

// The cloud context reads the control manager's refresh flag and clears it after every call.
TEST_P(AgentContext, TheCloudRefreshFlagIsTheControlManagersAndEveryCallClearsIt) {
    ControlManager& control = ControlManager::The();
    const CloudInspectorContext& cloud = context;
    EXPECT_FALSE(cloud.GetCloudDataRefresh());
    control.SetCloudDataRefresh();
    EXPECT_TRUE(cloud.GetCloudDataRefresh());
    EXPECT_EQ(cloud.GetCloudInspectorData(CloudProviderName::Other).provider,
              CloudProviderName::Other);
    EXPECT_FALSE(control.GetCloudDataRefresh());
    EXPECT_FALSE(TarnelServices::Current().GetStopRequest());
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentContext, testing::Values("C", "C.UTF-8"));

// A property of the message at `index`, whose evaluation asks the agent's context for the
// current analysis (the content-message operation an inspector calls) and keeps the answer.
class CurrentAnalysisProbe : public PropertyServicesBase {
public:
    CurrentAnalysisProbe(TarnelContext& context, std::uint32_t index)
        : context(context), index(index) {}
    std::string ReadPropertyText(const AnalysisPropertyList&, const AnalysisProperty&,
                                 std::uint32_t& at) override {
        at = index;
        return "true";
    }
    bool AskProperty(std::uint64_t, const std::string&, LineReceiver&) override {
        // What a caller may leave in the record, which the answer must clear.
        seen.evaluating = true;
        seen.headersUnavailable = true;
        seen.headerSize = 9;
        answered = context.InspectorDravinContext::GetCurrentAnalysisProperties(&seen);
        return false;
    }
    bool StopRequested() override { return false; }
    void AgentLog(std::string_view) override {}
    std::uint32_t DebugLogDetail() override { return 0; }

    TarnelContext& context;
    std::uint32_t index;
    bool answered = false;
    InspectorDravinData seen;
};

class CurrentAnalysis : public AdviceListFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AdviceListFixture::SetUp();
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        Testing::InstallAgentShareTarnelServices();
    }
    void TearDown() override {
        PropertyManager::The().SetServices(nullptr);
        TarnelServices::Install(nullptr);
        AdviceListFixture::TearDown();
    }
    bool ContextAnswers() {
        InspectorDravinData data;
        return context.InspectorDravinContext::GetCurrentAnalysisProperties(&data);
    }

    ScopedLocale locale;
    QuietPortHelper helper;
    TarnelContext context{helper};
};

TEST_P(CurrentAnalysis, IsTheMessageOfThePropertyBeingEvaluated) {
    TestSite& site =
        AddSite("http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/patches");
    MessageFile& file = AddFile(site, "patches", "one two");
    Add(file, MessageFlag::relevant, 11, {0, 3});
    const std::uint32_t index = Add(file, MessageFlag::relevant, 4242, {4, 7});
    EXPECT_FALSE(ContextAnswers());

    CurrentAnalysisProbe probe(context, index);
    PropertyManager::The().SetServices(&probe);
    AnalysisPropertyList list;
    list.dataFolder = FileLocation(StdToUTF8Ref(folder.Path()));
    list.properties.emplace_back(777, 0, 4242, 2, false, false);
    list.properties.back().definitionSeen = true;
    const FileLocation out(StdToUTF8Ref(folder.Child("results")));
    MemoryFile results(out, 4096);
    PropertyManager::The().EvaluateProperties(list, results, true);

    ASSERT_TRUE(probe.answered);
    EXPECT_EQ(probe.seen.index, index);
    EXPECT_EQ(probe.seen.id, 4242U);
    EXPECT_TRUE(probe.seen.relevant);
    EXPECT_EQ(UTF8ToStd(probe.seen.siteName), site.locator);
    EXPECT_FALSE(probe.seen.evaluating);
    EXPECT_FALSE(probe.seen.headersUnavailable);
    EXPECT_EQ(probe.seen.headerSize, 0U);
    // Once the property is done, no message is current.
    EXPECT_FALSE(ContextAnswers());
}

INSTANTIATE_TEST_SUITE_P(Locales, CurrentAnalysis, testing::Values("C", "C.UTF-8"));

} // namespace
