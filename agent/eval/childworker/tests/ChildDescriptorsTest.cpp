// The highest open descriptor and marking descriptor ranges close-on-exec.
#include "agent/eval/childworker/ChildDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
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

} // namespace
