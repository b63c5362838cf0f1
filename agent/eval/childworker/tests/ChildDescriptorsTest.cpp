// The highest open descriptor, marking descriptor ranges close-on-exec, and marking every
// descriptor from one on (in a child process, as between fork and exec).
#include "agent/eval/childworker/ChildDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct PipePair {
    PipePair() { EXPECT_EQ(pipe(ends), 0); }
    ~PipePair() {
        close(ends[0]);
        close(ends[1]);
    }
    int ends[2];
};

bool CloseOnExec(int fd) {
    return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

TEST(ChildDescriptorsTest, HighestCoversEveryOpenDescriptor) {
    PipePair pair;
    EXPECT_GE(HighestFileDescriptor(), pair.ends[1]);
    ASSERT_EQ(dup2(pair.ends[0], 300), 300);
    EXPECT_GE(HighestFileDescriptor(), 300);
    close(300);
}

TEST(ChildDescriptorsTest, MarksTheRangeExceptTheKeptOnes) {
    PipePair a, b;
    fcntl(b.ends[0], F_SETFD, FD_CLOEXEC); // a kept descriptor's own flag stays as it was
    const int keepB[] = {a.ends[1], b.ends[0]};
    const int first = std::min({a.ends[0], a.ends[1], b.ends[0], b.ends[1]});
    const int last = std::max({a.ends[0], a.ends[1], b.ends[0], b.ends[1]});
    CloseFileDescriptors(first, last, keepB, 2);
    EXPECT_TRUE(CloseOnExec(a.ends[0]));
    EXPECT_FALSE(CloseOnExec(a.ends[1]));
    EXPECT_TRUE(CloseOnExec(b.ends[0]));
    EXPECT_TRUE(CloseOnExec(b.ends[1]));
}

TEST(ChildDescriptorsTest, EmptyRangeAndClosedDescriptorsAreHarmless) {
    PipePair pair;
    CloseFileDescriptors(pair.ends[1], pair.ends[0], nullptr, 0); // first > last
    EXPECT_FALSE(CloseOnExec(pair.ends[0]));
    EXPECT_FALSE(CloseOnExec(pair.ends[1]));
    CloseFileDescriptors(900, 905, nullptr, 0); // none open
}

// Every descriptor from the first on is marked, the highest open one included, but the kept
// ones, whose flags stay; those below the first are not touched. Checked in a child process, whose
// exit status counts the descriptors found wrong.
TEST(ChildDescriptorsTest, MarksEveryDescriptorFromTheFirstButTheKeptOnes) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[0], 600) != 600 || dup2(ends[0], 601) != 601 ||
            dup2(ends[0], 900) != 900)
            _exit(100);
        fcntl(601, F_SETFD, FD_CLOEXEC);
        const int below = ends[0] < ends[1] ? ends[0] : ends[1];
        const int first = below + 1;
        const int keep[] = {601, 600, first};
        MarkDescriptorsCloseOnExecFrom(first, keep, 3);
        int wrong = 0;
        wrong += CloseOnExec(below); // below the first: untouched
        wrong += CloseOnExec(first); // kept, without the flag
        wrong += !CloseOnExec(601);  // kept, with the flag
        wrong += CloseOnExec(600);   // kept
        wrong += !CloseOnExec(900);  // the highest, marked
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
