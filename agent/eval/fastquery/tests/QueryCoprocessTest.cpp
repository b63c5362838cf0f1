// The fast-query worker's co-process: expressions evaluated one request each by `ovk` beside the
// program, a co-process that dies costing only its expression, the issuer's time limits, the
// idle time-out, request chunks and a co-process that answers with no data.
#include "agent/eval/fastquery/tests/FastQueryWorkerFixture.h"

#include <signal.h>
#include <sys/types.h>

namespace {

using namespace FastQueryTesting;

// Submits lists of expressions through the fixture's manager and checks the outcome in two places:
// the answers, one entry for each expression in the order given, and the captured log, which shows
// when the co-process was started, reused or lost. An error that the co-process itself reports
// carries its own text, while an expression lost with the co-process gets the fixed text below.
// The log hook also serves as a trigger, because it runs in the middle of a submission.
constexpr const char* cFailure = "A failure occurred while processing the query";

using QueryCoprocessTest = WorkerTest;

TEST_P(QueryCoprocessTest, EachExpressionGetsItsAnswerAndADeadCoprocessCostsOnlyItsOwn) {
    // The co-process is killed as the third expression is sent to it.
    int sends = 0;
    log->SetHook([&](const std::string& line) {
        // The hook receives the bare text, whereas Lines() returns it behind "debug: ", which is
        // why the prefixes differ between here and the checks below.
        if (line.rfind("Query - OVK is", 0) != 0) return;
        if (++sends == 3) ::kill(manager->Coprocess().childProcessId(), SIGKILL);
    });
    std::vector<QuestionAnswer> answers;
    const bool error =
        manager->SubmitQuestionsToOVK(7, {"1+1", "2+2", "\"killed\"", "1/0", "2*2"}, true, answers);
    // The hook holds a reference to the local `sends`, so it must be gone before this test
    // returns.
    log->SetHook({});
    EXPECT_TRUE(error);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[0].values, (std::vector<AnswerValue>{{false, "2"}}));
    EXPECT_EQ(answers[1].values, (std::vector<AnswerValue>{{false, "4"}}));
    EXPECT_EQ(answers[2].values, (std::vector<AnswerValue>{{true, cFailure}}));
    ASSERT_EQ(answers[3].values.size(), 1u);
    EXPECT_TRUE(answers[3].values[0].isError);
    // Dividing by zero is an error that the restarted co-process answers with, so its text must
    // differ from the one for a lost co-process.
    EXPECT_NE(answers[3].values[0].text, cFailure);
    EXPECT_EQ(answers[4].values, (std::vector<AnswerValue>{{false, "4"}}));

    std::vector<std::string> sent;
    for (const std::string& line : log->Lines())
        if (line.rfind("debug: Query - OVK", 0) == 0) sent.push_back(line.substr(7));
    // Expression 1 starts the process, 2 and 3 reuse it, 3 loses it, 4 starts a new one and 5
    // reuses that.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "Query - OVK is not running, starting it.",
                        "Query - OVK is already up and running, reusing the process.",
                        "Query - OVK is already up and running, reusing the process.",
                        "Query - OVK is not running, starting it.",
                        "Query - OVK is already up and running, reusing the process."}));
    const std::vector<std::string> lines = log->Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind("debug: Query id 7 failed with error: Ovk child "
                                                  "process error (",
                                                  0) == 0;
                            }),
              1);
}

TEST_P(QueryCoprocessTest, TheIssuersLimitsAndTheIdleTimeout) {
    std::vector<QuestionAnswer> answers;
    manager->SubmitQuestionsToOVK(7, {"1"}, true, answers);
    // The third argument picks the limit anew for each submission: true gives 70000 ms, false
    // 20000 ms.
    EXPECT_EQ(manager->Coprocess().headerTimeoutMs, 70000u);
    manager->SubmitQuestionsToOVK(7, {"1"}, false, answers);
    EXPECT_EQ(manager->Coprocess().headerTimeoutMs, 20000u);
    EXPECT_EQ(manager->Coprocess().childIdleTimeout(), 600000u);
    manager->SetOvkIdleTimeout(120000);
    EXPECT_EQ(manager->Coprocess().childIdleTimeout(), 120000u);
}

TEST_P(QueryCoprocessTest, NoExpressionsSendNothing) {
    std::vector<QuestionAnswer> answers;
    EXPECT_FALSE(manager->SubmitQuestionsToOVK(7, {}, true, answers));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(log->Lines().empty());
    // An empty list must not even start the co-process.
    EXPECT_EQ(manager->Coprocess().childState(), ChildWorker::Manager::ChildState::NoChild);
}

TEST_P(QueryCoprocessTest, RequestsGoInChunksOfAtMost65536Bytes) {
    // The request is 24 bytes and the expression: one chunk up to 65536 bytes, two beyond.
    for (const auto& [size, chunks] : {std::pair{65536u - 24u, 1u}, std::pair{65537u - 24u, 2u}}) {
        log->Clear();
        std::vector<QuestionAnswer> answers;
        // The two quotes count towards the size: 65510 letters make an expression of 65512 bytes
        // and a request of 65536, and one letter more makes 65537.
        manager->SubmitQuestionsToOVK(7, {"\"" + std::string(size - 2, 'a') + "\""}, true, answers);
        std::size_t sends = 0;
        // One line is logged per chunk, and the prefix stops before "is" so that it matches both
        // the starting and the reusing wording.
        for (const std::string& line : log->Lines())
            if (line.rfind("debug: Query - OVK ", 0) == 0) ++sends;
        EXPECT_EQ(sends, chunks) << size;
        // `ovk` refuses a string constant that long: one error value either way.
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(answers[0].values.size(), 1u);
        EXPECT_TRUE(answers[0].values[0].isError);
    }
}

// The child-worker tests' own program answers a request it does not know with no data.
TEST_P(QueryCoprocessTest, AnAnswerWithoutDataIsNoResponse) {
    manager->SetOvkProgram(Testing::BuildPath(CHILDWORKER_TEST_CHILD));
    std::vector<QuestionAnswer> answers;
    EXPECT_TRUE(manager->SubmitQuestionsToOVK(7, {"1+1"}, true, answers));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].values, (std::vector<AnswerValue>{{true, cFailure}}));
    bool logged = false;
    for (const std::string& line : log->Lines())
        if (line.rfind("debug: Query id 7 failed with error: Ovk child process error (from: "
                       "PARENT type: no response from child file: ",
                       0) == 0)
            logged = true;
    EXPECT_TRUE(logged);
}

TEST(OvkChildError, TheTextOfItsParts) {
    const OvkChildError error(ChildWorker::WhichProcess::Parent, "no response from child",
                              "QueryCoprocess.cpp", 42, "");
    // Empty debug information still leaves its label and the space after it.
    EXPECT_STREQ(error.what(), "Ovk child process error (from: PARENT type: no response from "
                               "child file: QueryCoprocess.cpp line: 42 debug info: )");
}

INSTANTIATE_TEST_SUITE_P(Locales, QueryCoprocessTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
