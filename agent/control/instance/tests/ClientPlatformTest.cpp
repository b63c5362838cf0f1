// The single-instance lock between processes, and the permission check of the data folder.
#include "agent/control/instance/ClientPlatform.h"
#include "files/storage/StoragePath.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Testing::TemporaryFolder;

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

// The storage layout keeps the folders it derived first: one storage folder serves every test.
const TemporaryFolder& Storage() {
    static const TemporaryFolder folder;
    return folder;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

struct Child {
    pid_t pid = -1;
    int ready = -1; // readable once the child has done its first step
};

// Runs `body` in a child whose standard error goes to `errors`; the child writes its result byte
// to the pipe and then waits until it is killed when `hold` is set.
Child Start(const std::function<bool()>& body, const std::string& errors, bool hold,
            int startGate = -1, int gateWriter = -1) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        if (startGate >= 0) {
            ::close(gateWriter);
            char byte;
            while (::read(startGate, &byte, 1) < 0) {
            }
        }
        const char result = body() ? '1' : '0';
        ::write(fds[1], &result, 1);
        while (hold)
            ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// The child's result byte, or 'h' when none came within 10 s (the child hangs).
char ResultOf(const Child& child) {
    pollfd ready{child.ready, POLLIN, 0};
    char byte = 'h';
    if (::poll(&ready, 1, 10000) == 1 && ::read(child.ready, &byte, 1) != 1) byte = 'h';
    return byte;
}

void End(const Child& child) {
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
    ::close(child.ready);
}

struct ClientPlatformTest : ::testing::Test {
    void SetUp() override { StoragePath::SetStorageLocation(LocationOf(Storage().Path())); }
    TemporaryFolder scratch;
};

TEST_F(ClientPlatformTest, ASecondAgentIsRefusedUntilTheFirstEnds) {
    const Child first = Start(IsOnlyInstance, scratch.Child("first.err"), true);
    ASSERT_EQ(ResultOf(first), '1');
    const Child second = Start(IsOnlyInstance, scratch.Child("second.err"), false);
    EXPECT_EQ(ResultOf(second), '0');
    ::waitpid(second.pid, nullptr, 0);
    ::close(second.ready);
    EXPECT_EQ(ReadAll(scratch.Child("second.err")), "ZELClient is already running.\n");
    End(first);
    const Child third = Start(IsOnlyInstance, scratch.Child("third.err"), false);
    EXPECT_EQ(ResultOf(third), '1') << "the lock is free again";
    ::waitpid(third.pid, nullptr, 0);
    ::close(third.ready);
}

// A process reading the running-lock's data holds the read lock: taking the write lock must not
// wait for it.
TEST_F(ClientPlatformTest, NeverWaitsForTheLock) {
    const std::string readLock =
        std::string(MakeZELClientRunningLocation().LibPath().begin()) + ".read";
    const Child reader = Start(
        [&] {
            const int file = ::open(readLock.c_str(), O_RDWR | O_CREAT, 0600);
            struct flock request {};
            request.l_type = F_RDLCK;
            request.l_whence = SEEK_SET;
            return ::fcntl(file, F_SETLK, &request) == 0;
        },
        scratch.Child("reader.err"), true);
    ASSERT_EQ(ResultOf(reader), '1');
    const Child agent = Start(IsOnlyInstance, scratch.Child("agent.err"), false);
    EXPECT_EQ(ResultOf(agent), '0') << "'h' means it waited";
    ::kill(agent.pid, SIGKILL);
    ::waitpid(agent.pid, nullptr, 0);
    ::close(agent.ready);
    End(reader);
}

TEST_F(ClientPlatformTest, OfTwoAgentsStartedAtOnceOneRuns) {
    for (int round = 0; round < 5; ++round) {
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        const Child a = Start(IsOnlyInstance, scratch.Child("a.err"), true, gate[0], gate[1]);
        const Child b = Start(IsOnlyInstance, scratch.Child("b.err"), true, gate[0], gate[1]);
        ::close(gate[0]);
        ::close(gate[1]); // both start now
        const char first = ResultOf(a), second = ResultOf(b);
        EXPECT_TRUE((first == '1' && second == '0') || (first == '0' && second == '1'))
            << first << second << " (h: hung)";
        End(a);
        End(b);
    }
}

TEST_F(ClientPlatformTest, PermissionCheckCreatesAMissingDataFolder) {
    const std::string data = std::string(StoragePath::GetDataLocation().LibPath().begin());
    ASSERT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
    EXPECT_TRUE(HasRequiredPermissions());
    struct stat status {};
    EXPECT_EQ(::stat(data.c_str(), &status), 0);
    EXPECT_TRUE(IsFileWritable(FileLocation()));
    EXPECT_TRUE(IsFileWritable(LocationOf(scratch.Child("missing"))));
    EXPECT_NE(::stat(scratch.Child("missing").c_str(), &status), 0) << "created and removed again";
    EXPECT_EQ(AdjustStackLimit(1048576), 0u);
}

TEST_F(ClientPlatformTest, AnUnwritableSiteDataFileFailsTheCheck) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    StoragePath::Create();
    const std::string data = std::string(StoragePath::GetDataLocation().LibPath().begin());
    ::mkdir((data + "/site").c_str(), 0755);
    ::mkdir((data + "/__Reserved").c_str(), 0755);
    std::ofstream(data + "/site/data") << "x";
    ::chmod((data + "/site/data").c_str(), 0444);
    SetSiteDataFileLocator([](const FileLocation& folder) {
        return FileLocation(folder.Child(EncodingCast<UStringRef<UTF8>>("data")));
    });
    EXPECT_FALSE(HasRequiredPermissions());
    ::chmod((data + "/site/data").c_str(), 0644);
    EXPECT_TRUE(HasRequiredPermissions());
    SetSiteDataFileLocator(nullptr);
}

TEST_F(ClientPlatformTest, PermissionErrorsAreEACCESOnly) {
    EXPECT_TRUE(IsPermissionError(EACCES));
    EXPECT_FALSE(IsPermissionError(EPERM));
    EXPECT_FALSE(IsPermissionError(ENOENT));
}

} // namespace
