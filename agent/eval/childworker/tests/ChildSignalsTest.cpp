// The signal state a child puts back before exec: ignored signals to their defaults, the kernel's
// own two among them, every signal unblocked, handlers left alone (exec resets them). Checked in a
// child process, whose exit status counts what it found wrong.
#include "agent/eval/childworker/ChildSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Handler(int) {}

// The handler of `number` as the kernel holds it (its action's first word).
void* KernelHandler(int number) {
    void* action[8] = {};
    ::syscall(SYS_rt_sigaction, number, nullptr, action, 8);
    return action[0];
}

void SetKernelHandler(int number, void (*handler)(int)) {
    void* action[8] = {};
    action[0] = reinterpret_cast<void*>(handler);
    ::syscall(SYS_rt_sigaction, number, action, nullptr, 8);
}

TEST(ChildSignalsTest, IgnoredSignalsGetTheirDefaultsAndNoneStaysBlocked) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        signal(SIGUSR1, Handler);
        // One of the two signals that the C library keeps from sigaction.
        SetKernelHandler(32, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGRTMAX);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        ResetSignalsForExec();
        int wrong = 0;
        for (const int number : {SIGXFSZ, SIGHUP, 32})
            wrong += KernelHandler(number) != reinterpret_cast<void*>(SIG_DFL);
        wrong += KernelHandler(SIGUSR1) != reinterpret_cast<void*>(Handler);
        sigset_t now;
        sigprocmask(SIG_SETMASK, nullptr, &now);
        wrong += sigismember(&now, SIGTERM) + sigismember(&now, SIGRTMAX);
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
