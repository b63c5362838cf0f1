// The co-process's inspector context: its content-message operations, and that the engine finds
// the context's timing port, so that the time limit and the agent's stop reach evaluations.
#include "tools/query/context/OVKEvalContext.h"
#include "tools/query/context/tests/OVKEvalContextSuite.h"

#include "agent/control/ControlAction.h"
#include "agent/eval/childworker/FileDescriptor.h"
#include "files/storage/StoragePath.h"
#include "relevance/engine/contexts/CloudInspectorContext.h"
#include "relevance/engine/contexts/InspectorSystemContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/inspectors/relays/HostSelectorInspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/TemporaryFolder.h"
#include "tools/query/contentlist/OvkDravinList.h"
#include "tools/query/context/OvkTimingInspectorInterrupterPortHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

using Helper = OVKEvalContext::OvkTimingInspectorInterrupterPortHelper;

class OVKEvalContextTest : public OVKEvalContextSuite {
protected:
    void SetUp() override {
        // No pacing sleeps, interruptions checked at every checkpoint, no time-out.
        context->TimingPort().SetInterruptSleepTimes(0, 10, 0, 0, true);
        context->TimingPort().SetTimeout(TimeInterval(0));
    }
    void TearDown() override { Helper::The().SetDescriptor(-1); }
};

TEST_F(OVKEvalContextTest, OffersOnlyTheTwoContentMessageOperationsOfTheQueryTools) {
    const InspectorDravinContext& dravins = *context;
    EXPECT_EQ(dravins.GetDravinProperties, &OvkGetDravinProperties);
    EXPECT_EQ(dravins.GetEvaluatingDravinRelevance,
              &OvkDravinList::ContextGetEvaluatingDravinRelevance);
    EXPECT_EQ(dravins.GetDravinHeaderSize, nullptr);
    EXPECT_EQ(dravins.GetDravinHeaderData, nullptr);
    EXPECT_EQ(dravins.GetDravinHeader, nullptr);
    EXPECT_EQ(dravins.FilesMissing, nullptr);
    EXPECT_EQ(dravins.GetChangeCount, nullptr);
    EXPECT_EQ(dravins.GetCurrentAnalysisProperties, nullptr);
    // The agent's services are filled as in every query-tool context.
    const InspectorStorageContext& storageContext = *context;
    EXPECT_EQ(storageContext.GetStorageLocation, &StoragePath::GetStorageLocation);
    // Inspectors find the content-message interface by cross-casting.
    const InspectorContext* generic = context;
    EXPECT_EQ(dynamic_cast<const InspectorDravinContext*>(generic), &dravins);
}

TEST_F(OVKEvalContextTest, TheEngineReachesTheTimingPortThroughTheContext) {
    const InspectorContextMaintainer installed(context);
    const InspectorInterrupter& interrupter = InspectorContextMaintainer::CurrentInterrupter();
    EXPECT_EQ(&interrupter, static_cast<const InspectorInterrupter*>(context));
    EXPECT_NE(&interrupter, &InspectorContextMaintainer::NoInterruptions());

    // Nothing pending: checkpoints pass.
    EXPECT_NO_THROW(Check_For_Inspector_Interruption());

    // Data waiting on the watched descriptor stops the evaluation.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
    Helper::The().SetDescriptor(readEnd.get());
    EXPECT_NO_THROW(Check_For_Inspector_Interruption());
    ASSERT_EQ(write(writeEnd.get(), "<die/>", 6), 6);
    EXPECT_THROW(Check_For_Inspector_Interruption(), ControlAction);
}

TEST_F(OVKEvalContextTest, APassedTimeOutEndsTheEvaluationAtTheNextCheckpoint) {
    const InspectorContextMaintainer installed(context);
    context->TimingPort().SetTimeout(TimeInterval(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_THROW(Check_For_Inspector_Interruption(), ControlAction);
    context->TimingPort().SetTimeout(TimeInterval(0));
    EXPECT_NO_THROW(Check_For_Inspector_Interruption());
}

// Whether an inspector's cross-cast of the current context to `Interface` fails, as it does
// before it raises NoInspectorContext.
template <class Interface>
bool CrossCastFails() {
    return dynamic_cast<const Interface*>(Get_Generic_Inspector_Context()) == nullptr;
}

// The agent's system data, selected relay and cloud data are not the query tools': inspectors
// that need them fail with NoInspectorContext, and ovk answers everything else as before.
TEST_F(OVKEvalContextTest, TheAgentsSystemRelayAndCloudRowsAreNotThere) {
    const InspectorContextMaintainer installed(context);
    EXPECT_TRUE(CrossCastFails<InspectorSystemContext>());
    EXPECT_TRUE(CrossCastFails<HostSelectorInspectorContext>());
    EXPECT_TRUE(CrossCastFails<CloudInspectorContext>());
    EXPECT_FALSE(CrossCastFails<InspectorDravinContext>());
}

TEST_F(OVKEvalContextTest, RelevanceEvaluatesInTheContext) {
    EXPECT_EQ(RelevanceAnswer("(1 + 1; 3)", context), "2; 3");
    EXPECT_EQ(RelevanceAnswer("\"a\" & \"b\"", context), "ab");
    EXPECT_EQ(RelevanceAnswer("1 +", context), "parse: ParsingFailure");
}

} // namespace
