// A file that a local user keeps swapping for a named pipe under a path that content hashes: uid
// 4242 renames a regular file and a named pipe in turn onto /var/opt/ZELRace/a (its own folder)
// while the running agent evaluates messages asking for the file's digest. The agent's reads never
// wait for a writer of the pipe: its evaluation goes on during the swaps and after them, and an
// action that turns relevant later runs.
#include "agent/client/tests/ProgramFixture.h"
#include "testing/JsonText.h"
#include "testing/SwappingUser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// A named namespace: the unity build puts this file beside the other client tests.
namespace SwappedFileTesting {

using namespace ProgramTesting;
using namespace std::chrono_literals;

constexpr int cDigestMessages = 60;
constexpr int cLaterAction = 61;

std::string Messages() {
    std::string messages;
    for (int id = 1; id <= cDigestMessages; ++id)
        messages += R"({"id": )" + std::to_string(id) + R"(, "subject": "Digest )" +
                    std::to_string(id) + R"(", "relevance": ")" +
                    Testing::JsonEscaped("exists sha256 of file \"/var/opt/ZELRace/a\"") +
                    R"("}, )";
    const std::string script = "folder create /var/opt/ZELTest/ran\n";
    return messages + R"({"id": )" + std::to_string(cLaterAction) +
           R"(, "subject": "Later", "relevance": ")" +
           Testing::JsonEscaped("exists file \"/var/opt/ZELTest/go\"") +
           R"(", "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
           R"("action": {"script": ")" +
           Testing::JsonEscaped(script) + R"("}})";
}

class ZELClientSwappedFileTest : public ZELClientProgramTest {
protected:
    void SetUp() override {
        if (::access(Testing::setprivPath, X_OK) != 0)
            GTEST_SKIP() << Testing::setprivPath << " is not installed";
        ZELClientProgramTest::SetUp();
    }
    Testing::LoopbackRelayOptions RelayOptions() override {
        return ActionSiteRelayOptions(Messages(), "Race.zqv");
    }
    // The deployment's debug log detail raised to record each pass over a content file.
    void RecordPasses() {
        std::string settings = ReadFile(relay->SettingsPath());
        const std::size_t key = settings.find("\"_ZELClient_EMsg_Detail\"");
        ASSERT_NE(key, std::string::npos) << settings;
        const std::size_t value = settings.find("\"10\"", key);
        ASSERT_NE(value, std::string::npos) << settings;
        settings.replace(value, 4, "\"2000\"");
        std::ofstream(relay->SettingsPath(), std::ios::binary) << settings;
    }
    // How many passes over the content file the debug log records from `from` on.
    std::size_t PassesSince(std::size_t from) const {
        const std::string debug = DebugLog();
        std::size_t count = 0;
        const std::string line = "Complete file actionsite/Race.zqv";
        for (std::size_t at = debug.find(line, from); at != std::string::npos;
             at = debug.find(line, at + line.size()))
            ++count;
        return count;
    }
    // Waits at most `timeout` for a pass over the content file that the debug log records after
    // `from`.
    bool PassAfter(std::size_t from, std::chrono::seconds timeout) const {
        return WaitUntil([&] { return PassesSince(from) > 0; }, timeout);
    }
    const std::string race = varOpt.Child("ZELRace");
};

TEST_P(ZELClientSwappedFileTest, APipeSwappedInForAHashedFileNeverHoldsTheEvaluation) {
    fs::create_directories(race);
    ASSERT_EQ(::chown(race.c_str(), 4242, 4242), 0);
    fs::create_directories(varOpt.Child("ZELTest"));
    RecordPasses();
    // Evaluation works on without pauses, so that it reads the file often while it is swapped.
    ApplySettings(
        {{"_ZELClient_Resource_WorkIdle", "500"}, {"_ZELClient_Resource_SleepIdle", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PassAfter(0, 180s))
        << LogTail() << DebugLog().substr(DebugLog().size() > 4000 ? DebugLog().size() - 4000 : 0);

    Testing::ChildProcess swapper({"/bin/sh", "-c", Testing::fileAndPipeSwapScript, "swap", race},
                                  Environment(), work.Child("swapper.txt"));
    ASSERT_TRUE(WaitAfterStop([&] { return fs::exists(race + "/ready"); }, 30s))
        << ReadFile(work.Child("swapper.txt"));
    // During the swaps and for ten seconds after them, each stretch of a few seconds sees the
    // evaluation pass over the content again. The C locale, in which a service runs, is watched
    // that long; the other for shorter, over the same steps.
    const bool longest = std::string(GetParam()) == "C";
    for (int stretch = 0; stretch < (longest ? 3 : 2); ++stretch) {
        const std::size_t from = DebugLog().size();
        std::this_thread::sleep_for(2s);
        EXPECT_TRUE(PassAfter(from, 5s)) << "no pass while swapping, stretch " << stretch;
    }
    std::ofstream(race + "/stop") << "stop";
    ASSERT_TRUE(swapper.Wait(30s).has_value()) << "the swaps did not stop";
    struct stat left {};
    ASSERT_EQ(::lstat((race + "/a").c_str(), &left), 0);
    EXPECT_TRUE(S_ISFIFO(left.st_mode));
    const auto stopped = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - stopped < (longest ? 10s : 3s)) {
        const std::size_t from = DebugLog().size();
        EXPECT_TRUE(PassAfter(from, 5s)) << "no pass after the swaps";
        if (HasFailure()) break;
    }

    // An action that turns relevant now runs.
    std::ofstream(varOpt.Child("ZELTest/go")) << "go";
    EXPECT_TRUE(WaitForLog(
        "ActionLogMessage: (action:" + std::to_string(cLaterAction) + ") ending action", 120s))
        << LogTail();
    EXPECT_TRUE(fs::is_directory(varOpt.Child("ZELTest/ran")));
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientSwappedFileTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace SwappedFileTesting
