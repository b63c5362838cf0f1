// Process names and paths, read from a fixture process tree (tests/data/proc, with malformed
// records among the good ones) and from the real /proc for the test process itself.
#include "foundation/io/system/ProcessNames.h"

#include "foundation/io/system/UnixProcFileSystem.h"
#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// A pid that no system hands out (beyond the kernel's largest pid_max).
constexpr std::uint32_t kMissingPid = 4000000000u;

struct NameResult {
    bool found = false;
    std::string name;
    long long parent = 0;
    long long user = 0;
    long long effectiveUser = 0;
};

NameResult NameOf(std::uint32_t pid, std::uint32_t size = 1024) {
    NameResult result;
    std::vector<char> buffer(size + 1, 'X');
    result.found =
        ProcessIdToName(pid, buffer.data(), size, result.parent, result.user, result.effectiveUser);
    if (result.found) result.name = buffer.data();
    return result;
}

class FixtureProcessTest : public testing::Test {
protected:
    void SetUp() override { UnixPlatform::SetProcFileSystemRoot(ZEL_FIXTURE_PATH("proc")); }
    void TearDown() override { UnixPlatform::SetProcFileSystemRoot("/proc"); }
};

TEST_F(FixtureProcessTest, ReadsNameParentAndUsers) {
    const NameResult init = NameOf(1);
    EXPECT_TRUE(init.found);
    EXPECT_EQ(init.name, "init");
    EXPECT_EQ(init.parent, 0);
    EXPECT_EQ(init.user, 0);
    EXPECT_EQ(init.effectiveUser, 0);

    // The command name runs to the last closing parenthesis.
    const NameResult odd = NameOf(200);
    EXPECT_TRUE(odd.found);
    EXPECT_EQ(odd.name, "my (odd) prog");
    EXPECT_EQ(odd.parent, 1);
    EXPECT_EQ(odd.user, 1000);
    EXPECT_EQ(odd.effectiveUser, 1001);

    EXPECT_EQ(NameOf(309).parent, -5);
}

TEST_F(FixtureProcessTest, MissingProcessGivesFalseAndMinusOneEverywhere) {
    for (const std::uint32_t pid : {kMissingPid, 999u, 0u}) {
        const NameResult missing = NameOf(pid);
        EXPECT_FALSE(missing.found) << pid;
        EXPECT_EQ(missing.parent, -1);
        EXPECT_EQ(missing.user, -1);
        EXPECT_EQ(missing.effectiveUser, -1);
    }
}

TEST_F(FixtureProcessTest, MalformedRecordsAreFailuresWithoutNumbers) {
    // 300: no ")"; 301: parent not a number; 302: no Uid line; 303: user not a number; 304: empty
    // stat; 305: no status file; 308: stat ends after the name; 310: Uid line without an
    // effective id; 311: no pid in front of the name.
    for (const std::uint32_t pid : {300u, 301u, 302u, 303u, 304u, 305u, 308u, 310u, 311u}) {
        const NameResult malformed = NameOf(pid);
        EXPECT_FALSE(malformed.found) << pid;
        EXPECT_EQ(malformed.parent, -1) << pid;
        EXPECT_EQ(malformed.user, -1) << pid;
        EXPECT_EQ(malformed.effectiveUser, -1) << pid;
    }
}

TEST_F(FixtureProcessTest, NamesThatCannotBeHandedOutGiveFalseButKeepTheNumbers) {
    // An empty name, and one of 2000 bytes (beyond the 1024-byte work buffer).
    for (const std::uint32_t pid : {306u, 307u}) {
        const NameResult unusable = NameOf(pid, 4096);
        EXPECT_FALSE(unusable.found) << pid;
        EXPECT_EQ(unusable.parent, 1) << pid;
        EXPECT_EQ(unusable.user, 1000) << pid;
    }
}

TEST_F(FixtureProcessTest, NameMustBeShorterThanTheCallersBuffer) {
    EXPECT_FALSE(NameOf(1, 3).found);
    EXPECT_FALSE(NameOf(1, 4).found);
    EXPECT_TRUE(NameOf(1, 5).found);
    long long parent = 0, user = 0, effectiveUser = 0;
    EXPECT_FALSE(ProcessIdToName(1, nullptr, 0, parent, user, effectiveUser));
    EXPECT_EQ(parent, 0);
}

TEST_F(FixtureProcessTest, PathIsTheExecutableLink) {
    char path[1024] = {};
    ASSERT_TRUE(ProcessIdToPath(1, path, sizeof path));
    EXPECT_STREQ(path, "../../programs/init");
    const std::size_t length = std::string(path).size();
    EXPECT_FALSE(ProcessIdToPath(1, path, static_cast<std::uint32_t>(length)));
    EXPECT_TRUE(ProcessIdToPath(1, path, static_cast<std::uint32_t>(length + 1)));
}

TEST_F(FixtureProcessTest, PathFailsForDanglingMissingOrOverlongLinks) {
    char path[4096] = {};
    EXPECT_FALSE(ProcessIdToPath(200, path, sizeof path)); // target does not exist
    EXPECT_FALSE(ProcessIdToPath(300, path, sizeof path)); // no link
    EXPECT_FALSE(ProcessIdToPath(kMissingPid, path, sizeof path));
    EXPECT_FALSE(ProcessIdToPath(400, path, sizeof path)); // 1060 bytes: longer than 1023
}

TEST(RealProcessTest, ReadsTheTestProcessItself) {
    ASSERT_EQ(UnixPlatform::ProcFileSystemRoot(), "/proc");
    const NameResult self = NameOf(static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(self.found);
    // The kernel keeps the first 15 bytes of the program's file name.
    EXPECT_EQ(self.name, std::string("foundation_system_tests").substr(0, 15));
    EXPECT_EQ(self.parent, ::getppid());
    EXPECT_EQ(self.user, ::getuid());
    EXPECT_EQ(self.effectiveUser, ::geteuid());

    char expected[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", expected, sizeof expected - 1), 0);
    char path[1024] = {};
    ASSERT_TRUE(ProcessIdToPath(static_cast<std::uint32_t>(::getpid()), path, sizeof path));
    EXPECT_STREQ(path, expected);
    EXPECT_TRUE(ProcessIdToPathWorks());
    EXPECT_TRUE(ProcessIdToPathWorks());
}

// The state letter is the third field; the session the sixth, when the line holds it.
TEST(ProcessStatTest, TheSessionIsTheSixthFieldWhenTheLineHoldsIt) {
    struct Case {
        const char* line;
        bool parsed;
        long long session;
        char state;
    };
    for (const Case& c : std::vector<Case>{{"12 (sh) S 1 12 34 0 -1 0\n", true, 34, 'S'},
                                           {"12 (a) b) (c) R 1 5 6", true, 6, 'R'},
                                           {"12 (sh) Z 1 12 34", true, 34, 'Z'},
                                           {"12 (sh) S 1 12", true, -1, 'S'},
                                           {"12 (sh) S 1", true, -1, 'S'},
                                           {"12 (sh) S 1 x 34", true, -1, 'S'},
                                           {"12 (sh) S", false, -1, 0},
                                           {"12 (sh) ZZ 1 12 34", false, -1, 0}}) {
        UnixPlatform::ProcessStatusRecord record;
        EXPECT_EQ(UnixPlatform::ParseProcessStat(c.line, record), c.parsed) << c.line;
        EXPECT_EQ(record.session, c.session) << c.line;
        EXPECT_EQ(record.state, c.state) << c.line;
    }
}

TEST(RealProcessTest, TheRecordGivesTheTestProcessItsSession) {
    UnixPlatform::psinfo record;
    ASSERT_EQ(UnixPlatform::ReadProcessInfo(static_cast<std::uint32_t>(::getpid()), record),
              UnixPlatform::ProcessFileStatus::ok);
    EXPECT_EQ(record.pr_sid, ::getsid(0));
}

} // namespace
