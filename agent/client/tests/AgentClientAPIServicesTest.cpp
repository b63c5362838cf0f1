// The compliance manager's evaluation of one item in the agent: the item's values, its failure
// as a message, and a preparation that fails told apart from both, so that only that item is
// left out. The preparation's timer is made to fail through the timer's debug line.
#include "agent/client/AgentClientAPIServices.h"

#include "agent/eval/questions/EvaluationRefusals.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ItemOutcome = ComplianceEvaluation::Outcome;

// Evaluation logging on, tracking off; the debug line of a phase labelled "refused" throws a
// plain failure, that of one labelled "later" a CannotEvaluateNow.
class RefusingTimerServices final : public EvaluationTimerServices {
public:
    std::uint32_t TrackingCount() override { return 0; }
    std::uint32_t TrackingCycleSeconds() override { return 0; }
    std::uint32_t TrackingMaxFiles() override { return 1; }
    FileLocation TrackingFile() override { return FileLocation(); }
    bool EvalLog() override { return true; }
    void StoreTrackingFile(const FileLocation&) override {}
    FileLocation StorageFolder() override { return FileLocation(); }
    Instant Now() override { return Instant::Now(); }
    TimeMark Mark() override { return TimeMark::Now(); }
    void AgentLog(std::string_view) override {}
    void DebugMessage(std::string_view label, std::string_view text) override {
        lines.push_back(std::string(label) + " " + std::string(text));
        if (text.rfind("refused:", 0) == 0) throw std::runtime_error("no timer");
        if (text.rfind("later:", 0) == 0) throw CannotEvaluateNow();
    }
    std::vector<std::string> lines;
};

class AgentClientAPIServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientContentEvaluationTimer::ResetTracking();
        EvaluationTimerServices::Install(&timers);
    }
    void TearDown() override {
        EvaluationTimerServices::Install(nullptr);
        ClientContentEvaluationTimer::ResetTracking();
    }
    RefusingTimerServices timers;
    ClientAPIServices& services = AgentClientAPIServicesInstance();
};

TEST_F(AgentClientAPIServicesTest, EachItemIsTimedUnderItsDesignator) {
    const ComplianceEvaluation values = services.Evaluate("", "d1", "(1;2)");
    EXPECT_EQ(values.outcome, ItemOutcome::Values);
    EXPECT_EQ(values.values, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(values.typeName, "integer");
    const ComplianceEvaluation failed = services.Evaluate("", "d2", "(1");
    EXPECT_EQ(failed.outcome, ItemOutcome::Failed);
    EXPECT_FALSE(failed.message.empty());
    EXPECT_EQ(timers.lines, (std::vector<std::string>{"EvalLog d1:Compliance Designator",
                                                      "EvalLog d2:Compliance Designator"}));
}

TEST_F(AgentClientAPIServicesTest, AFailedPreparationIsToldApartFromAFailedEvaluation) {
    ComplianceEvaluation refused;
    ASSERT_NO_THROW(refused = services.Evaluate("", "refused", "1"));
    EXPECT_EQ(refused.outcome, ItemOutcome::PreparationFailed);
    EXPECT_TRUE(refused.values.empty());
    ComplianceEvaluation later;
    ASSERT_NO_THROW(later = services.Evaluate("", "later", "1"));
    EXPECT_EQ(later.outcome, ItemOutcome::CannotEvaluateNow);
    // The next item is prepared afresh.
    const ComplianceEvaluation next = services.Evaluate("", "next", "1");
    EXPECT_EQ(next.outcome, ItemOutcome::Values);
    EXPECT_EQ(next.values, std::vector<std::string>{"1"});
}

} // namespace
