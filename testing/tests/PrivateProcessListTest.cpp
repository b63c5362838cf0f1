// Code run with a private process list is the first process of its namespace and sees only the
// processes it starts; its result comes back as an exit status.
#include "testing/PrivateProcessList.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace {

int CountProcesses() {
    DIR* folder = ::opendir("/proc");
    if (!folder) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(folder))
        if (std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) ++count;
    ::closedir(folder);
    return count;
}

TEST(PrivateProcessListTest, TheBodySeesOnlyItselfAndItsChildren) {
    std::string why;
    if (!Testing::CanUsePrivateProcessList(why)) GTEST_SKIP() << why;
    EXPECT_EQ(Testing::RunWithPrivateProcessList([] {
                  if (::getpid() != 1) return 1;
                  if (CountProcesses() != 1) return 2;
                  const pid_t child = ::fork();
                  if (child == 0) {
                      ::pause();
                      ::_exit(0);
                  }
                  const int seen = CountProcesses();
                  ::kill(child, SIGKILL);
                  ::waitpid(child, nullptr, 0);
                  return seen == 2 ? 0 : 3;
              }),
              0);
    EXPECT_GT(CountProcesses(), 1); // the caller's own list is untouched
}

TEST(PrivateProcessListTest, ResultsAndFailuresBecomeExitStatuses) {
    std::string why;
    if (!Testing::CanUsePrivateProcessList(why)) GTEST_SKIP() << why;
    EXPECT_EQ(Testing::RunWithPrivateProcessList([] { return 42; }), 42);
    EXPECT_EQ(Testing::RunWithPrivateProcessList([]() -> int { throw std::runtime_error("x"); }),
              255);
}

} // namespace
