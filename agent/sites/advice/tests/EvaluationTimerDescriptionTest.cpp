// How a timer about a content message of a site describes its phase in the usage profile.
#include "agent/sites/advice/tests/BackgroundFixture.h"

#include "agent/sites/advice/ClientContentEvaluationTimer.h"

namespace {

using namespace BackgroundTesting;

class EvaluationTimerDescription : public Fixture {};

TEST_P(EvaluationTimerDescription, AMessageIsNamedBySiteAndIdOrByFileAndOffset) {
    Site* site = MakeSite("S", false);
    MessageFile* file = AddFile(*site, "F", "content");
    ASSERT_NE(file, nullptr);
    const MessageLocation withId(*file, 0, {255, 300}, 0, InspectionFingerprint(), 42);
    const MessageLocation withoutId(*file, 1, {255, 300}, 0, InspectionFingerprint(), 0);
    EXPECT_EQ(FormatEvaluationDescription(&withId, "Analysis Relevance", "", 7),
              "S.42:Analysis Relevance 7");
    EXPECT_EQ(FormatEvaluationDescription(&withId, "Analysis Relevance", "ignored", 0),
              "S.42:Analysis Relevance");
    EXPECT_EQ(FormatEvaluationDescription(&withoutId, "Analysis Relevance", "", 7),
              "S.F@000000ff:Analysis Relevance 7");
    EXPECT_EQ(FormatEvaluationDescription(nullptr, "Analysis Relevance", "L", 7),
              "L:Analysis Relevance");
}

INSTANTIATE_TEST_SUITE_P(Locales, EvaluationTimerDescription, ::testing::Values("C", "C.UTF-8"));

} // namespace
