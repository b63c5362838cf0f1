// The inter-process lock between this process and a forked child.
#include "agent/eval/context/InterProcessLock.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Whether a fresh lock object in a child process gets the lock (exit status 1 for yes).
bool ChildCanLock(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        InterProcessLock lock(path.c_str());
        _exit(lock.Lock() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(InterProcessLock, ExcludesOtherProcessesUntilUnlocked) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.Child("compliance.lock");
    InterProcessLock lock(path.c_str());
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0); // created

    ASSERT_TRUE(lock.Lock());
    EXPECT_FALSE(ChildCanLock(path));
    // Record locks belong to the process: a second object here succeeds.
    InterProcessLock again(path.c_str());
    EXPECT_TRUE(again.Lock());

    lock.Unlock();
    EXPECT_FALSE(lock.IsHeld());
    lock.Unlock(); // a second unlock does nothing
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_TRUE(ChildCanLock(path));
}

TEST(InterProcessLock, TheDescriptorIsCloseOnExecAndAnUnopenableFileThrows) {
    Testing::TemporaryFolder folder;
    EXPECT_THROW(InterProcessLock((folder.Path() + "/missing/x.lock").c_str()),
                 InterProcessLockCreateError);

    // The lock's descriptor is the lowest free one right after opening.
    const int probe = open("/dev/null", O_RDONLY);
    close(probe);
    InterProcessLock lock(folder.Child("a.lock").c_str());
    EXPECT_TRUE(fcntl(probe, F_GETFD) & FD_CLOEXEC);
}

TEST(InterProcessLock, TheFileIsTheOwnersAloneAndALinkIsNeverFollowed) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.Child("a.lock");
    const mode_t mask = umask(0);
    { InterProcessLock lock(path.c_str()); }
    umask(mask);
    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // A link planted at the name is refused, and what it leads to is neither created nor opened.
    const std::string planted = folder.Child("planted.lock");
    const std::string target = folder.Child("target");
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
    EXPECT_THROW(InterProcessLock(planted.c_str()), InterProcessLockCreateError);
    EXPECT_NE(lstat(target.c_str(), &status), 0);
}

} // namespace
