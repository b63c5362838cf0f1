// The job test over a fixture process file system and over the real one: a session lives on in
// any of its processes, not only its leader.
#include "agent/actions/process/JobProcess.h"
#include "foundation/io/system/UnixProcFileSystem.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class JobProcessFixtureTest : public ::testing::Test {
protected:
    JobProcessFixtureTest() { UnixPlatform::SetProcFileSystemRoot(proc.Path()); }
    ~JobProcessFixtureTest() override { UnixPlatform::SetProcFileSystemRoot("/proc"); }

    // A process folder with a stat line, a status file and an empty argument list.
    void Process(const std::string& pid, const std::string& stat) {
        const fs::path folder = fs::path(proc.Path()) / pid;
        fs::create_directories(folder);
        std::ofstream(folder / "stat") << stat;
        std::ofstream(folder / "status") << "Name:\tx\nUid:\t0\t0\t0\t0\n";
        std::ofstream(folder / "cmdline");
    }

    Testing::TemporaryFolder proc;
};

TEST_F(JobProcessFixtureTest, AMemberThatIsNotTheLeaderKeepsTheSessionRunning) {
    Process("101", "101 (member) S 1 101 100 0 -1 0\n");
    EXPECT_TRUE(JobProcessIsRunning(100));
    EXPECT_FALSE(JobProcessIsRunning(101));
}

// A process that has ended but was not reaped yet (a zombie, or one being torn down) is no
// longer part of a running job; any other state is.
TEST_F(JobProcessFixtureTest, AnEndedMemberThatWasNotReapedDoesNotKeepTheSessionRunning) {
    struct Case {
        const char* state;
        bool running;
    };
    for (const Case& c :
         {Case{"Z", false}, Case{"X", false}, Case{"x", false}, Case{"S", true}, Case{"R", true},
          Case{"D", true}, Case{"T", true}, Case{"t", true}, Case{"I", true}}) {
        SCOPED_TRACE(c.state);
        Process("101", std::string("101 (member) ") + c.state + " 1 101 100 0 -1 0\n");
        EXPECT_EQ(JobProcessIsRunning(100), c.running);
    }
    // A zombie beside a live member: the live one keeps the session.
    Process("101", "101 (member) Z 1 101 100 0 -1 0\n");
    Process("102", "102 (other) S 1 101 100 0 -1 0\n");
    EXPECT_TRUE(JobProcessIsRunning(100));
}

TEST_F(JobProcessFixtureTest, OnlyOtherSessionsOrUnreadableEntries) {
    Process("200", "200 (other) S 1 200 200 0 -1 0\n");
    // pid 0 and names that are no numbers are not processes.
    Process("0", "0 (zero) S 0 100 100\n");
    Process("self", "7 (self) S 1 100 100\n");
    // A stat that cannot be read, and a process folder without a status file.
    fs::create_directories(fs::path(proc.Path()) / "102" / "stat");
    fs::create_directories(fs::path(proc.Path()) / "103");
    std::ofstream(fs::path(proc.Path()) / "103" / "stat") << "103 (x) S 1 103 100\n";
    EXPECT_FALSE(JobProcessIsRunning(100));
    EXPECT_TRUE(JobProcessIsRunning(200));
}

TEST_F(JobProcessFixtureTest, StatLinesCutBeforeTheSessionAreSkipped) {
    const std::string whole = "104 (member) S 1 104 100 0 -1 0\n";
    const std::size_t sessionEnd = whole.find(" 100 ") + 4;
    for (std::size_t length = 0; length < sessionEnd; ++length) {
        Process("104", whole.substr(0, length));
        EXPECT_FALSE(JobProcessIsRunning(100)) << whole.substr(0, length);
    }
    Process("104", whole.substr(0, sessionEnd));
    EXPECT_TRUE(JobProcessIsRunning(100));
    Process("104", "\xff\xfe noise ((( ) S x y z");
    EXPECT_FALSE(JobProcessIsRunning(100));
}

TEST_F(JobProcessFixtureTest, AFileSystemThatCannotBeListedHasNoJob) {
    UnixPlatform::SetProcFileSystemRoot(proc.Path() + "/missing");
    EXPECT_FALSE(JobProcessIsRunning(100));
}

// The test process adopts its orphaned grandchild, so that it can reap it and the session is
// really gone afterwards.
class ScopedSubreaper {
public:
    ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

TEST(JobProcessTest, ASessionOutlivesItsLeaderUntilItsLastProcessIsGone) {
    const ScopedSubreaper subreaper;
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::setsid();
        const pid_t member = ::fork();
        if (member == 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            ::sleep(60);
            ::_exit(0);
        }
        (void)!::write(channel[1], &member, sizeof member);
        ::_exit(0);
    }
    ASSERT_GT(leader, 0);
    ::close(channel[1]);
    pid_t member = -1;
    ASSERT_EQ(::read(channel[0], &member, sizeof member), static_cast<ssize_t>(sizeof member));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(leader, &status, 0), leader);

    EXPECT_TRUE(JobProcessIsRunning(leader));
    ::kill(member, SIGKILL);
    while (::waitpid(member, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_FALSE(JobProcessIsRunning(leader));
}

// Nobody reaps the last member of the session for now: it stays a zombie, and the job has
// ended all the same.
TEST(JobProcessTest, ASessionWhoseLastProcessIsAZombieHasEnded) {
    const ScopedSubreaper subreaper;
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::setsid();
        const pid_t member = ::fork();
        if (member == 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            ::_exit(0);
        }
        (void)!::write(channel[1], &member, sizeof member);
        ::_exit(0);
    }
    ASSERT_GT(leader, 0);
    ::close(channel[1]);
    pid_t member = -1;
    ASSERT_EQ(::read(channel[0], &member, sizeof member), static_cast<ssize_t>(sizeof member));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(leader, &status, 0), leader);
    // Waits until the member has ended, leaving it unreaped.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(member), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    ASSERT_EQ(info.si_pid, member);
    std::ifstream stat("/proc/" + std::to_string(member) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    ASSERT_EQ(state, "Z");

    EXPECT_FALSE(JobProcessIsRunning(leader));
    while (::waitpid(member, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace
