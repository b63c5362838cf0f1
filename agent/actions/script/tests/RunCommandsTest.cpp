// "run" and "wait" through the command object: exit codes in the clean-up's echo, exec failures,
// time-outs and their outcome for the running action, the rpm hold, override starts with their
// run-as users, and a program that floods its output.
#include "agent/actions/process/Overrides.h"
#include "agent/actions/process/UnixProcess.h"
#include "agent/actions/script/tests/CommandFixture.h"
#include "testing/ScopedEnvironment.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;
using Testing::ReadWholeFile;

class RunCommandsTest : public Testing::CommandFixture {};

TEST_F(RunCommandsTest, WaitRecordsTheExitCode) {
    EXPECT_TRUE(Run("wait /bin/sh -c \"exit 3\""));
    EXPECT_TRUE(startedThread);
    EXPECT_EQ(command.waitExitCode, 3);
    EXPECT_TRUE(command.waitExitCodeValid);
    EXPECT_EQ(log.lines, (V{"Command started -|/bin/sh -c \"exit 3\"|5|14|0",
                            "Command succeeded (Exit Code=3)|/bin/sh -c \"exit 3\"|5|14|0"}));
}

TEST_F(RunCommandsTest, WaitForAProgramKilledByASignalSucceedsWithoutAnExitCode) {
    EXPECT_TRUE(Run("wait /bin/sh -c \"kill -9 $$\""));
    EXPECT_FALSE(command.waitExitCodeValid);
    EXPECT_EQ(log.lines.back(), "Command succeeded|/bin/sh -c \"kill -9 $$\"|5|14|0");
}

TEST_F(RunCommandsTest, TheCommandLineIsSubstitutedFirst) {
    EXPECT_TRUE(Run("wait /bin/sh -c \"exit {1 + 4}\""));
    EXPECT_EQ(command.waitExitCode, 5);
    EXPECT_EQ(log.lines.back(), "Command succeeded (Exit Code=5)|/bin/sh -c \"exit 5\"|5|14|0");
}

TEST_F(RunCommandsTest, StartFailures) {
    EXPECT_FALSE(Run("run /nonexistent/program"));
    EXPECT_EQ(log.lines.back(), "Command failed (" +
                                    WorkerErrorMakeString(workerExecFailed, ENOENT) +
                                    ")|/nonexistent/program|5|13|0");
    log.lines.clear();
    EXPECT_FALSE(Run("wait /nonexistent/program"));
    EXPECT_EQ(log.lines.back(), "Command failed (" +
                                    WorkerErrorMakeString(workerExecFailed, ENOENT) +
                                    ")|/nonexistent/program|5|14|0");
    log.lines.clear();
    EXPECT_FALSE(Run("wait"));
    EXPECT_EQ(log.lines, V{"Command failed (Empty argv.)||5|14|0"});
    log.lines.clear();
    EXPECT_FALSE(Run("run"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(Run("run {no such inspector zzz}"));
    EXPECT_EQ(log.lines, V{"Relevance substitution failed|{no such inspector zzz}|5|13|0"});
}

TEST_F(RunCommandsTest, RunDoesNotWait) {
    const std::string marker = Path("later");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Run("run /bin/sh -c \"sleep 2; touch " + marker + "\""));
    EXPECT_FALSE(startedThread);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(log.lines.back().substr(0, 18), "Command succeeded|");
}

TEST_F(RunCommandsTest, ATimeOutWithTerminationKillsAndSetsTheOutcome) {
    command.timeoutSeconds = 1;
    command.terminateOnTimeout = true;
    EXPECT_FALSE(Run("wait /bin/sh -c \"exec sleep 60\""));
    EXPECT_EQ(command.timeoutOutcome, 1);
    EXPECT_EQ(log.lines.back(),
              "Command failed (process killed after timeout)|/bin/sh -c \"exec sleep 60\"|5|14|0");
}

TEST_F(RunCommandsTest, ATimeOutWithoutTerminationAbandonsTheProgram) {
    command.timeoutSeconds = 1;
    const std::string pidFile = Path("pid");
    EXPECT_FALSE(Run("wait /bin/sh -c \"echo $$ > " + pidFile + "; exec sleep 60\""));
    const pid_t left = std::atoi(ReadWholeFile(pidFile).c_str());
    ASSERT_GT(left, 0);
    EXPECT_EQ(::kill(left, 0), 0);
    ::kill(left, SIGKILL);
    EXPECT_EQ(command.timeoutOutcome, 2);
    EXPECT_EQ(log.lines.back().substr(0, 48), "Command failed (process abandoned after timeout)");
}

TEST_F(RunCommandsTest, AFloodingProgramIsWaitedForToItsEnd) {
    // The program writes to the agent's own standard output, which nobody reads through a pipe.
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    const bool verdict = Run("wait /bin/sh -c \"head -c 20000000 /dev/zero; exit 4\"");
    ::dup2(saved, 1);
    ::close(saved);
    ::close(null);
    EXPECT_TRUE(verdict);
    EXPECT_EQ(command.waitExitCode, 4);
}

TEST_F(RunCommandsTest, AWaitedRpmHoldsTheDrivingThreadUntilItEnds) {
    Testing::TemporaryFolder bin;
    const std::string rpm = bin.WriteFile("rpm", "#!/bin/sh\nsleep 1\nexit 0\n");
    ::chmod(rpm.c_str(), 0755);
    Testing::ScopedEnvironment path("PATH", bin.Path() + ":" + std::getenv("PATH"));
    remaining = "wait rpm -q x";
    ASSERT_TRUE(command.GetCommand(remaining));
    PortableThread* thread = nullptr;
    bool reexecute = false, hasDelay = false;
    unsigned long delay = 0;
    unsigned short extra = 0;
    ASSERT_TRUE(command.Execute(thread, reexecute, delay, hasDelay, false, remaining, extra));
    ASSERT_NE(thread, nullptr);
    // The setting is on by default: the command returns only after rpm has ended.
    EXPECT_TRUE(thread->IsComplete());
    thread->Abandon();
    EXPECT_TRUE(command.CleanUp());
    EXPECT_EQ(log.lines,
              (V{"Command started -|rpm -q x|5|14|0", "Waiting for rpm completion.|rpm -q x|5|14|0",
                 "Command succeeded (Exit Code=0)|rpm -q x|5|14|0"}));
}

class ProgramExecuteTest : public Testing::CommandFixture {
protected:
    bool Execute(const ProgramExecuteOverrides& overrides, const std::string& commandLine) {
        remaining = "wait " + commandLine;
        EXPECT_TRUE(command.GetCommand(remaining));
        ProgramExecuteAttributes attributes(overrides, commandLine);
        PortableThread* thread = nullptr;
        const bool verdict = command.ProgramExecute(thread, attributes, "override line");
        if (thread != nullptr) {
            while (!thread->IsComplete())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            thread->Abandon();
            started = true;
        }
        return verdict;
    }
    bool started = false;
};

TEST_F(ProgramExecuteTest, RunAsFailuresComeBeforeAnyStart) {
    const std::string marker = Path("started");
    ProgramExecuteOverrides overrides;
    overrides.runas = Overrides::runasLocalUser;
    EXPECT_FALSE(Execute(overrides, "/bin/touch " + marker));
    overrides.user = Overrides::userName;
    overrides.userName = "zel-no-such-user";
    EXPECT_FALSE(Execute(overrides, "/bin/touch " + marker));
    overrides.runas = Overrides::runasCurrentUser;
    EXPECT_FALSE(Execute(overrides, "/bin/touch " + marker));
    overrides.runas = Overrides::invalidValue;
    EXPECT_FALSE(Execute(overrides, "/bin/touch " + marker));
    EXPECT_FALSE(started);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(log.lines,
              (V{"Command failed (RunAsLocalUser: No user name specified )|override line|5|14|0",
                 "Command failed (RunAsLocalUser: No local credentials found for user "
                 "'zel-no-such-user')|override line|5|14|0",
                 "Command failed (RunAsCurrentUser: No current user session)|override line|5|14|0",
                 "Command failed (ProgramExecute: Invalid attributes for RunAs command)|override "
                 "line|5|14|0"}));
}

TEST_F(ProgramExecuteTest, CompletionNoneStartsWithoutWaitingWhateverTheTimeOut) {
    ProgramExecuteOverrides overrides;
    overrides.completion = Overrides::completionNone;
    command.timeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Execute(overrides, "/bin/sleep 3"));
    EXPECT_FALSE(started);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(log.lines, V{"Command succeeded|override line|5|14|0"});
}

TEST_F(ProgramExecuteTest, AWaitingOverrideUsesTheWaitThread) {
    ProgramExecuteOverrides overrides;
    overrides.completion = Overrides::completionJob;
    const std::string marker = Path("background");
    EXPECT_TRUE(Execute(overrides,
                        "/bin/sh -c \"(sleep 1; touch " + marker + ") >/dev/null 2>&1 & exit 6\""));
    EXPECT_TRUE(started);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(g_exitCode, 6);
    EXPECT_EQ(log.lines, V{"Command started -|override line|5|14|0"});
}

TEST_F(ProgramExecuteTest, ALocalUserRunsAsThatUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
    ProgramExecuteOverrides overrides;
    overrides.runas = Overrides::runasLocalUser;
    overrides.user = Overrides::userName;
    overrides.userName = "nobody";
    ::chmod(site.Path().c_str(), 0777);
    const std::string out = Path("whoami");
    EXPECT_TRUE(Execute(overrides, "/bin/sh -c \"id -un > " + out + "\""));
    EXPECT_EQ(ReadWholeFile(out), "nobody\n");
}

} // namespace
