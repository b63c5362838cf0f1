// A child reaped by the SIGCHLD handler before its starter waits still reports its exit status.
#include "foundation/io/platformhelpers/ReapedChildren.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <vector>

namespace {

extern "C" void OnChild(int) {
    ReapFinishedChildren();
}

// Installs the reaping handler for the test and lets it run only where the test unblocks it.
struct ReapingHandler {
    ReapingHandler() {
        struct sigaction action {};
        action.sa_handler = OnChild;
        sigemptyset(&action.sa_mask);
        sigaction(SIGCHLD, &action, &previous);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGCHLD);
        pthread_sigmask(SIG_BLOCK, &set, &previousMask);
    }
    ~ReapingHandler() {
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        sigaction(SIGCHLD, &previous, nullptr);
    }
    // Waits until a child has ended and the handler has run.
    void LetHandlerRun() {
        sigset_t waitMask = previousMask;
        sigdelset(&waitMask, SIGCHLD);
        sigsuspend(&waitMask);
    }
    struct sigaction previous {};
    sigset_t previousMask{};
};

pid_t StartChildExiting(int code) {
    const pid_t pid = fork();
    if (pid == 0) _exit(code);
    return pid;
}

TEST(ReapedChildrenTest, StatusSurvivesTheHandlerReapingFirst) {
    ReapingHandler handler;
    for (int code : {7, 0, 255}) {
        const pid_t pid = StartChildExiting(code);
        ASSERT_GT(pid, 0);
        handler.LetHandlerRun();
        int status = -1;
        ASSERT_EQ(WaitForChild(pid, status, 0), pid) << code;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), code);
        // Taken out: a second wait knows no such child.
        EXPECT_EQ(WaitForChild(pid, status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST(ReapedChildrenTest, ManyChildrenEachKeepTheirOwnStatus) {
    ReapingHandler handler;
    std::vector<pid_t> children;
    for (int code = 1; code <= 20; ++code)
        children.push_back(StartChildExiting(code));
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = -1;
        pid_t got;
        while ((got = WaitForChild(children[i], status, WNOHANG)) == 0)
            handler.LetHandlerRun();
        ASSERT_EQ(got, children[i]);
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(i) + 1);
    }
}

TEST(ReapedChildrenTest, UnknownChildIsECHILD) {
    int status = 0;
    EXPECT_EQ(WaitForChild(999999, status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
