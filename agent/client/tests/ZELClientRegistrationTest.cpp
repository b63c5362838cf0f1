// What a registration tells the rest of the running agent, against the loopback relay: the
// request names the action site's root; a later answer asks for a full or a partial report
// refresh, which the next report carries out; and an action that waited for a registration
// (its downloads blocked on an older server) runs once the agent has registered again.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"

#include "testing/PeerClient.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;

// The relay's notice that asks the agent to register (the register command).
constexpr std::uint32_t cRegisterNotice = 7;

class ZELClientRegistrationTest : public ZELClientProgramTest {
protected:
    // The range of each plain report the relay read, in the order posted: its first and last
    // sequence numbers.
    std::vector<std::pair<std::string, std::string>> ReportRanges() const {
        std::vector<std::pair<std::string, std::string>> ranges;
        for (const Testing::RelayReport& report : relay->Reports())
            ranges.emplace_back(report.Field("ReportSequenceRangeStart").value_or("?"),
                                report.Field("ReportSequenceRangeEnd").value_or("?"));
        return ranges;
    }
    std::string RangesText() const {
        std::string text;
        for (const auto& [start, end] : ReportRanges())
            text += start + ".." + end + " ";
        return text;
    }
    // The registration requests the relay saw (its command polls share their path).
    std::vector<Testing::RelayRequest> Registrations() const {
        std::vector<Testing::RelayRequest> found;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.requestType.rfind("RegisterMe", 0) == 0) found.push_back(request);
        return found;
    }
    // Asks the running agent to register again and waits for the relay to see it.
    void RegisterAgain() {
        const std::size_t before = Registrations().size();
        ASSERT_TRUE(WaitForLog("SetupListener success", 60s)) << LogTail();
        relay->Notify(cRegisterNotice, 0);
        ASSERT_TRUE(WaitForLog("Register command received", 60s)) << LogTail();
        ASSERT_TRUE(WaitUntil([&] { return Registrations().size() > before; }, 120s)) << LogTail();
    }
    // Waits for a report posted after the first `reports` whose range begins at `start`.
    bool WaitForReportFrom(std::size_t reports, const std::string& start) const {
        return WaitUntil(
            [&] {
                const auto ranges = ReportRanges();
                for (std::size_t at = reports; at < ranges.size(); ++at)
                    if (ranges[at].first == start) return true;
                return false;
            },
            180s);
    }
};

// The registration request names the action site's scheme and authority ("Root").
TEST_P(ZELClientRegistrationTest, TheRegistrationRequestNamesTheActionSitesRoot) {
    ApplySettings({}, HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    const std::vector<Testing::RelayRequest> registrations = Registrations();
    ASSERT_FALSE(registrations.empty());
    const std::string root = "&Root=http://127.0.0.1%3a" + std::to_string(relay->Port());
    EXPECT_NE(registrations.front().target.find(root), std::string::npos)
        << registrations.front().target;
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// A later registration whose answer asks for a refresh has the next report carry it out: the
// first registration's answer (report part 40 after none) leaves the agent at sequence 42 after
// its first report, a full one; then the relay answers with `answer` and the next report's range
// starts at `start`.
class ZELClientRefreshTest : public ZELClientRegistrationTest {
protected:
    void ExpectTheNextReportFrom(const std::vector<std::pair<std::string, std::string>>& answer,
                                 const std::string& start) {
        relay->Set("report-part", "1,40");
        // Reports may follow each other every 5 seconds rather than every minute.
        ApplySettings({{"_ZELClient_Report_MinimumInterval", "5"}}, HeldComputerId());
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForLog("Full Report posted successfully", 180s)) << LogTail();
        const std::size_t reports = ReportRanges().size();
        for (const auto& [key, value] : answer)
            relay->Set(key, value);
        RegisterAgain();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(WaitForReportFrom(reports, start)) << RangesText() << LogTail();
        EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
};

// A report part ahead of the agent's sequence (60 while the agent is at 42) asks for a full
// refresh: range from 0.
TEST_P(ZELClientRefreshTest, AReportPartAheadOfTheSequenceMakesAFullReport) {
    ExpectTheNextReportFrom({{"report-part", "1,60"}}, "0");
}

// The rollback flag asks for a site gather and a full refresh: range from 0.
TEST_P(ZELClientRefreshTest, ARollbackAnswerMakesTheNextReportAFullOne) {
    ExpectTheNextReportFrom({{"report-part", ""}, {"forcerefresh", "true"}}, "0");
}

// A report part behind the agent's sequence (30 while the agent is at 42) asks for a partial
// refresh from the sequence after it.
TEST_P(ZELClientRefreshTest, AReportPartBehindTheSequenceMakesAPartialReport) {
    ExpectTheNextReportFrom({{"report-part", "1,30"}}, "31");
}

// An action whose downloads the server cannot serve (a prefetch item worked out by relevance, on
// a server older than 7.2) waits for a registration; once the relay is newer and the
// agent has registered again, the action runs.
class ZELClientBlockedDownloadsTest : public ZELClientRegistrationTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string bytes = "the file of action 100\n";
        const std::string data = work.WriteFile("wanted.bin", bytes);
        // The item's hash, size and source are worked out by relevance: a dynamic download.
        const std::string script = "begin prefetch block\n"
                                   "add prefetch item name=wanted.bin sha256={\"" +
                                   Testing::Sha256Hex(bytes) + "\"} size={" +
                                   std::to_string(bytes.size()) +
                                   "} url={\"http://127.0.0.1/wanted.bin\"}\n"
                                   "end prefetch block\n"
                                   "folder create /var/opt/ZELTest\n"
                                   "copy __Download/wanted.bin /var/opt/ZELTest/wanted.bin\n";
        const std::string action =
            R"({"id": 100, "subject": "Wanted", "relevance": "not exists file \"/var/opt/ZELTest/wanted.bin\"",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": ")" +
            Testing::JsonEscaped(script) + R"("}})";
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", )"
            R"("messages": [)" +
            action + "]}]}]}]";
        Testing::LoopbackRelayOptions options = ZELClientRegistrationTest::RelayOptions();
        options.makeArguments.insert(
            options.makeArguments.end(),
            {"--content", work.WriteFile("content.json", content), "--download", "100:1:" + data});
        return options;
    }
};

TEST_P(ZELClientBlockedDownloadsTest, AnActionWaitingOnARegistrationRunsAfterTheNextOne) {
    relay->Set("version", "7.1.0.0");
    ApplySettings({{"_ZELClient_Download_RetryMinutes", "0"}}, HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    // The downloads are looked at (the signature check comes first) and blocked in the same
    // pass: the action does not start.
    ASSERT_TRUE(
        WaitForLog("ActionLogMessage: (action:100) Action signature verified for Downloads", 180s))
        << LogTail();
    EXPECT_EQ(Log().find("ActionLogMessage: (action:100) starting action"), std::string::npos)
        << LogTail();
    relay->Set("version", "8.5.594.0");
    RegisterAgain();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) ending action", 240s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();
    EXPECT_EQ(ReadFile(varOpt.Child("ZELTest/wanted.bin")), "the file of action 100\n");
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientRegistrationTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientRefreshTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientBlockedDownloadsTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });

} // namespace
