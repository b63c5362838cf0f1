// Evaluation scheduling in the running agent, as its services reach the rest of it: a command
// from the relay moves the last command time, which relevance reads and the saved evaluation
// states keep; each evaluation cycle refreshes the process table, so that a program started
// after the agent is counted; and while an action is active, evaluation keeps to the action sites.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"
#include "testing/LoopbackRelay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using namespace ProgramTesting;

// A named namespace: the unity build puts this file beside the other client tests.
namespace EvaluationTesting {

using namespace std::chrono_literals;

// An action of the action site that is relevant while `relevance` holds and `marker` (a file
// under /var/opt/ZELTest) does not exist; it creates the marker.
std::string MarkerAction(int id, const std::string& relevance, const std::string& marker) {
    const std::string path = "/var/opt/ZELTest/" + marker;
    const std::string script = "folder create /var/opt/ZELTest\n"
                               "appendfile seen\n"
                               "move __appendfile " +
                               path + "\n";
    return R"({"id": )" + std::to_string(id) + R"(, "subject": "Marker", "relevance": ")" +
           Testing::JsonEscaped("(" + relevance + ") and not exists file \"" + path + "\"") +
           R"(", "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
           R"("action": {"script": ")" +
           Testing::JsonEscaped(script) + R"("}})";
}

// The name of the program that the process-table test starts: its own per test process, so that
// no other process on the machine carries it.
std::string ProgramName() {
    return "evaluated-program-" + std::to_string(::getpid());
}

class ZELClientEvaluationTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        return ActionSiteRelayOptions(Messages(), "Evaluation.zqv");
    }
    // The messages of the action site, as JSON objects separated by commas.
    virtual std::string Messages() {
        return MarkerAction(301, "exists last command time of client", "command.txt");
    }
    std::string Marker(const std::string& name) const { return varOpt.Child("ZELTest/" + name); }
};

// A ForceRefresh notice is a command found pending: the last command time becomes the apparent
// server date, so that relevance reading it turns true, and the stop saves it.
TEST_P(ZELClientEvaluationTest, ACommandFromTheRelayMovesTheLastCommandTime) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 180s)) << LogTail();
    ASSERT_TRUE(WaitForLog("SetupListener success", 60s)) << LogTail();
    // No command arrived yet: the time has no value.
    EXPECT_EQ(Log().find("(action:301) starting action"), std::string::npos) << LogTail();

    relay->Notify(4, 0);
    EXPECT_TRUE(WaitForLog("ForceRefresh command received.", 60s)) << LogTail();
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:301) ending action", 240s)) << LogTail();
    EXPECT_TRUE(fs::exists(Marker("command.txt"))) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    // The saved states begin with the command time, which is not the empty instant's.
    const std::string states = ReadFile(GlobalData("__EMSerialization"));
    const std::string commandTime = states.substr(0, states.find(';'));
    EXPECT_FALSE(commandTime.empty()) << states;
    EXPECT_EQ(commandTime.find("1970"), std::string::npos) << states;
}

// With usage summaries on, a tracked program started once the agent runs is counted at the next
// cycle's start, when evaluation refreshes the process table: its statistics file is written.
// Nothing in the content asks about programs, so no inspector refreshes the table instead.
TEST_P(ZELClientEvaluationTest, AProgramStartedLaterIsCountedAtTheNextCycle) {
    const std::string name = ProgramName();
    ApplySettings({{"_ZELClient_UsageManager_EnableAppUsageSummary", "1"},
                   {"_ZELClient_UsageManager_EnableAppUsageSummaryApps", "+:" + name + ":"}});
    const std::string program = work.Child(name);
    fs::copy_file("/bin/sleep", program);
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 180s)) << LogTail();
    const std::string statistics = GlobalData("UsageData/" + name + ".stat");
    EXPECT_FALSE(fs::exists(statistics));

    Testing::ChildProcess running({program, "600"}, Environment(), work.Child("program.txt"));
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(statistics); }, 120s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// An action that runs until the test releases it.
class ZELClientActionWorkTest : public ZELClientEvaluationTest {
protected:
    std::string Messages() override {
        const std::string script =
            "folder create /var/opt/ZELTest\n"
            "wait /bin/sh -c \"while [ ! -e /var/opt/ZELTest/release ]; do sleep 1; done\"\n";
        return R"({"id": 303, "subject": "Held", "relevance": ")" +
               Testing::JsonEscaped("not exists file \"/var/opt/ZELTest/release\"") +
               R"(", "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
               R"("action": {"script": ")" +
               Testing::JsonEscaped(script) + R"("}})";
    }
    // The position of the first line holding `text` in the debug log at or after `from`.
    std::size_t DebugLineAt(const std::string& text, std::size_t from = 0) const {
        return DebugLog().find(text, from);
    }
};

// While an action is active, evaluation keeps to the action sites: the cycles that end during the
// action leave the processing of actions on, and the first cycle end after it turns it off.
TEST_P(ZELClientActionWorkTest, EvaluationKeepsToTheActionSitesWhileAnActionIsActive) {
    constexpr const char* off = "EvaluationManager::UpdateProcessingAction (off)";
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        WaitUntil([&] { return DebugLineAt("Command started - wait") != std::string::npos; }, 120s))
        << LogTail();
    const std::size_t held = DebugLineAt("Command started - wait");
    // The action's move to its waiting line is a change that the end of a later cycle reports;
    // the cycles that ended until then left the processing of actions on.
    EXPECT_TRUE(WaitUntil(
        [&] { return DebugLineAt("Report posted successfully", held) != std::string::npos; }, 180s))
        << DebugLog().substr(held);
    EXPECT_EQ(DebugLineAt(off, held), std::string::npos) << DebugLog().substr(held);

    std::ofstream(Marker("release")) << "go";
    ASSERT_TRUE(WaitForLog("ActionLogMessage: (action:303) ending action", 120s)) << LogTail();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::size_t ended = DebugLineAt("(action:303) ending action");
            return ended != std::string::npos && DebugLineAt(off, ended) != std::string::npos;
        },
        120s))
        << DebugLog().substr(held);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionWorkTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientEvaluationTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace EvaluationTesting
