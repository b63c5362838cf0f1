// A thread that ends while the process exits still runs its exit routines safely: the lists
// outlive every thread.
#include "foundation/core/threads/ThreadExit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

TEST(ThreadExitTest, RoutinesRunWhileTheProcessExits) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A detached thread ending over and over (as request workers end after their caller has
        // moved on) while the main thread leaves the process.
        std::thread([] {
            for (;;)
                DoThreadExitRoutines();
        }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

} // namespace
