// The query tools' SIGCHLD handler: every ended child is reaped, at once and without asking.
#include "tools/query/startup/QueryToolStartUp.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

// Generous bound on waiting for a child to end; it only limits a failing test.
constexpr auto cPatience = std::chrono::seconds(20);

// A child that ends at once; returns its id once it has ended (unreaped).
pid_t EndedChild() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    siginfo_t info{};
    // Waits for the end without reaping.
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    return pid;
}

bool Reaped(pid_t pid) {
    errno = 0;
    return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(QueryToolStartUp, TheHandlerReapsEveryEndedChildAndKeepsErrno) {
    const pid_t first = EndedChild();
    const pid_t second = EndedChild();
    ASSERT_FALSE(Reaped(first));
    errno = EINTR;
    handle_sigchld(SIGCHLD);
    EXPECT_EQ(errno, EINTR);
    EXPECT_TRUE(Reaped(first));
    EXPECT_TRUE(Reaped(second));
    // Without children it returns at once.
    handle_sigchld(SIGCHLD);
}

TEST(QueryToolStartUp, AfterInitSignalsEndedChildrenAreReapedWithoutAsking) {
    struct sigaction previous {};
    ::sigaction(SIGCHLD, nullptr, &previous);
    initSignals();
    struct sigaction installed {};
    ::sigaction(SIGCHLD, nullptr, &installed);
    EXPECT_EQ(installed.sa_handler, &handle_sigchld);
    EXPECT_EQ(installed.sa_flags & SA_RESTART, 0);

    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    const auto deadline = std::chrono::steady_clock::now() + cPatience;
    while (!Reaped(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Reaped(pid));
    ::sigaction(SIGCHLD, &previous, nullptr);
}

} // namespace
