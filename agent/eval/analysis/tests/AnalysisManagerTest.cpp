// The current analysis data: the analysed date of the message the background evaluation is at,
// and no answer while it is at none.
#include "agent/eval/analysis/AnalysisManager.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"

#include <gtest/gtest.h>

namespace {

class AnalysisManagerTest : public AdviceListFixture {};

TEST_F(AnalysisManagerTest, TheMessageBeingEvaluatedGivesItsAnalysedDate) {
    MessageFile& file = AddFile(AddSite("http://s/"), "content");
    Add(file, 0, 11);
    const std::uint32_t second = Add(file, 0, 12);
    (*list)[second].SetDateAnalyzed(Instant(1700000000LL * 1000000 + 5));
    list->SetCurrentEvaluationIndex(second);

    InspectorAnalysisData data;
    ASSERT_TRUE(AnalysisManager::GetCurrentAnalysisData(&data));
    EXPECT_EQ(data.lastAnalysed, 1700000000LL * 1000000 + 5);
}

TEST_F(AnalysisManagerTest, NothingBeingEvaluatedGivesNoAnswer) {
    MessageFile& file = AddFile(AddSite("http://s/"), "content");
    Add(file, 0, 11);
    InspectorAnalysisData data;
    data.lastAnalysed = 99;
    for (const std::uint32_t index : {ContentAdviceList::noIndex, 1U, 7U}) {
        list->SetCurrentEvaluationIndex(index);
        EXPECT_FALSE(AnalysisManager::GetCurrentAnalysisData(&data)) << index;
        EXPECT_EQ(data.lastAnalysed, 99) << index;
    }
}

} // namespace
