// One content message evaluated now with the agent's own guards: relevance expressions in the
// clause fields are evaluated as the agent evaluates them, with targeting and containers applied.
#include "agent/main/AgentBackgroundServices.h"
#include "agent/sites/advice/MergeAdvisoryReceiver.h"
#include "agent/sites/advice/RelevantMessage.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"

#include "agent/sites/advice/tests/QuietBackgroundServices.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string GuardedLeaf(const std::string& headers) {
    return "--p\r\nContent-Type: text/plain\r\n" + headers + "\r\nbody\r\n";
}

class RelevantMessageGuards : public AdviceListFixture,
                              public ::testing::WithParamInterface<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        AdviceListFixture::SetUp();
        BackgroundServices::Install(&services);
    }
    void TearDown() override {
        InstallQuietBackground();
        AdviceListFixture::TearDown();
    }
    bool Relevant(std::uint32_t index) {
        return RelevantMessage(*list, index, (*list)[index]).result.relevant;
    }

    AgentBackgroundServices services{[] { return Instant::Now(); }};
};

TEST_P(RelevantMessageGuards, ClausesAreEvaluatedAsRelevanceExpressions) {
    const std::string targeting = "X-Classify-Subsequent-Relevance: Targeting\r\n";
    TestSite& site = AddSite("http://s/actions");
    const std::string content =
        "Content-Type: multipart/digest; boundary=\"p\"\r\n\r\n" +
        GuardedLeaf("X-Relevant-When: 1 = 1\r\n") + GuardedLeaf("X-Relevant-When: 1 = 2\r\n") +
        GuardedLeaf("X-Relevant-When: true\r\nX-Relevant-When: \"a\" as string = \"b\"\r\n") +
        GuardedLeaf(targeting + "X-Relevant-When: 2 > 3\r\n") +
        GuardedLeaf(targeting + "X-Relevant-When: 3 > 2\r\n"
                                "X-Classify-Subsequent-Relevance: Applicability\r\n"
                                "X-Relevant-When: \"abc\" starts with \"a\"\r\n") +
        GuardedLeaf("X-Relevant-When: 1 +\r\n") + "--p--\r\n";
    MessageFile& file = AddFile(site, "content", content);
    ASSERT_TRUE(RereadThroughMerge(*list, file, true));
    ASSERT_EQ(list->Count(), 7u);
    EXPECT_TRUE(Relevant(1));
    EXPECT_FALSE(Relevant(2));
    EXPECT_FALSE(Relevant(3));
    EXPECT_FALSE(Relevant(4));
    EXPECT_TRUE(Relevant(5));
    // A clause that is no expression gives the guard's error result: not relevant.
    bool malformed = true;
    EXPECT_NO_THROW(malformed = Relevant(6));
    EXPECT_FALSE(malformed);
}

INSTANTIATE_TEST_SUITE_P(Locales, RelevantMessageGuards, ::testing::Values("C", "C.UTF-8"));

} // namespace
