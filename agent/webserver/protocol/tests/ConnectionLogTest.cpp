// The connection log: the line and its day file under a pinned zone, masked secrets, and the
// retention pass: which files it deletes, and when it runs at all.
#include "agent/webserver/protocol/ConnectionLog.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// 2024-01-31 12:45:07 UTC: 13:45:07 in the pinned zone one hour east of UTC.
constexpr std::int64_t cJan31 = 1706705107LL * 1000000;
// Instants here count microseconds, so a day is 24 * 3600 * 1000000 of them.
constexpr std::int64_t cDay = 86400000000LL;

// The parameter is a locale name, so each test runs once under each locale in the instantiation at
// the end: the lines and the day file names have to come out the same in both.
class ConnectionLogTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        // The old zone is saved before the zone is pinned. POSIX writes offsets with the sign
        // turned round, so XYZ-1 is one hour ahead of UTC, and tzset makes the C library read the
        // variable again.
        const char* tz = std::getenv("TZ");
        // The text is copied because setenv may invalidate the pointer that getenv returned.
        savedTZ_ = tz ? tz : "";
        // An unset TZ and an empty one mean different things, so the flag records which it was and
        // TearDown can restore exactly that.
        hadTZ_ = tz != nullptr;
        ::setenv("TZ", "XYZ-1", 1);
        ::tzset();
        // The time of the last retention pass is shared by the whole process. Without the reset, a
        // pass in one test would keep the next test, which logs at the same instant, from running
        // its own.
        ConnectionLog::ResetLastLogFileDeletion();
        configuration_.connectionLogFolder = FileLocation(StdToUTF8Ref(folder_.Path()));
    }
    void TearDown() override {
        if (hadTZ_)
            ::setenv("TZ", savedTZ_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        ConnectionLog::ResetLastLogFileDeletion();
    }

    void Log(const char* url, Instant at) {
        LogHTTPConnection(configuration_, HTTPMethod::Get(), URL(StdToUTF8Ref(url)),
                          IPAddressUnified(10, 1, 2, 3), at);
    }
    // A file that is missing or can't be opened reads as an empty string, so a comparison with the
    // expected lines fails instead of throwing.
    std::string Read(const std::string& name) const {
        std::ifstream in(folder_.Path() + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Touch(const std::string& name) const { std::ofstream(folder_.Path() + "/" + name) << "x"; }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(folder_.Path() + "/" + name);
    }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder_;
    HTTPServerConfiguration configuration_;
    std::string savedTZ_;
    bool hadTZ_ = false;
};

TEST_P(ConnectionLogTest, LinesGoToTheLocalDayFileInOrder) {
    Log("/files/x", Instant(cJan31));
    Log("/a?user=u&password=secret", Instant(cJan31 + 1000000));
    EXPECT_EQ(Read("20240131.log"), "2024-01-31 13:45:07 +0100 -- 10.1.2.3 GET /files/x\n"
                                    "2024-01-31 13:45:08 +0100 -- 10.1.2.3 GET "
                                    "/a?user=u&password=XXXXX\n");
    // 23:30 UTC is 00:30 on 1 February here.
    Log("/next", Instant(1706743800LL * 1000000));
    // The day file follows the local date, not the UTC one: 23:30 plus one hour is already 00:30
    // the next day, so the line goes to a new file.
    EXPECT_EQ(Read("20240201.log"), "2024-02-01 00:30:00 +0100 -- 10.1.2.3 GET /next\n");
}

TEST_P(ConnectionLogTest, NothingWithoutAnExistingFolder) {
    HTTPServerConfiguration off;
    LogHTTPConnection(off, HTTPMethod::Get(), URL(U8("/x")), IPAddressUnified(10, 1, 2, 3),
                      Instant(cJan31));
    // The 1904 instant is the value that the reset leaves. Seeing it here shows that no pass was
    // recorded, so a request without a folder doesn't use up the day's pass.
    EXPECT_EQ(ConnectionLog::LastLogFileDeletion(), Instant::Jan_1_1904_GMT());

    const std::string missing = folder_.Path() + "/missing";
    configuration_.connectionLogFolder = FileLocation(StdToUTF8Ref(missing));
    Log("/x", Instant(cJan31));
    // Logging must not create the configured folder when it is absent.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(ConnectionLog::LastLogFileDeletion(), Instant::Jan_1_1904_GMT());
}

TEST_P(ConnectionLogTest, RetentionKeepsTheLastDaysAndDropsOlderAndFutureFiles) {
    configuration_.connectionLogRetentionDays = 7;
    // With 7 days kept and a request on 31 January, the oldest day that stays is 31 - 7 = 24
    // January, so 20240123 goes and 20240124 stays. 20241331 has no valid month and 2024131 is a
    // digit short, so neither counts as a day file.
    for (const char* name : {"20240123.log", "20231231.log", "20240124.log", "20240125.LOG",
                             "20240201.log", "20241331.log", "2024131.log", "notes.txt"})
        Touch(name);
    ::mkdir((folder_.Path() + "/20240101.log").c_str(), 0755);

    // This one call writes the line and runs the pass, and today's file has to survive it.
    Log("/x", Instant(cJan31));

    for (const char* gone : {"20240123.log", "20231231.log", "20240201.log"})
        EXPECT_FALSE(Exists(gone)) << gone;
    // 20240101.log is old enough to be deleted but is a directory, which the pass leaves alone.
    for (const char* kept : {"20240124.log", "20240125.LOG", "20241331.log", "2024131.log",
                             "notes.txt", "20240101.log", "20240131.log"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

TEST_P(ConnectionLogTest, PassesAreMoreThanADayApart) {
    configuration_.connectionLogRetentionDays = 7;
    Log("/x", Instant(cJan31));
    EXPECT_EQ(ConnectionLog::LastLogFileDeletion(), Instant(cJan31));

    // Dated 8 days before the time of each later request, so a pass would delete it.
    Touch("20240124.log");
    // Exactly one day after the last pass is still too early: the recorded time stays and the old
    // file survives. One microsecond more, in the next step, lets the pass run.
    Log("/x", Instant(cJan31 + cDay));
    EXPECT_EQ(ConnectionLog::LastLogFileDeletion(), Instant(cJan31));
    EXPECT_TRUE(Exists("20240124.log"));

    Log("/x", Instant(cJan31 + cDay + 1));
    EXPECT_EQ(ConnectionLog::LastLogFileDeletion(), Instant(cJan31 + cDay + 1));
    EXPECT_FALSE(Exists("20240124.log"));
}

TEST_P(ConnectionLogTest, RetentionZeroOnlyRecordsThePass) {
    Touch("20200101.log");
    Log("/x", Instant(cJan31));
    // The pass is recorded although it deletes nothing, not even a file four years old.
    EXPECT_EQ(ConnectionLog::LastLogFileDeletion(), Instant(cJan31));
    EXPECT_TRUE(Exists("20200101.log"));
}

TEST_P(ConnectionLogTest, AnUnwritableDayFileLosesOnlyItsLine) {
    ::mkdir((folder_.Path() + "/20240131.log").c_str(), 0755);
    // A directory holds the day file's name, so the file can't be opened for writing. The line is
    // dropped without an exception, and once the name is free the next request logs normally.
    EXPECT_NO_THROW(Log("/x", Instant(cJan31)));
    std::filesystem::remove(folder_.Path() + "/20240131.log");
    Log("/y", Instant(cJan31));
    EXPECT_EQ(Read("20240131.log"), "2024-01-31 13:45:07 +0100 -- 10.1.2.3 GET /y\n");
}

// The retention pass looks at and removes the entries of the folder it listed: another user's
// link swapped in for the folder's path again and again while the pass works never leads it to
// the old day files of the folder the link names.
TEST_P(ConnectionLogTest, AFolderSwappedForAnotherUsersLinkNeverLeadsThePassElsewhere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    configuration_.connectionLogRetentionDays = 7;
    const Testing::TemporaryFolder elsewhere;
    const std::string logs = folder_.Path() + "/logs", aside = folder_.Path() + "/aside",
                      link = folder_.Path() + "/link";
    ASSERT_EQ(::mkdir(logs.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    configuration_.connectionLogFolder = FileLocation(StdToUTF8Ref(logs));
    std::vector<std::string> names;
    // Stopping at day 28 keeps all 336 names valid dates in every month. They are all from 2023,
    // so a pass that reached them would delete them.
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 28; ++day) {
            char name[16];
            std::snprintf(name, sizeof name, "2023%02d%02d.log", month, day);
            names.push_back(name);
            std::ofstream(elsewhere.Path() + "/" + name) << "x";
        }
    for (int round = 0; round < 40; ++round) {
        for (const std::string& name : names)
            std::ofstream(logs + "/" + name) << "x";
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            // The flag is read only between full cycles of four renames, so when the thread ends
            // the real folder is back under its own path and the next round can fill it again.
            while (!stop) {
                ::rename(logs.c_str(), aside.c_str());
                ::rename(link.c_str(), logs.c_str());
                ::rename(logs.c_str(), link.c_str());
                ::rename(aside.c_str(), logs.c_str());
            }
        });
        // Every round logs at the same instant, so without the reset only the first round would
        // run a pass.
        ConnectionLog::ResetLastLogFileDeletion();
        Log("/x", Instant(cJan31));
        stop = true;
        // The join comes before the assertions because a failed ASSERT returns at once, and
        // destroying a thread that is still joinable ends the program.
        swapper.join();
        for (const std::string& name : names)
            ASSERT_TRUE(std::filesystem::exists(elsewhere.Path() + "/" + name))
                << "round " << round << ": " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ConnectionLogTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
