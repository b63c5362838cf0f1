// Starting and waiting for programs: exit codes as signed bytes, deaths by signal, time-outs that
// kill or abandon, sessions waited for as a whole, exec failures with the child's errno, user
// switches, the environment, descriptors and signal states a program gets, scripts run only by
// their path, and launches while other threads allocate.
#include "agent/actions/process/UnixProcess.h"
#include "agent/actions/process/UnixRunAs.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A shell command as a command line of the argument-vector rules.
std::string Shell(const std::string& script) {
    return "/bin/sh -c \"" + script + "\"";
}

// Runs `commandLine` through the wait thread's body on this thread.
void RunAndWait(const std::string& commandLine, std::uint32_t timeoutSeconds = 0,
                bool terminate = false,
                Overrides::ValueEnum completion = Overrides::completionProcess) {
    ClearCommandWaitOutcome();
    g_exitCode = 0;
    g_currentCmdLine = commandLine;
    auto* request = new ProcessWaitRequest;
    request->runAs = new UnixRunAs;
    request->runAs->completion = completion;
    request->argv = RelevanceSubstitution::ConvertToArgv(commandLine);
    request->timeoutSeconds = timeoutSeconds;
    request->terminateOnTimeout = terminate;
    WaitForProcessThreadFunction(request);
}

bool IsRunning(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

// Ends a program a test left running, by its id.
struct KillOnExit {
    pid_t pid = 0;
    ~KillOnExit() {
        if (pid > 0) ::kill(pid, SIGKILL);
    }
};

TEST(UnixProcessTest, AnEmptyCommandLineStartsNothing) {
    Testing::TemporaryFolder folder;
    const std::string marker = folder.Child("started");
    ClearCommandWaitOutcome();
    g_currentCmdLine.clear();
    auto* request = new ProcessWaitRequest;
    request->runAs = new UnixRunAs;
    request->argv = RelevanceSubstitution::ConvertToArgv(Shell("touch " + marker));
    WaitForProcessThreadFunction(request);
    EXPECT_EQ(g_workerErrorUnix, workerCommandEmpty);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(UnixProcessTest, ExitCodesAreSignedBytes) {
    struct Case {
        const char* script;
        std::int32_t code;
    };
    for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"exit 127", 127},
                          Case{"exit 128", -128}, Case{"exit 255", -1}}) {
        RunAndWait(Shell(c.script));
        EXPECT_EQ(g_workerErrorUnix, workerNoError) << c.script;
        EXPECT_TRUE(g_exitCodeValid) << c.script;
        EXPECT_EQ(g_exitCode, c.code) << c.script;
    }
}

TEST(UnixProcessTest, AProgramKilledByASignalHasNoExitCodeAndNoError) {
    RunAndWait(Shell("kill -9 $$"));
    EXPECT_EQ(g_workerErrorUnix, workerNoError);
    EXPECT_FALSE(g_exitCodeValid);
    // The same with a time-out, which waits without blocking.
    RunAndWait(Shell("kill -9 $$"), 5);
    EXPECT_EQ(g_workerErrorUnix, workerNoError);
    EXPECT_FALSE(g_exitCodeValid);
}

TEST(UnixProcessTest, AProgramThatIgnoresTerminationIsKilledAfterTheGracePeriod) {
    Testing::TemporaryFolder folder;
    const std::string pidFile = folder.Child("pid");
    const Clock::time_point start = Clock::now();
    RunAndWait(Shell("echo $$ > " + pidFile + "; trap '' TERM; exec sleep 60"), 1, true);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    KillOnExit left{static_cast<pid_t>(std::atoi(ReadFile(pidFile).c_str()))};
    EXPECT_EQ(g_workerErrorUnix, workerKilledAfterTimeout);
    EXPECT_FALSE(g_exitCodeValid);
    EXPECT_GE(seconds, 5);
    EXPECT_LT(seconds, 20);
    EXPECT_FALSE(IsRunning(left.pid));
}

TEST(UnixProcessTest, AProgramThatEndsOnTerminationIsNotWaitedForLonger) {
    const Clock::time_point start = Clock::now();
    RunAndWait(Shell("exec sleep 60"), 1, true);
    EXPECT_EQ(g_workerErrorUnix, workerKilledAfterTimeout);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
}

TEST(UnixProcessTest, WithoutTerminationTheProgramIsAbandonedAndKeepsRunning) {
    Testing::TemporaryFolder folder;
    const std::string pidFile = folder.Child("pid");
    RunAndWait(Shell("echo $$ > " + pidFile + "; exec sleep 60"), 1, false);
    KillOnExit left{static_cast<pid_t>(std::atoi(ReadFile(pidFile).c_str()))};
    EXPECT_EQ(g_workerErrorUnix, workerAbandonedAfterTimeout);
    ASSERT_GT(left.pid, 0);
    EXPECT_TRUE(IsRunning(left.pid));
}

TEST(UnixProcessTest, CompletionJobWaitsForTheWholeSession) {
    Testing::TemporaryFolder folder;
    const std::string marker = folder.Child("background-done");
    RunAndWait(Shell("(sleep 1; touch " + marker + ") > /dev/null 2>&1 & exit 0"), 0, false,
               Overrides::completionJob);
    EXPECT_EQ(g_workerErrorUnix, workerNoError);
    EXPECT_EQ(g_exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(UnixProcessTest, CompletionProcessDoesNotWaitForTheBackgroundChild) {
    Testing::TemporaryFolder folder;
    const std::string marker = folder.Child("background-done");
    RunAndWait(Shell("(sleep 2; touch " + marker + ") > /dev/null 2>&1 & exit 0"));
    EXPECT_TRUE(g_exitCodeValid);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(UnixProcessTest, AMissingProgramIsAnExecFailureWithTheChildsErrno) {
    for (const char* line : {"/nonexistent/program", "no-such-program-anywhere"}) {
        RunAndWait(line);
        EXPECT_EQ(g_workerErrorUnix, workerExecFailed) << line;
        EXPECT_EQ(g_workerErrorNoUnix, ENOENT) << line;
    }
    Testing::TemporaryFolder folder;
    const std::string plain = folder.WriteFile("not-executable", "#!/bin/sh\n");
    RunAndWait(plain);
    EXPECT_EQ(g_workerErrorUnix, workerExecFailed);
    EXPECT_EQ(g_workerErrorNoUnix, EACCES);
}

// The launcher's own child, for a program that cannot be executed: it ends with status 1 when
// its report reached the parent, and with 127 when the report could not be written (the parent
// then takes the exec as done, so the status is all that tells).
TEST(UnixProcessTest, AChildWhoseExecFailedEndsWith1OrWith127WithoutItsReport) {
    for (const bool unwritable : {false, true}) {
        SCOPED_TRACE(unwritable ? "report cannot be written" : "report written");
        ChildExecErrorReporter reporter;
        reporter.init();
        if (unwritable) {
            const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(readOnly, 0);
            ASSERT_GE(::dup2(readOnly, reporter.WriteDescriptor()), 0);
            ASSERT_EQ(::fcntl(reporter.WriteDescriptor(), F_SETFD, FD_CLOEXEC), 0);
            ::close(readOnly);
        }
        UnixRunAs runAs;
        WorkerErrorType error = workerNoError;
        int number = 0;
        const pid_t pid =
            CreateUnixProcess(RelevanceSubstitution::ConvertToArgv("/nonexistent/zel-program"),
                              runAs, error, number, reporter);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(reporter.getChildStatus(), unwritable ? 0 : ENOENT);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), unwritable ? 127 : 1);
    }
}

TEST(UnixProcessTest, ANameWithoutASlashIsNeverTakenFromTheWorkingFolder) {
    Testing::TemporaryFolder folder;
    const std::string marker = folder.Child("ran");
    const std::string program =
        folder.WriteFile("zel-local-program", "#!/bin/sh\ntouch " + marker + "\n");
    ::chmod(program.c_str(), 0700);
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    RunAndWait("zel-local-program");
    std::filesystem::current_path(previous);
    EXPECT_EQ(g_workerErrorUnix, workerExecFailed);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(UnixProcessTest, TheProgramGetsTheDisplayVariablesOnceAndTheRestOfTheEnvironment) {
    Testing::TemporaryFolder folder;
    const std::string out = folder.Child("env");
    ::setenv("DISPLAY", "agent-display:9", 1);
    ::setenv("ZEL_PROCESS_TEST", "kept", 1);
    RunAndWait(Shell("env > " + out));
    ::unsetenv("DISPLAY");
    ::unsetenv("ZEL_PROCESS_TEST");
    const std::string env = ReadFile(out);
    EXPECT_NE(env.find("ZEL_PROCESS_TEST=kept\n"), std::string::npos);
    EXPECT_EQ(env.find("agent-display:9"), std::string::npos);
    for (const char* name : {"XAUTHORITY=", "XAUTHLOCALHOSTNAME=", "DISPLAY="}) {
        const std::size_t first = env.find(std::string("\n") + name);
        EXPECT_NE(first, std::string::npos) << name;
        EXPECT_EQ(env.find(std::string("\n") + name, first + 1), std::string::npos) << name;
    }
}

// The descriptors a started program holds, as it lists them itself: the shell execs the listing
// with its output in `out`, so that the list shows the three standard descriptors and the
// listing's own folder (3), and whatever else the program inherited.
std::vector<int> InheritedDescriptors(const std::string& out) {
    RunAndWait(Shell("exec ls /proc/self/fd > " + out));
    std::istringstream listing(ReadFile(out));
    std::vector<int> open;
    for (std::string entry; std::getline(listing, entry);)
        open.push_back(std::atoi(entry.c_str()));
    return open;
}

// Descriptors of the agent's without close-on-exec, a pipe and one far above it as other code
// leaves them, stay with the agent.
TEST(UnixProcessTest, DescriptorsAboveStandardErrorAreNotInherited) {
    Testing::TemporaryFolder folder;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::dup2(ends[0], 700), 700);
    const std::vector<int> open = InheritedDescriptors(folder.Child("fds"));
    for (const int descriptor : {ends[0], ends[1], 700})
        ::close(descriptor);
    EXPECT_EQ(open, (std::vector<int>{0, 1, 2, 3}));
}

// A descriptor another thread opens while a program starts is not inherited either: no bound
// taken before the fork leaves it out of the child's marking.
TEST(UnixProcessTest, ADescriptorOpenedDuringTheStartIsNotInherited) {
    Testing::TemporaryFolder folder;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::atomic<bool> stop{false};
    std::thread opener([&] {
        while (!stop) {
            ::dup2(ends[0], 900);
            ::close(900);
        }
    });
    std::vector<std::vector<int>> leaks;
    for (int launch = 0; launch < 40; ++launch) {
        const std::vector<int> open = InheritedDescriptors(folder.Child("fds"));
        if (open != std::vector<int>{0, 1, 2, 3}) leaks.push_back(open);
    }
    stop = true;
    opener.join();
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_TRUE(leaks.empty()) << leaks.size() << " of 40 launches inherited more";
}

// The program starts with no signal ignored or blocked, whatever the agent ignores (SIGXFSZ) or
// blocks on the starting thread.
TEST(UnixProcessTest, TheProgramStartsWithNoSignalIgnoredOrBlocked) {
    Testing::TemporaryFolder folder;
    const std::string out = folder.Child("signals");
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    RunAndWait(Shell("exec grep -E '^Sig(Blk|Ign):' /proc/self/status > " + out));
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(ReadFile(out), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(UnixProcessTest, CurrentUserWithNobodyAtTheConsoleFailsBeforeAnyFork) {
    UnixRunAs runAs;
    EXPECT_FALSE(runAs.setupAsCurrentUser(Overrides::completionProcess));
    EXPECT_EQ(runAs.user, nullptr);
    EXPECT_EQ(runAs.mode, Overrides::runasCurrentUser);
    Testing::TemporaryFolder folder;
    const std::string marker = folder.Child("started");
    ChildExecErrorReporter reporter;
    reporter.init();
    WorkerErrorType error = workerNoError;
    int number = 0;
    EXPECT_EQ(CreateUnixProcess(RelevanceSubstitution::ConvertToArgv(Shell("touch " + marker)),
                                runAs, error, number, reporter),
              0);
    EXPECT_EQ(error, workerUserNotFound);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(UnixProcessTest, AnUnknownLocalUserIsNotFound) {
    UnixRunAs runAs;
    EXPECT_FALSE(runAs.setupAsLocalUser(Overrides::completionNone, "zel-no-such-user"));
    EXPECT_NE(runAs.lookupResult, 0);
    EXPECT_FALSE(runAs.setupAsLocalUser(Overrides::completionNone, std::string_view("root\0x", 6)));
    UnixRunAs other;
    ASSERT_TRUE(other.setupAsLocalUser(Overrides::completionJob, "root"));
    runAs.Seize(other);
    EXPECT_EQ(other.user, nullptr);
    ASSERT_NE(runAs.user, nullptr);
    EXPECT_EQ(runAs.user->pw_uid, 0u);
    EXPECT_EQ(runAs.completion, Overrides::completionJob);
}

TEST(UnixProcessTest, ALocalUserRunsTheProgramWithTheUsersIds) {
    if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    Testing::TemporaryFolder folder;
    ::chmod(folder.Path().c_str(), 0777);
    const std::string out = folder.Child("ids");
    ClearCommandWaitOutcome();
    g_currentCmdLine = "ids";
    auto* request = new ProcessWaitRequest;
    request->runAs = new UnixRunAs;
    ASSERT_TRUE(request->runAs->setupAsLocalUser(Overrides::completionProcess, "nobody"));
    request->argv =
        RelevanceSubstitution::ConvertToArgv(Shell("id -u > " + out + "; id -G >> " + out));
    WaitForProcessThreadFunction(request);
    EXPECT_EQ(g_workerErrorUnix, workerNoError);
    std::istringstream ids(ReadFile(out));
    uid_t seen = 99999;
    ids >> seen;
    EXPECT_EQ(seen, uid);
    std::string groups;
    std::getline(ids >> std::ws, groups);
    EXPECT_EQ(groups.find(" 0 "), std::string::npos) << groups;
    EXPECT_NE(groups, "0");
}

TEST(UnixProcessTest, AScriptRunsByItsPathOnly) {
    Testing::TemporaryFolder folder;
    const std::string script = folder.WriteFile("script", "#!/bin/sh\nexit 255\n");
    ::chmod(script.c_str(), 0700);
    const FileLocation location(StdToUTF8Ref(script));
    worker_error = workerNoError;
    worker_exitCodeValid = false;
    WaitForScriptThreadFunction(const_cast<FileLocation*>(&location));
    EXPECT_EQ(worker_error, workerNoError);
    EXPECT_TRUE(worker_exitCodeValid);
    EXPECT_EQ(worker_exitCode, -1);

    char name[] = "true";
    char* argv[] = {name, nullptr};
    worker_error = workerNoError;
    WaitAndExecuteArgv(argv);
    EXPECT_EQ(worker_error, workerExecFailed);
    EXPECT_EQ(worker_error_errno, ENOENT);

    worker_error = workerNoError;
    WaitForScriptThreadFunction(nullptr);
    EXPECT_EQ(worker_error, workerCommandEmpty);
}

TEST(UnixProcessTest, LaunchesWhileOtherThreadsAllocateNeverHang) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> allocators;
    for (int i = 0; i < 4; ++i)
        allocators.emplace_back([&stop] {
            while (!stop.load()) {
                std::vector<std::unique_ptr<std::string>> held;
                for (int n = 0; n < 64; ++n)
                    held.push_back(std::make_unique<std::string>(1000 + n, 'x'));
            }
        });
    int finished = 0;
    for (int launch = 0; launch < 40; ++launch) {
        RunAndWait("/bin/true");
        if (g_exitCodeValid && g_exitCode == 0) ++finished;
    }
    stop = true;
    for (std::thread& thread : allocators)
        thread.join();
    EXPECT_EQ(finished, 40);
}

} // namespace
