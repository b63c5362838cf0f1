// Fingerprinted evaluation end to end: what a recorded fingerprint holds, and whether "seems
// unchanged" agrees with a fresh evaluation after the state behind an inspector changes.
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/Integer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The machine state that a test inspector reports, and how often the inspector ran.
std::int64_t observedState = 0;
int inspectorRuns = 0;

integer TestState() {
    ++inspectorRuns;
    return integer_of(static_cast<std::uint64_t>(observedState));
}

void TestStateDependency(Fingerprinter& fingerprint) {
    FingerprintBytewise(fingerprint, observedState);
}

const GlobalProperty<integer> testState("zel test state", "zel test states", &TestState,
                                        &TestStateDependency);

bool Answer(InspectorExpression* expression, InspectionFingerprint& fingerprint) {
    fingerprint = InspectionFingerprint::Empty();
    return *static_cast<const bool*>(
        First_Value_Of_Inspector_Expression_With_Fingerprint(expression, &fingerprint));
}

TEST(FingerprintAnswers, SeemsUnchangedAgreesWithAFreshEvaluation) {
    observedState = 5;
    auto expression = Bound("zel test state > 3 and (zel test state < 10 or false)");
    InspectionFingerprint fingerprint;
    EXPECT_TRUE(Answer(expression.get(), fingerprint));
    EXPECT_NE(fingerprint.path, 0u);

    const int runsBefore = inspectorRuns;
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
    EXPECT_EQ(inspectorRuns, runsBefore) << "the replay computes no values";

    for (std::int64_t state : {7, 11, 2, 5}) {
        observedState = state;
        InspectionFingerprint fresh;
        const bool answer = Answer(expression.get(), fresh);
        const bool unchanged = Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint);
        // Whenever the fingerprint says "unchanged", the fresh answer is the recorded one; a
        // changed state must be seen as changed.
        EXPECT_EQ(unchanged, fresh == fingerprint) << state;
        if (unchanged) {
            EXPECT_TRUE(answer) << state;
        }
        if (state != 5) {
            EXPECT_FALSE(unchanged) << state;
        }
    }
}

TEST(FingerprintAnswers, MoreThan32DecisionsLeaveTheOpaqueFingerprint) {
    std::string text = "true";
    for (int n = 0; n < 33; ++n)
        text += " and true";
    auto expression = Bound(text);
    InspectionFingerprint fingerprint;
    EXPECT_TRUE(Answer(expression.get(), fingerprint));
    EXPECT_EQ(fingerprint, InspectionFingerprint::Opaque());
    EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));

    // Thirty decisions still fit in the path word, and replay to "unchanged".
    std::string shorter = "true";
    for (int n = 0; n < 30; ++n)
        shorter += " and true";
    auto fits = Bound(shorter);
    EXPECT_TRUE(Answer(fits.get(), fingerprint));
    EXPECT_NE(fingerprint, InspectionFingerprint::Opaque());
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(fits.get(), &fingerprint));
}

TEST(FingerprintAnswers, AFailedEvaluationLeavesTheFingerprintOfWhatItRead) {
    // One failure returned by a node as an error code, one thrown from inside the evaluation.
    for (const char* text : {"zel test state / (zel test state - 5)",
                             "if zel test state = 5 then error \"five\" else 1"}) {
        SCOPED_TRACE(text);
        observedState = 5;
        auto expression = Bound(text);
        InspectionFingerprint fingerprint = InspectionFingerprint::Empty();
        EXPECT_ANY_THROW(
            First_Value_Of_Inspector_Expression_With_Fingerprint(expression.get(), &fingerprint));
        EXPECT_NE(fingerprint, InspectionFingerprint::Empty());
        // Nothing changed: the evaluation would fail again.
        EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
        // The state it read changed: the answer may be different now.
        observedState = 6;
        EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
        EXPECT_NE(First_Value_Of_Inspector_Expression(expression.get()), nullptr);
    }
}

} // namespace
