// Evaluation scheduling in the running agent, as its services reach the rest of it: a command
// from the relay moves the last command time, which relevance reads and the saved evaluation
// states keep; each evaluation cycle refreshes the process table, so that a program started
// after the agent is counted, and the usage summary of a user's programs at many long paths of
// one name answers as their records say; and while an action is active, evaluation keeps to the
// action sites.
#include "agent/client/tests/ProgramFixture.h"
#include "testing/JsonText.h"
#include "testing/LoopbackRelay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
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

// The path of the user's program `i` of the name `name` under `base`: 993 bytes, in folders of
// at most 200 bytes whose first is named after `i`; `twin` spells that folder's first letter in
// capitals, a path that differs from the other only in case.
std::string UsersProgramPath(const std::string& base, std::size_t i, const std::string& name,
                             bool twin = false) {
    constexpr std::size_t bytes = 993;
    std::string path = base + "/" + (twin ? "X" : "x") + std::to_string(i);
    while (path.size() + 1 + name.size() < bytes)
        path += "/" +
                std::string(std::min<std::size_t>(200, bytes - path.size() - name.size() - 2), 'd');
    return path + "/" + name;
}

// Programs of the user 4242 at many 993-byte paths of one tracked name, with path tracking: the
// usage summary the agent's relevance reads has a record for each path, paths that differ only in
// case making one, and the table writes them to the name's statistics file.
class ZELClientUsageTest : public ZELClientEvaluationTest {
protected:
    static constexpr std::size_t programs = 30;
    static constexpr uid_t user = 4242;
    std::string Base() const { return work.Child("user"); }
    std::string Path(std::size_t i, bool twin = false) const {
        return UsersProgramPath(Base(), i, ProgramName(), twin);
    }
    std::string Messages() override {
        const std::string summary = "application usage summary \"" + ProgramName() + "\"";
        const std::string relevance =
            "number of instances of " + summary + " = " + std::to_string(programs) +
            " and total run count of " + summary + " = " + std::to_string(programs) +
            " and running of " + summary + " and exists (instances of " + summary +
            ") whose (image path of it = \"" + Path(programs - 1) + "\")";
        return MarkerAction(302, relevance, "usage.txt");
    }
};

TEST_P(ZELClientUsageTest, TheSummaryOfAUsersProgramsAtManyLongPathsHasARecordForEach) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "/usr/bin/setpriv is missing";
    const std::string name = ProgramName();
    ApplySettings({{"_ZELClient_UsageManager_EnableAppUsageSummary", "1"},
                   {"_ZELClient_UsageManager_EnableAppUsageSummaryPath", "1"},
                   {"_ZELClient_UsageManager_EnableAppUsageSummaryApps", "+:" + name + ":"}});
    // The user's own folders and copies of a program, reachable through the test's folder.
    fs::permissions(work.Path(), fs::perms(0755));
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < programs; ++i)
        paths.push_back(Path(i));
    paths.push_back(Path(0, true));
    for (const std::string& path : paths) {
        ASSERT_EQ(path.size(), 993u);
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file("/bin/sleep", path);
        for (fs::path at = path; at.string().size() >= Base().size(); at = at.parent_path())
            ASSERT_EQ(::chown(at.c_str(), user, user), 0) << at;
    }
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 180s)) << LogTail();

    const std::size_t from = Log().size();
    std::vector<std::unique_ptr<Testing::ChildProcess>> running;
    for (const std::string& path : paths)
        running.push_back(std::make_unique<Testing::ChildProcess>(
            std::vector<std::string>{"/usr/bin/setpriv", "--reuid", "4242", "--regid", "4242",
                                     "--clear-groups", path, "600"},
            Environment(), work.Child("program.txt")));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Log().find("ActionLogMessage: (action:302) ending action", from) !=
                   std::string::npos;
        },
        180s))
        << LogTail();
    EXPECT_TRUE(fs::exists(Marker("usage.txt"))) << LogTail();

    // The name's file: a version-5 header and a record for each path, their paths at the end.
    const std::string statistics = ReadFile(GlobalData("UsageData/" + name + ".stat"));
    ASSERT_GE(statistics.size(), 8u);
    EXPECT_EQ(statistics.substr(0, 4), std::string("\0\0\0\5", 4));
    EXPECT_EQ(statistics.substr(4, 4), std::string("\0\0\0\x1e", 4)); // 30 records
    for (std::size_t i = 1; i < programs; ++i)
        EXPECT_NE(statistics.find(Path(i)), std::string::npos) << i;
    // The twins' record holds the path of the one the table saw first.
    EXPECT_NE(statistics.find(Path(0)) == std::string::npos,
              statistics.find(Path(0, true)) == std::string::npos);
    running.clear();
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
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUsageTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientEvaluationTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace EvaluationTesting
