// The fast-query worker on its own thread: notices from the seam, the operator and repeat checks,
// the document fetched from the loopback relay and read under the test masthead's keys, the
// applicability verdicts, the results and their lines, and a pause in the middle of a query.
#include "agent/eval/fastquery/tests/FastQueryWorkerFixture.h"

namespace {

using namespace FastQueryTesting;

class FastQueryWorkerTest : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        keys = std::make_unique<FileListTesting::MastheadKeys>();
        // Borrowed: the keys outlive the manager's use of them.
        manager->SetMastheadSignatures(
            std::shared_ptr<const PKCS7SignatureSet>(&keys->set, [](const PKCS7SignatureSet*) {}));
        manager->SetRelayUrl(relay.Url("/"));
        manager->SetAdministrators({"__op_5", "jane"});
        ASSERT_TRUE(manager->Resume(30));
    }

    // Serves the document made with `arguments` for `id`.
    void Serve(std::uint32_t id, const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"--id", std::to_string(id)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        relay.Control("query",
                      {{"id", std::to_string(id)}, {"file", WriteQueryDocument(documents, all)}});
    }
    // Serves and announces a query, then waits for `line`.
    void Expect(std::uint32_t id, const std::vector<std::string>& arguments,
                const std::string& line, std::uint32_t operatorId = 0) {
        Serve(id, arguments);
        seam.Queue(CommandNotice(id, operatorId));
        EXPECT_TRUE(WaitForLine(line)) << line << "\n" << Dump();
    }
    std::string Dump() const {
        std::string text;
        for (const std::string& line : log->Lines())
            text += line + "\n";
        return text;
    }

    Testing::LoopbackRelay relay;
    Testing::TemporaryFolder documents;
    std::unique_ptr<FileListTesting::MastheadKeys> keys;
};

TEST_P(FastQueryWorkerTest, NoticesAndTheOperatorCheck) {
    // The recent ids start as zeros: a query id 0 counts as seen.
    EXPECT_TRUE(manager->SkipDuplicateQuery(0));
    FastQueryNotice other;
    other.type = 22;
    seam.Queue(other);
    EXPECT_TRUE(WaitForLine("The Query thread received an unexpected notification"));
    FastQueryNotice bare;
    bare.type = 21;
    seam.Queue(bare);
    EXPECT_TRUE(WaitForLine("The Query thread received a malformed command"));

    Expect(101, {"--question", "1"}, "Successfully completed processing query with id 101", 5);
    manager->Pause(30);
    manager->SetAdministrators({"__OP_5", "op_5"});
    manager->Resume(30);
    seam.Queue(CommandNotice(102, 5));
    EXPECT_TRUE(WaitForLine("debug: Query with id 102 not executed because __op_5 is not a "
                            "Master Operator or he has no management rights"));
}

TEST_P(FastQueryWorkerTest, RepeatsAreSkippedAndTheEleventhIdEvictsTheFirst) {
    Expect(201, {"--question", "1"}, "Successfully completed processing query with id 201");
    seam.Queue(CommandNotice(201));
    EXPECT_TRUE(WaitForLine("Skipping processing query id 201"));

    manager->Pause(30);
    for (std::uint32_t id = 301; id <= 310; ++id)
        EXPECT_FALSE(manager->SkipDuplicateQuery(id)) << id;
    EXPECT_TRUE(manager->SkipDuplicateQuery(301));
    EXPECT_FALSE(manager->SkipDuplicateQuery(311));
    EXPECT_FALSE(manager->SkipDuplicateQuery(301));
    EXPECT_TRUE(manager->SkipDuplicateQuery(311));
}

// Each failure leaves no copy of the downloaded document behind.
TEST_P(FastQueryWorkerTest, RetrievalFailures) {
    const struct {
        std::uint32_t id;
        const char* status;
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {401, "0", {"--question", "1"}, "Unable to retrieve query with id 401"},
        {402, "", {"--question", "1"}, "Failure processing a message: NotANumeral"},
        {403,
         "1",
         {"--question", "1", "--fault", "wrong-id"},
         "Failure processing a message: Question ID returned from the server is different from "
         "the one received by the notification"},
        {404,
         "1",
         {"--question", "1", "--fault", "tampered"},
         "Failure processing a message: digest failure (PKCS7SignatureVerifyFailed)"},
    };
    for (const auto& c : cases) {
        relay.Set("query-status", c.status);
        Expect(c.id, c.arguments, c.line);
        EXPECT_FALSE(std::filesystem::exists(storage.Child("__query.tmp"))) << c.id;
    }
    EXPECT_TRUE(seam.Reports().empty());
}

// Any sender on the network can announce a query, and each notice gives the log two lines: the
// lines of the first cNoticesLoggedPerMinute notices of a minute are written, those of the rest
// counted in one line at most once a minute. Every notice is still taken up.
TEST_P(FastQueryWorkerTest, TheLinesOfNoticesPastTheMinutesNumberAreCounted) {
    relay.Set("query-status", "0");
    const std::uint32_t perMinute = FastEvaluationManager::cNoticesLoggedPerMinute;
    const std::uint32_t sent = perMinute + 5;
    for (std::uint32_t n = 0; n < sent; ++n)
        seam.Queue(CommandNotice(801 + n));
    const auto fetched = [&] {
        std::size_t count = 0;
        for (const Testing::RelayRequest& request : relay.Requests())
            if (request.path == "/retrieve-query-content") ++count;
        return count;
    };
    const auto end = std::chrono::steady_clock::now() + 60s;
    while ((fetched() < sent || manager->WorkInProcessing() != 0) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(fetched(), sent) << Dump();
    std::vector<std::string> expected;
    for (std::uint32_t id = 801; id < 801 + perMinute; ++id) {
        expected.push_back("Starting processing query id " + std::to_string(id));
        expected.push_back("Unable to retrieve query with id " + std::to_string(id));
    }
    expected.push_back("Log lines of query notices not written, more than 15 came in a minute: 1");
    EXPECT_EQ(log->Lines(), expected);
}

TEST_P(FastQueryWorkerTest, TheDocumentIsFetchedFromTheRelayAndItsCopyRemoved) {
    Expect(501, {"--question", "1+1", "--question", "\"a\"; \"b\""},
           "Successfully completed processing query with id 501");
    bool fetched = false;
    for (const Testing::RelayRequest& request : relay.Requests())
        if (request.target == "/retrieve-query-content?query-id=501") fetched = true;
    EXPECT_TRUE(fetched);
    EXPECT_FALSE(std::filesystem::exists(storage.Child("__query.tmp")));
    const std::vector<FastQuery> reports = seam.Reports();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].answers.size(), 2u);
    EXPECT_EQ(reports[0].answers[0].values, (std::vector<AnswerValue>{{false, "2"}}));
    EXPECT_EQ(reports[0].answers[1].values, (std::vector<AnswerValue>{{false, "a"}, {false, "b"}}));
}

TEST_P(FastQueryWorkerTest, ApplicabilityAndResults) {
    const struct {
        std::uint32_t id;
        std::vector<std::string> arguments;
        bool accepted;
        std::string line;
    } cases[] = {
        {601,
         {"--applicability", "\"TRUE\"", "--question", "1"},
         true,
         "Successfully completed processing query with id 601"},
        {602,
         {"--applicability", "false", "--question", "1"},
         true,
         "Query with id 602 is not applicable"},
        {603,
         {"--applicability", "(1;2) whose (it > 5)", "--question", "1"},
         true,
         "Query with id 603 is not applicable because of an error in the applicability "
         "relevance"},
        {604,
         {"--question", "1/0"},
         true,
         "Query with id 604 completed the processing, but an error occurred"},
        {605,
         {"--question", "1"},
         false,
         "Query with id 605 completed the processing, but the report has not been sent"},
        {606,
         {"--question", "1/0"},
         false,
         "Query with id 606 completed the processing, but an error occurred. The report has "
         "not been sent"},
        {607,
         {"--master", "0", "--issuer", "nobody", "--question", "1"},
         true,
         "debug: Query with id 607 not executed because the issuer is not a Master Operator or "
         "he has no management rights"},
        {608,
         {"--master", "0", "--issuer", "jane", "--question", "1"},
         true,
         "Successfully completed processing query with id 608"},
    };
    for (const auto& c : cases) {
        seam.reportAccepted = c.accepted;
        Expect(c.id, c.arguments, c.line);
    }
    EXPECT_TRUE(log->Has(
        "debug: Query id 603 is not relevant because the relevance condition returned 0 results"));
    EXPECT_TRUE(log->Has("debug: Query id 602 is not relevant because the relevance condition "
                         "does not evaluate to true"));
    std::vector<std::uint32_t> reported;
    for (const FastQuery& query : seam.Reports())
        reported.push_back(query.id);
    EXPECT_EQ(reported, (std::vector<std::uint32_t>{601, 604, 605, 606, 608}));
}

TEST_P(FastQueryWorkerTest, APauseInTheMiddleOfAQueryStopsItAndTheCoprocess) {
    bool paused = false;
    std::thread pauser;
    log->SetHook([&](const std::string& line) {
        if (paused || line.rfind("Query - OVK is", 0) != 0) return;
        paused = true;
        pauser = std::thread([&] {
            std::this_thread::sleep_for(300ms);
            manager->Pause(30);
        });
    });
    Expect(701, {"--question", "number of integers in (1, 2000000000)", "--question", "1"},
           "Query processing interrupted by an high priority event. Ovk has been stopped");
    pauser.join();
    log->SetHook({});
    EXPECT_TRUE(manager->IsPaused());
    EXPECT_EQ(manager->Coprocess().childState(), ChildWorker::Manager::ChildState::NoChild);
    EXPECT_TRUE(seam.Reports().empty());
    EXPECT_TRUE(log->Has("debug: FastEvaluationManager requested to pause"));
}

INSTANTIATE_TEST_SUITE_P(Locales, FastQueryWorkerTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
