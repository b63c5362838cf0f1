// Server-pushed queries answered by the running agent: the relay announces a query on the
// agent's UDP port, the agent fetches its signed document from the relay, evaluates its
// questions in the `ovk` co-process beside the program (or in its own context when the query
// asks for that) and posts the answers in a report of their own; a document whose signature
// fails is refused without a report and without leaving its download behind, and a repeated notice
// is skipped; the agent's own context hashes the kernel's generated files whole; a notice that
// arrives during a light power save ends it when the accelerate setting is on; a notice from a
// relay that answers no fast queries, which no worker would take, is dropped and leaves the main
// loop within its idle budget.
#include "agent/client/tests/ProgramFixture.h"
#include "agent/eval/fastquery/tests/QueryDocuments.h"
#include "testing/KernelFiles.h"

namespace {

using namespace ProgramTesting;

class FastQueryTest : public ZELClientProgramTest {
protected:
    void SetUp() override {
        ZELClientProgramTest::SetUp();
        if (!IsSkipped()) ServeFastQueries();
    }

    // Serves a query document made with `arguments` for `id` and announces it.
    void Announce(std::uint32_t id, const std::vector<std::string>& arguments,
                  std::uint32_t operatorId = 0) {
        std::vector<std::string> all = {"--id", std::to_string(id)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const std::string path = FastQueryTesting::WriteQueryDocument(work, all);
        relay->Control("query", {{"id", std::to_string(id)}, {"file", path}});
        relay->NotifyTwo(23, id, operatorId);
    }
    // The fast-query reports the relay took.
    std::vector<Testing::RelayRequest> QueryReports() {
        std::vector<Testing::RelayRequest> found;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.path.find("PostResults.exe") != std::string::npos &&
                request.Header("content-type").value_or("") ==
                    "application/x-tarnel-ridezevi-query")
                found.push_back(request);
        return found;
    }
    std::optional<std::string> ReportOf(std::uint32_t id) {
        for (const Testing::RelayRequest& request : QueryReports()) {
            const std::string body = request.Body();
            if (body.find("DravinContext: " + std::to_string(id) + "\r\n") != std::string::npos)
                return body;
        }
        return std::nullopt;
    }
};

TEST_P(FastQueryTest, AnnouncedQueriesAreAnsweredInTheCoprocessAndInTheAgentsContext) {
    std::vector<std::pair<std::string, std::string>> settings = HeldComputerId();
    // Every timer kept in the usage profile, so that the quick evaluations are among them.
    settings.emplace_back("_ZELClient_Resource_TrackingCount", "5000");
    ApplySettings(settings);
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("SetupListener success", 60s)) << LogTail();

    Announce(7, {"--question", "1+1"});
    ASSERT_TRUE(WaitForLog("Successfully completed processing query with id 7", 120s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();
    ASSERT_TRUE(WaitUntil([&] { return ReportOf(7).has_value(); }, 60s)) << LogTail();
    const std::string body = *ReportOf(7);
    EXPECT_NE(body.find("\r\n1i: string\r\n1: 2\r\n"), std::string::npos) << body;
    const std::string retrieval = "/retrieve-query-content";
    EXPECT_TRUE(WaitForPath(retrieval, 10s));
    for (const Testing::RelayRequest& request : relay->Requests())
        if (request.path == retrieval) {
            EXPECT_EQ(request.target, retrieval + "?query-id=7");
            break;
        }
    EXPECT_FALSE(fs::exists(varOpt.Child("ZELClient/__ZELData/__query.tmp")));
    EXPECT_NE(DebugLog().find("Query - OVK is not running, starting it."), std::string::npos);

    // The same id again: skipped.
    relay->NotifyTwo(23, 7, 0);
    EXPECT_TRUE(WaitForLog("Skipping processing query id 7", 60s)) << LogTail();

    // A changed byte: refused, nothing posted, and the refused document is not left behind.
    const std::size_t reports = QueryReports().size();
    Announce(8, {"--question", "2+2", "--fault", "tampered"});
    EXPECT_TRUE(WaitForLog("Failure processing a message: ", 60s)) << LogTail();
    EXPECT_EQ(Log().find("query with id 8 posted"), std::string::npos);
    EXPECT_FALSE(fs::exists(varOpt.Child("ZELClient/__ZELData/__query.tmp")));

    // In the agent's own context, each expression timed in the usage profile.
    Announce(9, {"--client-context", "1", "--applicability", "true", "--question", "3+4",
                 "--question", "1/0", "--question",
                 "(track dravins of evaluationcycle of client) whose (it ends with \" of query "
                 "9:Tarnel Query in Client Context\")"});
    ASSERT_TRUE(WaitUntil([&] { return ReportOf(9).has_value(); }, 120s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();
    const std::string own = *ReportOf(9);
    EXPECT_NE(own.find("\r\n1i: string\r\n1: 7\r\n2e: Error: "), std::string::npos) << own;
    for (const char* timed :
         {"Applicability Evaluation of query 9", "Question Evaluation of query 9"})
        EXPECT_NE(own.find(std::string(timed) + ":Tarnel Query in Client Context\r\n"),
                  std::string::npos)
            << timed << " in\n"
            << own;
    EXPECT_EQ(ReportOf(8), std::nullopt);
    EXPECT_EQ(QueryReports().size(), reports + 1);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// The agent's own context hashes what reading the kernel's files gives, whatever size they state
// (none, 0, or a page on sysfs), as the system's own tools do.
TEST_P(FastQueryTest, TheAgentsContextHashesKernelFilesWhole) {
    const std::vector<Testing::KernelFile> files = Testing::ReadableKernelFiles();
    if (files.empty()) GTEST_SKIP() << "no kernel file can be read here";
    std::vector<std::string> arguments = {"--client-context", "1", "--applicability", "true"};
    std::vector<std::string> answers;
    for (const Testing::KernelFile& file : files) {
        const std::string digest = Testing::ToolDigest("sha256sum", file.path);
        if (digest.empty()) GTEST_SKIP() << "sha256sum cannot be run here";
        arguments.insert(arguments.end(),
                         {"--question", "sha256 of file \"" + std::string(file.path) + "\""});
        answers.push_back("\r\n" + std::to_string(answers.size() + 1) + ": " + digest + "\r\n");
    }
    ApplySettings(HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("SetupListener success", 60s)) << LogTail();

    Announce(11, arguments);
    ASSERT_TRUE(WaitUntil([&] { return ReportOf(11).has_value(); }, 120s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();
    const std::string body = *ReportOf(11);
    for (const std::string& answer : answers)
        EXPECT_NE(body.find(answer), std::string::npos) << answer << " in\n" << body;
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, FastQueryTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// A query announced while the agent sleeps a light power save of ten minutes, with
// "_ZELClient_Resource_AccelerateForPendingMessage" on: the waiting notice ends the sleep, and
// the query is answered long before the ten minutes are over.
class FastQueryInPowerSaveTest : public FastQueryTest {};

TEST_P(FastQueryInPowerSaveTest, AnAnnouncedQueryEndsALightPowerSave) {
    ApplySettings({{"ComputerId", "12345"},
                   {"_ZELClient_Resource_PowerSaveEnable", "1"},
                   {"_ZELClient_Resource_PowerSaveTimeout0", "10"},
                   {"_ZELClient_Resource_AccelerateForPendingMessage", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("SetupListener success", 180s)) << LogTail();
    ASSERT_TRUE(WaitForLog("Entering Client Power save mode (10mins)", 400s)) << LogTail();
    Announce(7, {"--question", "1+1"});
    EXPECT_TRUE(WaitForLog("Interrupted Client power save mode", 120s)) << LogTail();
    EXPECT_NE(DebugLog().find("Power Save mode exited because a Query was received."),
              std::string::npos);
    EXPECT_TRUE(WaitForLog("Successfully completed processing query with id 7", 120s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, FastQueryInPowerSaveTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) { return "C"; });

// The share of one processor that the agent's main thread used over `window`.
double MainThreadShare(pid_t agent, std::chrono::milliseconds window) {
    const long before = ThreadCpuTicks(agent, agent);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    const long after = ThreadCpuTicks(agent, agent);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (before < 0 || after < 0) return -1;
    return static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) /
           seconds;
}

// A relay that answers no fast queries announces one anyway (or anyone forges its datagram), with
// "_ZELClient_Resource_AccelerateForPendingMessage" on: the paused worker would never take the
// notice, and every sleep of the main loop ended while it waited. It is dropped with one line, and
// the main thread stays within the idle budget (work 10 of every 490 ms by default) with room for
// the pass it runs meanwhile.
class ForgedFastQueryNoticeTest : public ZELClientProgramTest {};

TEST_P(ForgedFastQueryNoticeTest, ANoticeThatNoWorkerTakesLeavesTheLoopIdle) {
    ApplySettings({{"_ZELClient_Resource_AccelerateForPendingMessage", "1"}}, HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("SetupListener success", 60s)) << LogTail();
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    const double idle = MainThreadShare(agent.Pid(), 1s);

    const std::size_t offset = Log().size();
    relay->NotifyTwo(23, 7, 0);
    relay->NotifyTwo(23, 8, 0);
    // The window begins as the notices arrive, within the loop's first sleep after them.
    const double afterNotice = MainThreadShare(agent.Pid(), 3s);
    // Twice the idle share (2%), and five points for a loaded machine; a loop that spins takes a
    // whole processor.
    constexpr double cBound = 2 * 10.0 / 490.0 + 0.05;
    EXPECT_LT(afterNotice, cBound) << "idle before the notice: " << idle;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Log().find("Query notices dropped, no query worker is configured: 1", offset) !=
                   std::string::npos;
        },
        30s))
        << LogTail();
    EXPECT_EQ(Log().find("Starting processing query id", offset), std::string::npos);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// In the C locale alone: the notices carry no text the agent reads, and what is measured is the
// main thread's time, which no locale changes.
INSTANTIATE_TEST_SUITE_P(Locales, ForgedFastQueryNoticeTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) { return "C"; });

} // namespace
