// The pending restarts across an agent's start: a list left from before the computer's last boot
// is removed by the start-up, one under the mark of the current boot stays for the restart still
// to come; and the agent's first report read back from the relay into its fields and sections.
// An action that declares a restart needed makes "pending restart" hold for the relevance of
// other actions, in that run and, the computer not having booted since, in the next.
#include "agent/actions/restarts/UnixPendingRestarts.h"
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"
#include "foundation/io/system/BootTime.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackRelay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace ProgramTesting;
namespace fs = std::filesystem;

constexpr const char* cList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<PendingRestartList>\n\t<Name>restart-a</Name>\n"
                              "</PendingRestartList>";

class ZELClientPendingRestartTest : public ZELClientProgramTest {
protected:
    void LeaveList() {
        fs::create_directories(GlobalData(""));
        std::ofstream(GlobalData("__PendingRestartList"), std::ios::binary) << cList;
    }
    // Runs the agent until its first full report is posted, then stops it.
    void RunToTheFirstReport() {
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForLog("Full Report posted successfully", 180s)) << LogTail();
        ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
};

TEST_P(ZELClientPendingRestartTest, AListFromBeforeTheBootGoesAndTheReportReadsBack) {
    ApplySettings({}, {{"BootTime", "Thu Jan  1 00:00:00 1970"}});
    LeaveList();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(fs::exists(GlobalData("__PendingRestartList")));

    // The relay read the agent's report into its parts.
    const auto posted = [&] {
        for (const Testing::RelayReport& report : relay->Reports())
            if (report.Section("SiteName", "actionsite")) return report;
        return Testing::RelayReport{};
    }();
    ASSERT_FALSE(posted.sections.empty()) << "no report with the action site";
    EXPECT_FALSE(posted.encrypted);
    EXPECT_TRUE(posted.Field("ResultsMessageVersion").has_value());
    const Testing::RelayReportSection* site = posted.Section("SiteName", "actionsite");
    EXPECT_TRUE(site->Field("SiteVersion").has_value());
}

TEST_P(ZELClientPendingRestartTest, AListUnderTheCurrentBootsMarkStays) {
    const std::string mark = UnixPlatform::BootTimeMark(BootSecondsSince1970());
    if (mark.empty()) GTEST_SKIP() << "this machine's boot time is not known";
    ApplySettings({}, {{"BootTime", mark}});
    LeaveList();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(GlobalData("__PendingRestartList")), cList);
}

// Action 200 declares that the computer must restart. Actions 201 and 202 each leave a file
// behind while a restart is pending: 201 at once, 202 once the test has left a file of its own
// for the agent's second run.
class ZELClientDeclaredRestartTest : public ZELClientPendingRestartTest {
protected:
    static std::string Action(int id, const std::string& relevance, const std::string& script) {
        return R"({"id": )" + std::to_string(id) + R"(, "subject": "Restart )" +
               std::to_string(id) + R"(", "relevance": ")" + Testing::JsonEscaped(relevance) +
               R"(", "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
               R"( "action": {"script": ")" +
               Testing::JsonEscaped(script) + R"("}})";
    }
    // A script that leaves /var/opt/ZELTest/NAME behind.
    static std::string Leaving(const std::string& name) {
        return "folder create /var/opt/ZELTest\nappendfile " + name +
               "\nmove __appendfile /var/opt/ZELTest/" + name + "\n";
    }
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string messages =
            Action(200, "not pending restart", "action requires restart\n") + ", " +
            Action(201, "pending restart and not exists file \"/var/opt/ZELTest/first\"",
                   Leaving("first")) +
            ", " +
            Action(202,
                   "pending restart and exists file \"/var/opt/ZELTest/again\" and not exists "
                   "file \"/var/opt/ZELTest/second\"",
                   Leaving("second"));
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Restart.zqv", )"
            R"("messages": [)" +
            messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content)};
        return options;
    }
    std::string TestFile(const std::string& name) const { return varOpt.Child("ZELTest/" + name); }
};

TEST_P(ZELClientDeclaredRestartTest, ADeclaredRestartStaysPendingAcrossTheAgentsRestart) {
    ApplySettings();
    {
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:201) ending action", 240s)) << LogTail();
        EXPECT_TRUE(fs::exists(TestFile("first"))) << LogTail();
        ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
    // The computer has not booted since: the restart is still pending in the next run.
    std::ofstream(TestFile("again"));
    const std::unique_ptr<Testing::ChildProcess> again = StartAgain();
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(TestFile("second")); }, 240s)) << LogTail();
    // The report of the second run carries the action's result.
    std::string result;
    EXPECT_TRUE(WaitUntil(
        [&] {
            bool found = false;
            result = Testing::ReportedActionResult(relay->Reports(), 202, ":s=Executed", found);
            return found;
        },
        180s))
        << result << Testing::ReportedSectionsText(relay->Reports());
    // The action that declared the restart did not run again: its relevance waits for it.
    EXPECT_EQ(Log().find("(action:200) starting action", runStart), std::string::npos) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(again->Stop(60s)), "exit status 0") << ReadFile(output);
}

// Action 300 leaves a file behind and declares a restart; the file keeps it from being relevant
// again, so its restart flag is left to the start-up of the next run. A changed boot time stands
// in for the computer's reboot.
class ZELClientRebootTest : public ZELClientDeclaredRestartTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string message = Action(300, "not exists file \"/var/opt/ZELTest/declared\"",
                                           Leaving("declared") + "action requires restart\n");
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {
            "--content",
            work.WriteFile("content.json",
                           R"([{"tag": "actionsite", "versions": [{"files": [{"name": )"
                           R"("Reboot.zqv", "messages": [)" +
                               message + "]}]}]}]")};
        return options;
    }
    // The first result line of action 300 holding `text` in a report after request `after`.
    bool ReportedAfter(std::uint64_t after, const std::string& text, std::string& line) const {
        std::vector<Testing::RelayReport> reports;
        for (const Testing::RelayReport& report : relay->Reports())
            if (report.number > after) reports.push_back(report);
        bool found = false;
        line = Testing::ReportedActionResult(reports, 300, text, found);
        return found;
    }
    // Runs the agent until it reported action 300 with its restart flag, then again, after
    // `global` was applied, until its report of the action in the second run; answers that line.
    std::string SecondRunsLine(const std::vector<std::pair<std::string, std::string>>& global) {
        ApplySettings();
        std::string line;
        {
            Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
            ExpectARunningAgent();
            if (HasFatalFailure()) return {};
            EXPECT_TRUE(WaitUntil([&] { return ReportedAfter(0, ":pr=1:", line); }, 240s))
                << line << LogTail();
            EXPECT_TRUE(fs::exists(TestFile("declared"))) << LogTail();
            EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
                << ReadFile(output);
        }
        if (HasFailure()) return {};
        // Nothing else changes in the second run: a refresh from the command poll makes it
        // report all the same.
        ApplySettings({{"_ZELClient_Comm_CommandPollIntervalSeconds", "60"}}, global);
        if (HasFatalFailure()) return {};
        const std::uint64_t after = Testing::LastRelayRequest(*relay);
        const std::unique_ptr<Testing::ChildProcess> again = StartAgain();
        ExpectAReportCycleAfter(runStart);
        relay->QueueCommand("x-zel-command-forcerefresh: 7 0");
        EXPECT_TRUE(WaitUntil([&] { return ReportedAfter(after, ":pr=", line); }, 300s))
            << LogTail();
        EXPECT_EQ(Log().find("(action:300) starting action", runStart), std::string::npos)
            << "the action is not relevant again" << LogTail();
        EXPECT_EQ(Testing::DescribeWaitStatus(again->Stop(60s)), "exit status 0")
            << ReadFile(output);
        return line;
    }
};

TEST_P(ZELClientRebootTest, AfterARebootNoActionKeepsItsRestartFlag) {
    const std::string line = SecondRunsLine({{"BootTime", "Thu Jan  1 00:00:00 1970"}});
    if (HasFailure()) return;
    EXPECT_NE(line.find(":pr=0:"), std::string::npos) << line;
}

TEST_P(ZELClientRebootTest, WithoutARebootTheRestartFlagStays) {
    const std::string line = SecondRunsLine({});
    if (HasFailure()) return;
    EXPECT_NE(line.find(":pr=1:"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientRebootTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientDeclaredRestartTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPendingRestartTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// The agent reads the list it keeps: the action site asks, in relevance, for the restart the list
// names (in other letters, since names are compared without case), for any pending restart and
// for the names recorded. Under the current boot's mark the answers come from the list; a list
// from before the boot is not read, and only what holds without it is reported relevant.
class ZELClientPendingRestartListTest : public ZELClientPendingRestartTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::vector<std::pair<int, std::string>> phrases = {
            {40, "pending restart \"RESTART-A\""},
            {41, "pending restart"},
            {42, "concatenation \"|\" of pending restart names = \"restart-a\""},
            {43, "not pending restart \"restart-b\""}};
        std::string messages;
        for (const auto& [id, relevance] : phrases)
            messages += std::string(messages.empty() ? "" : ", ") + R"({"id": )" +
                        std::to_string(id) + R"(, "subject": "List )" + std::to_string(id) +
                        R"(", "relevance": ")" + Testing::JsonEscaped(relevance) + R"("})";
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "List.zqv", )"
            R"("messages": [)" +
            messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content)};
        return options;
    }

    // The messages of the action site that the reports so far leave relevant: "=" and "+" lines
    // add one, "!" and "-" lines take it away.
    std::set<int> ReportedRelevant() const {
        std::set<int> relevant;
        for (const Testing::RelayReport& report : relay->Reports())
            for (const Testing::RelayReportSection& section : report.sections) {
                if (section.Field("SiteName") != "actionsite") continue;
                for (const std::string& line : section.lines) {
                    if (line.size() < 2 ||
                        std::string_view("=+!-").find(line[0]) == std::string_view::npos)
                        continue;
                    if (line.find_first_not_of("0123456789", 1) != std::string::npos) continue;
                    const int id = std::stoi(line.substr(1));
                    if (line[0] == '=' || line[0] == '+')
                        relevant.insert(id);
                    else
                        relevant.erase(id);
                }
            }
        return relevant;
    }

    // Runs the agent with the list left under `mark` until the reports name `expected` relevant.
    void ExpectRelevantWithTheListUnder(const std::string& mark, const std::set<int>& expected) {
        ApplySettings({}, {{"BootTime", mark}});
        LeaveList();
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        std::set<int> relevant;
        EXPECT_TRUE(WaitUntil(
            [&] {
                relevant = ReportedRelevant();
                return relevant == expected;
            },
            240s))
            << Ids(relevant) << "\n"
            << Testing::ReportedSectionsText(relay->Reports());
        EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }

    static std::string Ids(const std::set<int>& ids) {
        std::string text = "relevant:";
        for (const int id : ids)
            text += " " + std::to_string(id);
        return text;
    }
};

TEST_P(ZELClientPendingRestartListTest, TheAgentAnswersFromTheListOfTheCurrentBoot) {
    const std::string mark = UnixPlatform::BootTimeMark(BootSecondsSince1970());
    if (mark.empty()) GTEST_SKIP() << "this machine's boot time is not known";
    ExpectRelevantWithTheListUnder(mark, {40, 41, 42, 43});
    EXPECT_EQ(ReadFile(GlobalData("__PendingRestartList")), cList);
}

TEST_P(ZELClientPendingRestartListTest, AListFromBeforeTheBootIsNotRead) {
    ExpectRelevantWithTheListUnder("Thu Jan  1 00:00:00 1970", {43});
    EXPECT_FALSE(fs::exists(GlobalData("__PendingRestartList")));
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPendingRestartListTest,
                         ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
