// Boot time from login accounting files and kernel statistics written by the test: the boot
// record wins; without one the kernel's count does; without both the earliest usable entry does;
// nothing usable gives 0.
#include "foundation/io/system/BootTime.h"

#include "foundation/io/system/UnixProcFileSystem.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <paths.h>
#include <utmp.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

utmp Entry(short type, std::int64_t seconds, const char* id) {
    utmp entry{};
    entry.ut_type = type;
    entry.ut_tv.tv_sec = static_cast<decltype(entry.ut_tv.tv_sec)>(seconds);
    std::strncpy(entry.ut_id, id, sizeof entry.ut_id);
    return entry;
}

std::string Records(const std::vector<utmp>& entries) {
    return std::string(reinterpret_cast<const char*>(entries.data()),
                       entries.size() * sizeof(utmp));
}

// Points the C library's utmp and utmpx cursors at a test file, and the process file system at
// a folder of the test's (without a "stat" file unless a test writes one).
class UtmpDatabaseTest : public testing::Test {
protected:
    void SetUp() override { UnixPlatform::SetProcFileSystemRoot(proc_.Path()); }
    void Use(const std::string& path) { utmpname(path.c_str()); }
    void TearDown() override {
        utmpname(_PATH_UTMP);
        UnixPlatform::SetProcFileSystemRoot("/proc");
    }

    Testing::TemporaryFolder folder_;
    Testing::TemporaryFolder proc_;
};

// The login accounting's boot record is the first source: it wins over the kernel's count.
TEST_F(UtmpDatabaseTest, TheBootRecordComesFirst) {
    Use(folder_.WriteFile("utmp", Records({Entry(USER_PROCESS, 1500000000, "u1"),
                                           Entry(BOOT_TIME, 1700000000, "~~")})));
    proc_.WriteFile("stat", "cpu  1 2 3 4\nintr 5\nbtime 1600000000\nprocesses 7\n");
    EXPECT_EQ(BootSecondsSince1970(), 1700000000);
}

// Without a boot record the kernel's boot time comes before the walks over the entries; it has
// 64 bits, so a time past 2038, which utmp's 32-bit seconds cannot hold, comes through whole.
TEST_F(UtmpDatabaseTest, WithoutABootRecordTheKernelsBootTimeComesBeforeTheWalks) {
    Use(folder_.WriteFile("utmp", Records({Entry(USER_PROCESS, 1500000000, "u1")})));
    proc_.WriteFile("stat", "cpu  1 2 3 4\nintr 5\nbtime 4102444800\nprocesses 7\n");
    EXPECT_EQ(BootSecondsSince1970(), 4102444800);
}

TEST_F(UtmpDatabaseTest, WithoutAUsableKernelBootTimeUtmpAnswers) {
    Use(folder_.WriteFile("utmp", Records({Entry(BOOT_TIME, 1700000000, "~~")})));
    for (const std::string& stat :
         {"cpu  1 2 3 4\n"s, "btime\n"s, "btime x17\n"s, "btime 12x\n"s, "btime -5\n"s,
          "btime 0\n"s, "xbtime 1600000000\n"s, "btime 99999999999999999999999\n"s, ""s}) {
        proc_.WriteFile("stat", stat);
        EXPECT_EQ(BootSecondsSince1970(), 1700000000) << stat;
    }
}

TEST_F(UtmpDatabaseTest, BootRecordIsTheAnswer) {
    Use(folder_.WriteFile(
        "utmp", Records({Entry(USER_PROCESS, 1000, "u1"), Entry(BOOT_TIME, 1700000000, "~~"),
                         Entry(USER_PROCESS, 1500, "u2")})));
    EXPECT_EQ(BootSecondsSince1970(), 1700000000);
}

TEST_F(UtmpDatabaseTest, WithoutBootRecordTheEarliestPastEntryCounts) {
    const std::int64_t future = std::time(nullptr) + 86400;
    Use(folder_.WriteFile(
        "utmp", Records({Entry(USER_PROCESS, 0, "u0"), Entry(USER_PROCESS, 1600000000, "u1"),
                         Entry(LOGIN_PROCESS, future, "u2"), Entry(DEAD_PROCESS, 1500000000, "u3"),
                         Entry(USER_PROCESS, 1650000000, "u4")})));
    EXPECT_EQ(BootSecondsSince1970(), 1500000000);
}

TEST_F(UtmpDatabaseTest, NothingUsableGivesZero) {
    const std::int64_t future = std::time(nullptr) + 86400;
    Use(folder_.WriteFile(
        "future", Records({Entry(USER_PROCESS, future, "u1"), Entry(USER_PROCESS, 0, "u2")})));
    EXPECT_EQ(BootSecondsSince1970(), 0);
    Use(folder_.WriteFile("empty", ""));
    EXPECT_EQ(BootSecondsSince1970(), 0);
    Use(folder_.Child("missing"));
    EXPECT_EQ(BootSecondsSince1970(), 0);
}

TEST_F(UtmpDatabaseTest, TruncatedTrailingRecordIsIgnored) {
    std::string records = Records({Entry(USER_PROCESS, 1600000000, "u1")});
    records += Records({Entry(USER_PROCESS, 1200000000, "u2")}).substr(0, sizeof(utmp) / 2);
    Use(folder_.WriteFile("truncated", records));
    EXPECT_EQ(BootSecondsSince1970(), 1600000000);
}

TEST(BootTimeTest, SystemAnswerIsNeverInTheFuture) {
    EXPECT_LE(BootSecondsSince1970(), std::time(nullptr));
}

} // namespace
