// The running agent takes the actions of its action site and runs them, against the loopback
// relay and in private /var/opt, /etc/opt and /opt folders: an action script that makes a
// folder, writes, copies, runs and moves files, runs programs that list their signal state and
// descriptors (nothing ignored, blocked or inherited), sets a client setting and subscribes the
// agent to a custom site, reading its end user from the action history; an action whose program
// is missing; and an action file changed after signing, which nothing runs. The results of each
// reach the relay in the next report.
#include "agent/client/tests/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Action 100 works in /var/opt/ZELTest until "done.txt" is there; action 101 runs a program that
// is not there. Both are content of the current kind, which runs once while it stays relevant.
constexpr const char* cActionScript =
    "folder create /var/opt/ZELTest\n"
    "wait /bin/sh -c \"exec grep -E '^Sig(Blk|Ign):' /proc/self/status > "
    "/var/opt/ZELTest/signals.txt\"\n"
    "wait /bin/sh -c \"exec ls /proc/self/fd > /var/opt/ZELTest/fds.txt\"\n"
    "createfile until END_OF_SCRIPT\n"
    "echo ran > /var/opt/ZELTest/ran.txt\n"
    "exit 3\n"
    "END_OF_SCRIPT\n"
    "copy __createfile /var/opt/ZELTest/run.sh\n"
    "override wait\n"
    "completion=job\n"
    "wait /bin/sh /var/opt/ZELTest/run.sh\n"
    "appendfile first line\n"
    "appendfile second line\n"
    "appendfile end user {parameter \"action end user name\" of action}\n"
    "move __appendfile /var/opt/ZELTest/done.txt\n"
    "setting \"ZELTestSetting\"=\"on\" on \"Sat, 19 Dec 2026 10:00:00 +0000\" for client\n"
    "custom site subscribe zeltest as CustomSite_ZELTest on \"Sat, 19 Dec 2026 10:00:00 +0000\"\n"
    "notify client ForceRefresh\n";

class ZELClientActionTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)"
            R"({"id": 1, "subject": "Origin", "relevance": "true"},)"
            R"({"id": 100, "subject": "Work", "origin": 1,)"
            R"( "relevance": "not exists file \"/var/opt/ZELTest/done.txt\"",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": ")" +
            Testing::JsonEscaped(cActionScript) +
            R"("}},)"
            R"({"id": 101, "subject": "Missing", "relevance": "true",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": "run /var/opt/ZELTest/no-such-program"}}]}]}]},)"
            R"({"tag": "CustomSite_ZELTest", "versions": [{"files": [{"name": "Custom.txt",)"
            R"( "text": "custom\r\n"}]}]}])";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        for (const std::string& argument : ExtraArguments())
            options.makeArguments.push_back(argument);
        return options;
    }
    virtual std::vector<std::string> ExtraArguments() { return {}; }

    std::string TestFolder(const std::string& name) const {
        return varOpt.Child("ZELTest/" + name);
    }

    // The first result line of action `id` holding `status` that a report carried under the
    // action site's action results, waiting (at most `timeout`) for it; else the last line of
    // that action reported, or an empty text.
    std::string ActionResult(std::uint64_t id, const std::string& status,
                             std::chrono::seconds timeout) const {
        std::string found;
        WaitUntil(
            [&] {
                bool held = false;
                found = Testing::ReportedActionResult(relay->Reports(), id, status, held);
                return held;
            },
            timeout);
        return found;
    }
    std::string ReportedLines() const { return Testing::ReportedSectionsText(relay->Reports()); }
};

TEST_P(ZELClientActionTest, TheAgentTakesAndRunsTheActionsOfItsActionSite) {
    ApplySettings();
    // A console user answered for the first instance of action 100 before the agent started: the
    // action reads the name as its end user.
    {
        struct QuietLogger : ActionHistoryLogger {
            void Log(std::string_view) override {}
        } logger;
        fs::create_directories(GlobalData(""));
        ActionHistoryIO history(FileLocation(StdToUTF8Ref(GlobalData("ActionHistory.db"))), logger);
        history.UpdatePerActionInstantiationUserResponse(100, 1, ActionUserResponse::Accepted,
                                                         "ann");
    }
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) starting action", 240s)) << LogTail();
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(TestFolder("done.txt")); }, 240s)) << LogTail();
    // The action subscribed the agent to a custom site and asked for a refresh: the new site is
    // gathered.
    EXPECT_TRUE(WaitForLog("Successful Synchronization with site 'CustomSite_ZELTest'", 240s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:101) starting action", 240s)) << LogTail();
    // The next report carries both results under the action site's action results.
    const std::string executed = ActionResult(100, ":s=Executed", 300s);
    EXPECT_NE(executed.find(":s=Executed"), std::string::npos) << executed << ReportedLines();
    EXPECT_NE(executed.find(":ec=3:"), std::string::npos) << executed;
    const std::string failed = ActionResult(101, ":s=Failed", 60s);
    EXPECT_NE(failed.find(":s=Failed"), std::string::npos) << failed << ReportedLines();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    EXPECT_EQ(ReadFile(TestFolder("done.txt")), "first line\nsecond line\nend user ann\n");
    EXPECT_EQ(ReadFile(TestFolder("ran.txt")), "ran\n");
    EXPECT_EQ(ReadFile(TestFolder("run.sh")), "echo ran > /var/opt/ZELTest/ran.txt\nexit 3\n");
    // The programs it started inherited no signal state and no descriptor of the agent's: the
    // listing shows the standard three and its own folder.
    EXPECT_EQ(ReadFile(TestFolder("signals.txt")),
              "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    EXPECT_EQ(ReadFile(TestFolder("fds.txt")), "0\n1\n2\n3\n");
    const std::string log = Log();
    EXPECT_NE(log.find("ActionLogMessage: (action:100) Action signature verified for Execution"),
              std::string::npos)
        << LogTail();
    EXPECT_NE(log.find("Command succeeded (Exit Code=3)"), std::string::npos) << LogTail();
    EXPECT_NE(log.find("ActionLogMessage: (action:100) ending action"), std::string::npos)
        << LogTail();
    const std::string settings = ReadFile(varOpt.Child("ZELClient/zelclient.config"));
    EXPECT_NE(settings.find("ZELTestSetting"), std::string::npos);
    EXPECT_NE(log.find("Command succeeded custom site subscribe zeltest as CustomSite_ZELTest"),
              std::string::npos)
        << LogTail();
    EXPECT_NE(log.find("Command succeeded notify client ForceRefresh"), std::string::npos)
        << LogTail();
    EXPECT_NE(log.find("Adding custom site (CustomSite_ZELTest)"), std::string::npos) << LogTail();
    // Once "done.txt" is there, action 100 is not relevant: it ran once.
    EXPECT_EQ(LogCount("ActionLogMessage: (action:100) starting action"), 1u) << LogTail();
    // Action 101 stays relevant, but its one try is used up.
    EXPECT_EQ(LogCount("ActionLogMessage: (action:101) starting action"), 1u) << LogTail();
}

// The content file was changed after it was signed: the agent gathers it, but no action of it
// passes the signature check, so nothing runs.
class ZELClientTamperedActionTest : public ZELClientActionTest {
protected:
    std::vector<std::string> ExtraArguments() override {
        return {"--fault", "tampered-action@actionsite/1"};
    }
};

TEST_P(ZELClientTamperedActionTest, NothingOfATamperedActionFileRuns) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) action failed signature verification "
                           "for Execution",
                           240s))
        << LogTail();
    // The failure is reported as the action's result.
    const std::string result = ActionResult(100, ":sysconstraint=22:", 300s);
    EXPECT_NE(result.find(":sysconstraint=22:"), std::string::npos) << result << ReportedLines();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_FALSE(fs::exists(TestFolder(""))) << LogTail();
    EXPECT_EQ(Log().find("starting action"), std::string::npos) << LogTail();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientTamperedActionTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });

} // namespace
