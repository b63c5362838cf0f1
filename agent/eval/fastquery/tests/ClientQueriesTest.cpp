// Fast queries in the agent's own context: handed over by the worker, advanced by the service
// loop's calls within their budget, judged on their applicability, closed with their question
// answers and the lists they came with, and the time limit of the agent's context around each
// call.
#include "agent/eval/fastquery/tests/FastQueryWorkerFixture.h"

namespace {

using namespace FastQueryTesting;

class ClientQueriesTest : public WorkerTest {
protected:
    FastQuery Local(std::uint32_t id, std::vector<std::string> applicability,
                    std::vector<std::string> questions, const char* master = "1") {
        FastQuery query;
        query.id = id;
        query.issuerName = "jane";
        query.issuerIsMasterOperator = master;
        query.clientContext = "1";
        query.applicabilityExpressions = std::move(applicability);
        query.questions = std::move(questions);
        return query;
    }
    // Hands `query` over as the worker does.
    void HandOver(FastQuery query) {
        EXPECT_EQ(manager->ProcessQuery(query), FastEvaluationManager::HandedToClient);
    }
    TimeInterval Budget() const { return TimeInterval::Millisecond() * 100; }
    // The results the worker would report next, posted through the seam.
    std::vector<FastQuery> Posted() {
        EXPECT_TRUE(manager->Resume(30));
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end && manager->WorkInProcessing() == 0 &&
               seam.Reports().size() < expectedReports)
            std::this_thread::sleep_for(10ms);
        while (manager->WorkInProcessing() != 0)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(manager->Pause(30));
        return seam.Reports();
    }
    std::size_t expectedReports = 1;
};

TEST_P(ClientQueriesTest, AHandedQueryIsAnsweredOnTheNextPassAndReported) {
    HandOver(Local(7, {}, {"3+4", "broken"}));
    seam.answers["broken"] = ClientExpressionResult{true, "a relevance error", {}};
    // Handed over without a line; nothing is evaluated until the loop lends its time.
    EXPECT_TRUE(log->Lines().empty());
    EXPECT_TRUE(seam.evaluated.empty());
    manager->DoClientQueryWork(Budget());
    // No applicability: the questions in the same call.
    EXPECT_EQ(seam.evaluated, (std::vector<std::string>{"3+4", "broken"}));
    EXPECT_EQ(seam.timerNames, (std::vector<std::string>{"Question Evaluation of query 7",
                                                         "Question Evaluation of query 7"}));
    EXPECT_TRUE(log->Has("debug: Error: a relevance error"));
    const std::vector<FastQuery> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].stage, 2u);
    ASSERT_EQ(posted[0].answers.size(), 2u);
    EXPECT_EQ(posted[0].answers[0].values, (std::vector<AnswerValue>{{false, "3+4 value"}}));
    EXPECT_EQ(posted[0].answers[1].values,
              (std::vector<AnswerValue>{{true, "Error: a relevance error"}}));
    EXPECT_EQ(posted[0].questions, (std::vector<std::string>{"3+4", "broken"}));
}

TEST_P(ClientQueriesTest, ApplicabilityIsJudgedAndOnlyTheQuestionsAreReported) {
    seam.answers["yes"] = ClientExpressionResult{false, "", {"True"}};
    seam.answers["empty"] = ClientExpressionResult{false, "", {}};
    HandOver(Local(8, {"yes"}, {"q"}));
    manager->DoClientQueryWork(Budget());
    const std::vector<FastQuery> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].answers.size(), 1u);
    EXPECT_EQ(posted[0].answers[0].values, (std::vector<AnswerValue>{{false, "q value"}}));
    EXPECT_EQ(posted[0].applicabilityExpressions, std::vector<std::string>{"yes"});

    // A value-less applicability is plainly false.
    HandOver(Local(9, {"empty"}, {"q"}));
    manager->DoClientQueryWork(Budget());
    EXPECT_TRUE(log->Has("debug: Query id 9 is not relevant because the relevance condition "
                         "does not evaluate to true"));
    EXPECT_TRUE(log->Has("Query with id 9 is not applicable"));
    seam.answers["error"] = ClientExpressionResult{true, "bad", {}};
    HandOver(Local(10, {"error"}, {"q"}));
    manager->DoClientQueryWork(Budget());
    EXPECT_TRUE(log->Has("Query with id 10 is not applicable because of an error in the "
                         "applicability relevance"));
    expectedReports = 1;
    EXPECT_EQ(Posted().size(), 1u);
}

TEST_P(ClientQueriesTest, ASecondQueryWaitsForTheFirst) {
    HandOver(Local(11, {}, {"a"}));
    HandOver(Local(12, {}, {"b"}));
    manager->DoClientQueryWork(Budget());
    EXPECT_EQ(seam.evaluated, std::vector<std::string>{"a"});
    manager->DoClientQueryWork(Budget());
    EXPECT_EQ(seam.evaluated, (std::vector<std::string>{"a", "b"}));
    expectedReports = 2;
    EXPECT_EQ(Posted().size(), 2u);
}

TEST_P(ClientQueriesTest, AnEscapedExceptionClosesTheQueryWithItsErrorValue) {
    HandOver(Local(13, {}, {"a", "escape", "b"}));
    manager->DoClientQueryWork(Budget());
    // The stage ends at the failure; "b" is not evaluated.
    EXPECT_EQ(seam.evaluated, (std::vector<std::string>{"a", "escape"}));
    const std::vector<FastQuery> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].answers.size(), 2u);
    EXPECT_EQ(posted[0].answers[1].values,
              (std::vector<AnswerValue>{{true, "Query id 13 failed with error: escaped"}}));
}

TEST_P(ClientQueriesTest, WithoutAnActionSiteTheQueryClosesWithTheErrorValue) {
    seam.noActionSite = true;
    HandOver(Local(14, {}, {"a"}));
    manager->DoClientQueryWork(Budget());
    const std::string line = "An error has occurred while processing query with id 14";
    EXPECT_TRUE(log->Has(line));
    const std::vector<FastQuery> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].answers.size(), 1u);
    EXPECT_EQ(posted[0].answers[0].values, (std::vector<AnswerValue>{{true, line}}));
}

TEST_P(ClientQueriesTest, TheContextsTimeLimitIsTheIssuersDuringTheCallOnly) {
    manager->SetAdministrators({"jane"});
    HandOver(Local(15, {"yes"}, {"a"}));
    seam.answers["yes"] = ClientExpressionResult{false, "", {"true"}};
    manager->DoClientQueryWork(Budget());
    EXPECT_EQ(seam.timeLimits, (std::vector<std::uint32_t>{60, 0, 60, 0}));
    HandOver(Local(16, {}, {"a"}, "0"));
    manager->DoClientQueryWork(Budget());
    // Both stages are calls of their own, an empty one included.
    EXPECT_EQ(seam.timeLimits, (std::vector<std::uint32_t>{60, 0, 60, 0, 10, 0, 10, 0}));
    EXPECT_FALSE(seam.inCall);
}

TEST_P(ClientQueriesTest, AnExhaustedBudgetResumesOnTheNextCall) {
    std::vector<std::string> many;
    for (int i = 0; i < 5; ++i)
        many.push_back("q" + std::to_string(i));
    HandOver(Local(17, {}, many));
    // Each expression takes longer than the budget: one expression per call.
    seam.delay = std::chrono::milliseconds(3);
    const TimeInterval budget = TimeInterval::Millisecond();
    manager->DoClientQueryWork(budget);
    EXPECT_EQ(seam.evaluated.size(), 1u);
    for (int pass = 0; pass < 10 && seam.evaluated.size() < 5; ++pass)
        manager->DoClientQueryWork(budget);
    EXPECT_EQ(seam.evaluated, many);
    const std::vector<FastQuery> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].answers.size(), 5u);
    EXPECT_EQ(posted[0].questions, many);
}

INSTANTIATE_TEST_SUITE_P(Locales, ClientQueriesTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
