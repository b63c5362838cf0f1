// Log rotation: the backup names, a full set of backups, appending several texts at once and
// rotating a file that is not there; and what another user puts at a log's path (a link to a
// file of root's, a FIFO, a hard link), before a write and racing a rotation: refused, left as
// it is, never waited on, noted once.
#include "agent/control/log/LogRotation.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "testing/BoundedRun.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

namespace {

using Testing::ReadWholeFile;
using Testing::TemporaryFolder;

TEST(LogRotationTest, BackupsAreNumberedSiblingsWithoutPadding) {
    const FileLocation file = LocationOf("/var/opt/ZELClient/debug.log");
    EXPECT_STREQ(RotatedLocation(file, 3).LibPath().begin(), "/var/opt/ZELClient/debug.log.3");
    EXPECT_STREQ(RotatedLocation(file, 0).LibPath().begin(), "/var/opt/ZELClient/debug.log.0");
}

TEST(LogRotationTest, AFullSetOfBackupsLosesTheOldestAndTheNextAppendStartsAFreshFile) {
    TemporaryFolder folder;
    const FileLocation file = LocationOf(folder.Child("x.log"));
    folder.WriteFile("x.log", "live and long");
    for (int n = 0; n <= 9; ++n)
        folder.WriteFile("x.log." + std::to_string(n), std::to_string(n));
    WriteWithLogRotation(file, 5, std::vector<std::string>{"a", "b\n", "c"});
    EXPECT_EQ(ReadWholeFile(folder.Child("x.log")), "ab\nc");
    EXPECT_EQ(ReadWholeFile(folder.Child("x.log.0")), "live and long");
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(ReadWholeFile(folder.Child("x.log." + std::to_string(n))), std::to_string(n - 1));
    EXPECT_FALSE(std::filesystem::exists(folder.Child("x.log.10")));
}

TEST(LogRotationTest, RotatingWithoutALiveFileStillShiftsTheBackups) {
    TemporaryFolder folder;
    folder.WriteFile("x.log.0", "old");
    RotateLogFile(LocationOf(folder.Child("x.log")));
    EXPECT_EQ(ReadWholeFile(folder.Child("x.log.1")), "old");
    EXPECT_FALSE(std::filesystem::exists(folder.Child("x.log.0")));
    EXPECT_FALSE(std::filesystem::exists(folder.Child("x.log")));
}

// A log the agent makes is 0644 whatever the umask it was started with: nobody else may write
// lines into it.
TEST(LogRotationTest, ANewLogIsWritableByItsOwnerAloneWhateverTheUmask) {
    TemporaryFolder folder;
    const mode_t saved = ::umask(0);
    WriteWithLogRotation(LocationOf(folder.Child("x.log")), 5, std::vector<std::string>{"a"});
    ::umask(saved);
    struct stat status {};
    ASSERT_EQ(::stat(folder.Child("x.log").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// The agent log's lines as the log writers hand them over.
class RecordedNotes final : public LogFileNotes {
public:
    void AgentLogLine(std::string_view line) override {
        const std::lock_guard<std::mutex> hold(lock);
        lines.emplace_back(line);
    }
    std::size_t Count() {
        const std::lock_guard<std::mutex> hold(lock);
        return lines.size();
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

// The user who plays against root here.
constexpr uid_t cUser = 4242;

// What a user puts at the log's name `at`, given root's own file `victim` (0600, in a folder of
// root's that only root may enter).
struct Planted {
    const char* name;
    std::function<bool(const std::string& victim, const std::string& at)> plant;
};

const Planted planted[] = {
    {"a user's link to root's file",
     [](const std::string& victim, const std::string& at) {
         return ::symlink(victim.c_str(), at.c_str()) == 0 &&
                ::lchown(at.c_str(), cUser, cUser) == 0;
     }},
    {"a FIFO",
     [](const std::string&, const std::string& at) { return ::mkfifo(at.c_str(), 0666) == 0; }},
    {"a hard link to root's file",
     [](const std::string& victim, const std::string& at) {
         return ::link(victim.c_str(), at.c_str()) == 0;
     }},
};

class LogPathRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.Child("secret"));
        ::chmod(folder.Child("secret").c_str(), 0700);
        std::ofstream(victim) << "root's own";
        ::chmod(victim.c_str(), 0600);
    }
    // The kind of what is at `path` (a link's own), -1 when nothing is.
    static int KindAt(const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & S_IFMT) : -1;
    }
    // Runs `writes` in a child process bounded in time, with the notes installed there; the
    // child's count of refused writes and of notes, "refused N notes M", or "blocked".
    std::string Outcome(const std::function<int()>& writes) {
        const std::string result = folder.Child("outcome");
        const bool finished = Testing::FinishesWithin(20, [&] {
            RecordedNotes notes;
            LogFileNotes::Install(&notes);
            const int refused = writes();
            std::ofstream(result) << "refused " << refused << " notes " << notes.Count();
            LogFileNotes::Install(nullptr);
        });
        return finished ? Testing::ReadWholeFile(result) : "blocked";
    }
    TemporaryFolder folder;
    const std::string victim = folder.Child("secret/victim");
    const std::string log = folder.Child("debug.log");
};

// Writes `count` lines to `file` with the limit `limit`; the number of refused writes.
int WriteLines(const FileLocation& file, std::uint64_t limit, int count) {
    int refused = 0;
    for (int line = 0; line < count; ++line) {
        try {
            WriteWithLogRotation(file, limit, "a line of the log\n");
        } catch (const LogFileRefused&) {
            ++refused;
        } catch (const std::exception&) {
        }
    }
    return refused;
}

TEST_F(LogPathRefusalTest, WhatAUserPutsAtTheNameIsRefusedLeftAsItIsAndNotedOnce) {
    for (const Planted& what : planted) {
        for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{4}}) {
            SCOPED_TRACE(std::string(what.name) + ", limit " + std::to_string(limit));
            ASSERT_TRUE(what.plant(victim, log));
            const int kind = KindAt(log);
            EXPECT_EQ(Outcome([&] { return WriteLines(LocationOf(log), limit, 3); }),
                      "refused 3 notes 1");
            EXPECT_EQ(Testing::ReadWholeFile(victim), "root's own");
            EXPECT_EQ(KindAt(log), kind);
            EXPECT_EQ(KindAt(log + ".0"), -1);
            std::filesystem::remove(log);
        }
    }
}

// A second process keeps putting a user's link, a FIFO and a hard link at the name while root
// appends with a limit so small that nearly every write rotates first: root's file never grows,
// no write waits, and the one path is noted once however often it is refused.
TEST_F(LogPathRefusalTest, AUserRacingTheRotationNeverLeadsTheWriteAnywhereElse) {
    std::ofstream(log) << std::string(64, 'x');
    const pid_t user = ::fork();
    ASSERT_NE(user, -1);
    if (user == 0) {
        const std::string beside = folder.Child("planting");
        for (;;) {
            for (const Planted& what : planted) {
                ::unlink(beside.c_str());
                if (what.plant(victim, beside)) ::rename(beside.c_str(), log.c_str());
            }
        }
    }
    const std::string outcome = Outcome([&] { return WriteLines(LocationOf(log), 16, 3000); });
    ::kill(user, SIGKILL);
    ::waitpid(user, nullptr, 0);
    EXPECT_NE(outcome, "blocked");
    EXPECT_NE(outcome.find(" notes 1"), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find("refused 0 "), std::string::npos) << outcome;
    EXPECT_EQ(Testing::ReadWholeFile(victim), "root's own");
}

// What a user left at a backup's name does not hold the writer in the rotation's retries: it is
// cleared out of the way, and the log goes on.
TEST_F(LogPathRefusalTest, WhatAUserPutsAtABackupNameNeverStallsTheRotation) {
    std::ofstream(log) << std::string(64, 'x');
    ASSERT_EQ(::mkfifo((log + ".0").c_str(), 0666), 0);
    ASSERT_TRUE(planted[0].plant(victim, log + ".3"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Outcome([&] { return WriteLines(LocationOf(log), 16, 3); }), "refused 0 notes 0");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Testing::ReadWholeFile(victim), "root's own");
    EXPECT_EQ(Testing::ReadWholeFile(log + ".0"), "a line of the log\n");
}

// A link that root itself made is followed, as the writing path does for every trusted link.
TEST_F(LogPathRefusalTest, RootsOwnLinkIsFollowed) {
    const std::string target = folder.WriteFile("kept.log", "");
    ASSERT_EQ(::symlink(target.c_str(), log.c_str()), 0);
    EXPECT_EQ(Outcome([&] { return WriteLines(LocationOf(log), 0, 2); }), "refused 0 notes 0");
    EXPECT_EQ(Testing::ReadWholeFile(target), "a line of the log\na line of the log\n");
}

} // namespace
