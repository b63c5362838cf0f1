// The agent program end to end against the loopback relay and its generated deployment, run in a
// private mount namespace whose /var/opt, /etc/opt and /opt are a test's folders: the start-up,
// the registration, the service loop's first poll, gather and report, and the stop on SIGTERM,
// in the foreground ("-noservice") and as a daemon; and a command taken by the periodic command
// poll.
#include "agent/client/tests/ProgramFixture.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackRelay.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace ProgramTesting;

TEST_P(ZELClientProgramTest, InTheForegroundItRegistersGathersReportsAndStopsOnSigterm) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
        << LogTail();
    EXPECT_FALSE(InstanceLockHeld());
}

// The daemon's process, as its own agent log names it ("Process ID: N"), when that process runs
// the program. Other tests may run agents of their own at the same time, so the program's name
// alone does not say which process is this test's.
pid_t FindDaemon(const std::string& log, const std::string& program) {
    const std::string label = "Process ID: ";
    const std::size_t at = log.find(label);
    if (at == std::string::npos) return -1;
    const pid_t pid = static_cast<pid_t>(std::strtol(log.c_str() + at + label.size(), nullptr, 10));
    if (pid <= 0) return -1;
    std::error_code error;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", error);
    return !error && exe == fs::path(program) ? pid : -1;
}

TEST_P(ZELClientProgramTest, AsADaemonItDetachesAndStopsAlike) {
    ApplySettings();
    const int started = Testing::RunProgram(Command({}), Environment(), output, 60s);
    // The process started returns at once: the agent goes on in a detached grandchild.
    EXPECT_EQ(Testing::DescribeWaitStatus(started), "exit status 0") << ReadFile(output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    const pid_t daemon = FindDaemon(Log(), Testing::BuildPath(ZEL_CLIENT_PROGRAM));
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(::kill(daemon, SIGTERM), 0);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (::kill(daemon, 0) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(200ms);
    EXPECT_NE(::kill(daemon, 0), 0) << "the daemon did not stop";
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
        << LogTail();
    EXPECT_FALSE(InstanceLockHeld());
}

// A relay that refuses every registration: the agent, which has no computer id yet, never enters
// the service loop and waits between rounds; a SIGTERM during the wait ends the start-up at once
// through the registration failure's stop, which keeps the service manager's reason.
TEST_P(ZELClientProgramTest, ARefusedRegistrationHoldsTheStartUpUntilTheStop) {
    ApplySettings();
    relay->Set("status", "relayrejectclient");
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitUntil([&] { return RequestsFor("clientregister.exe") > 0; }, 120s))
        << LogTail();
    ASSERT_TRUE(WaitForLog("Server rejects client.", 60s)) << LogTail();
    const auto stopping = std::chrono::steady_clock::now();
    const int status = agent.Stop(60s);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 30s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    const std::string log = Log();
    EXPECT_EQ(log.find("Entering Service Loop."), std::string::npos) << LogTail();
    EXPECT_NE(log.find("Client shutdown (Service manager stop request)"), std::string::npos)
        << LogTail();
    EXPECT_FALSE(InstanceLockHeld());
}

// The periodic command poll at its shortest interval (60 seconds). A force-refresh command queued
// at the relay after the first report is taken by the next poll and acted on once: the agent logs
// it and reports again. When the relay repeats the same command, the agent leaves it alone; a
// resend-report command queued with the repeat is handed out after a pending force refresh
// would be, so its log entry shows that the repeat was read and passed over.
using ZELClientCommandPollTest = ZELClientProgramTest;

TEST_P(ZELClientCommandPollTest, AForceRefreshFromThePollIsActedOnOnce) {
    ApplySettings({{"_ZELClient_Comm_CommandPollIntervalSeconds", "60"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    // The first report is logged by the agent a moment after the relay has logged it.
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    const std::size_t fullReports = LogCount("Full Report posted successfully");
    const std::size_t posts = RequestsFor("PostResults.exe");
    relay->QueueCommand("x-zel-command-forcerefresh: 7 0");
    ASSERT_TRUE(WaitForLog("ForceRefresh command received.", 300s)) << LogTail();
    EXPECT_TRUE(
        WaitUntil([&] { return LogCount("Full Report posted successfully") > fullReports; }, 180s))
        << LogTail();
    // The relay logs a request once its reply is out, a moment after the agent has read it.
    EXPECT_TRUE(WaitUntil([&] { return RequestsFor("PostResults.exe") > posts; }, 60s));

    relay->QueueCommand("x-zel-command-forcerefresh: 7 0");
    relay->QueueCommand("x-zel-command-resendreport: 5 1 1");
    ASSERT_TRUE(WaitForLog("ResendReport command received", 300s)) << LogTail();
    EXPECT_EQ(LogCount("ForceRefresh command received."), 1u) << LogTail();

    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
}

// The poll's commands carry no text of the locale's: one locale suffices for this long run.
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientCommandPollTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientProgramTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
