// The exec failure reporter with real forks: a program that runs, one that is missing, a child
// that never answers, a report that cannot be written, and the pipe's ends kept from programs;
// the worker error texts.
#include "agent/actions/process/ChildExecErrorReporter.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The exit status of a finished child, -1 when it did not exit normally.
int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Forks a child that execs `argv` and ends through the reporter's own path when the exec fails.
// With `unwritable`, the pipe's writing end is a descriptor that cannot be written.
pid_t Start(ChildExecErrorReporter& reporter, const std::vector<const char*>& argv,
            bool unwritable = false) {
    std::vector<char*> arguments;
    for (const char* argument : argv)
        arguments.push_back(const_cast<char*>(argument));
    arguments.push_back(nullptr);
    reporter.init();
    if (unwritable) {
        const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (readOnly < 0 || ::dup2(readOnly, reporter.WriteDescriptor()) < 0 ||
            ::fcntl(reporter.WriteDescriptor(), F_SETFD, FD_CLOEXEC) != 0)
            return -1;
        ::close(readOnly);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(arguments[0], arguments.data(), environ);
        reporter.endChildAfterExecFailure();
    }
    return pid;
}

class ChildExecErrorReporterTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
};

TEST_P(ChildExecErrorReporterTest, AProgramThatRunsLeavesTheWorkerErrorAlone) {
    ChildExecErrorReporter reporter;
    const pid_t pid = Start(reporter, {"/bin/true"});
    ASSERT_GT(pid, 0);
    WorkerErrorType type = workerForkFailed;
    int number = 42;
    ChildExecCheckWorkerStatus(reporter, type, number);
    EXPECT_EQ(type, workerForkFailed);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(WaitForExit(pid), 0);
    EXPECT_EQ(reporter.WriteDescriptor(), -1);
}

TEST_P(ChildExecErrorReporterTest, AMissingProgramIsAnExecFailure) {
    ChildExecErrorReporter reporter;
    const pid_t pid = Start(reporter, {"/nonexistent/zel-program", "argument"});
    ASSERT_GT(pid, 0);
    WorkerErrorType type = workerNoError;
    int number = 0;
    ChildExecCheckWorkerStatus(reporter, type, number);
    EXPECT_EQ(type, workerExecFailed);
    EXPECT_EQ(number, ENOENT);
    EXPECT_EQ(WorkerErrorMakeString(type, number),
              "child exec() failed (errno is 2: No such file or directory");
    // The parent has the report: the child ends with the ordinary failing status.
    EXPECT_EQ(WaitForExit(pid), 1);
}

TEST_P(ChildExecErrorReporterTest, AStatusBeforeInitIsAnInternalError) {
    ChildExecErrorReporter reporter;
    EXPECT_THROW(reporter.getChildStatus(), ChildExecErrorReporter::Error);
    EXPECT_EQ(reporter.GetErrorType(), ChildExecErrorReporter::statusBeforeInit);
    WorkerErrorType type = workerNoError;
    int number = 5;
    ChildExecGetError(reporter, type, number);
    EXPECT_EQ(type, workerInternalError);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(WorkerErrorMakeString(type, number), "internal error");
}

TEST_P(ChildExecErrorReporterTest, AChildThatNeverAnswersTimesOut) {
    ChildExecErrorReporter reporter;
    reporter.SetTimeout(100);
    reporter.init();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Neither execs nor ends: the pipe stays open and silent.
        ::sleep(30);
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    EXPECT_THROW(reporter.getChildStatus(), ChildExecErrorReporter::Error);
    ::kill(pid, SIGKILL);
    WaitForExit(pid);
    EXPECT_EQ(reporter.GetErrorType(), ChildExecErrorReporter::timedOut);
    WorkerErrorType type = workerNoError;
    int number = 42;
    ChildExecSaveError(reporter, type, number);
    EXPECT_EQ(type, workerPipeTimeout);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(WorkerErrorMakeString(type, number), "timeout reading from child pipe");
}

TEST_P(ChildExecErrorReporterTest, AReportThatCannotBeWrittenLooksLikeASuccessfulExec) {
    ChildExecErrorReporter reporter;
    const pid_t pid = Start(reporter, {"/nonexistent/zel-program"}, true);
    ASSERT_GT(pid, 0);
    // Nothing came: the parent takes the exec as done, and only the exit status tells.
    EXPECT_EQ(reporter.getChildStatus(), 0);
    EXPECT_EQ(WaitForExit(pid), 127);
}

TEST_P(ChildExecErrorReporterTest, AProgramHoldsNeitherEndOfThePipe) {
    ChildExecErrorReporter reporter;
    reporter.init();
    const std::string test =
        "test ! -e /proc/self/fd/" + std::to_string(reporter.ReadDescriptor()) +
        " && test ! -e /proc/self/fd/" + std::to_string(reporter.WriteDescriptor());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const char* argv[] = {"/bin/sh", "-c", test.c_str(), nullptr};
        ::execve(argv[0], const_cast<char**>(argv), environ);
        reporter.reportChildExecFailure();
        ::_exit(126);
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(reporter.getChildStatus(), 0);
    EXPECT_EQ(WaitForExit(pid), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, ChildExecErrorReporterTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(WorkerErrorTest, EveryTypeHasItsText) {
    struct Case {
        std::uint32_t type;
        const char* text;
    };
    const std::string errno2 = " (errno is 2: No such file or directory";
    const Testing::ScopedLocale locale("C");
    for (const Case& c : std::vector<Case>{{0, "no error"},
                                           {1, "unknown error"},
                                           {2, "command empty"},
                                           {3, "unknown error"},
                                           {4, "fork() failed"},
                                           {5, "child exited with unexpected signal"},
                                           {6, "timeout reading from child pipe"},
                                           {7, "short read from child pipe"},
                                           {8, "pipe() failed"},
                                           {9, "fcntl() failed"},
                                           {10, "select() failed"},
                                           {11, "read() from child pipe failed"},
                                           {12, "write() to child pipe failed"},
                                           {13, "internal error"},
                                           {14, "child exec() failed"},
                                           {15, "unknown error"},
                                           {16, "process killed after timeout"},
                                           {17, "process abandoned after timeout"},
                                           {99, "unknown error"}}) {
        const bool withNumber = c.type == 4 || (c.type >= 8 && c.type <= 12) || c.type == 14;
        EXPECT_EQ(WorkerErrorMakeString(static_cast<WorkerErrorType>(c.type), 2),
                  std::string(c.text) + (withNumber ? errno2 : ""))
            << c.type;
    }
}

TEST(WorkerErrorTest, TheNumberIsSigned) {
    EXPECT_EQ(WorkerErrorMakeErrnoString("m", -1).rfind("m (errno is -1: ", 0), 0u);
}

} // namespace
