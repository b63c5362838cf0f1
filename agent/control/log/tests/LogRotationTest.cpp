// Log rotation: the backup names, a full set of backups, appending several texts at once and
// rotating a file that is not there; what another user puts at a log's path (a link to a file of
// root's, a FIFO, a hard link), before a write and racing a rotation: refused, left as it is,
// never waited on, noted once; and in a folder of the user's, a folder at a backup name, put
// there before or during a rotation, or the log's folder swapped during one: refused at once,
// never waited for, where in root's own folder the rotation waits for what stands in its way.
#include "agent/control/log/LogRotation.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "testing/BoundedRun.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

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

// The log "debug.log" in a new folder of the user's (its own, 0755), where anything at a backup
// name is the user's to keep there.
class UsersLogRotationTest : public LogPathRefusalTest {
protected:
    std::string UsersLog() {
        const std::string users = folder.Child("user" + std::to_string(++folders));
        std::filesystem::create_directory(users);
        EXPECT_EQ(::chown(users.c_str(), cUser, cUser), 0);
        EXPECT_EQ(::chmod(users.c_str(), 0755), 0);
        return users + "/debug.log";
    }
    // A folder with a file of the user's in it at `path`, in place of anything there.
    static void PutFolder(const std::string& path) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directory(path);
        std::ofstream(path + "/x") << "the user's";
    }
    static std::string Backup(const std::string& log, int number) {
        return log + "." + std::to_string(number);
    }
    int folders = 0;
};

// A folder with something in it at any backup name moves up with each rotation until it stands
// at the last one, which nothing clears: from then on each write is refused at once, the refusal
// is noted once, and the log and the folder are left as they are.
TEST_F(UsersLogRotationTest, AFolderAtABackupNameRefusesTheRotationAtOnceOnceItIsLast) {
    constexpr int writes = 12;
    for (int at = 0; at <= 9; ++at) {
        SCOPED_TRACE("a folder at backup " + std::to_string(at));
        const std::string log = UsersLog();
        std::ofstream(log) << std::string(64, 'x');
        PutFolder(Backup(log, at));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Outcome([&] { return WriteLines(LocationOf(log), 16, writes); }),
                  "refused " + std::to_string(writes - (9 - at)) + " notes 1");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(Testing::ReadWholeFile(Backup(log, 9) + "/x"), "the user's");
        EXPECT_EQ(Testing::ReadWholeFile(log),
                  at == 9 ? std::string(64, 'x') : std::string("a line of the log\n"));
    }
}

// A folder put at a step's target while the rotation runs (the last backup name as it is
// cleared, each name as the backup below it is to move there, backup 0 as the live file is to
// move there) refuses the rotation at that step at once: the backups above it stay shifted, those
// below it and the live file are as they were, and the refusal is noted once.
TEST_F(UsersLogRotationTest, AFolderPutAtAStepsTargetDuringTheRotationRefusesItAtOnce) {
    for (int target = 9; target >= 0; --target) {
        SCOPED_TRACE("a folder put at backup " + std::to_string(target));
        const std::string log = UsersLog();
        std::ofstream(log) << std::string(64, 'x');
        for (int n = 0; n <= 9; ++n)
            std::ofstream(Backup(log, n)) << n;
        const std::string blocked = Backup(log, target);
        SetRotationStepHookForTesting([&](const FileLocation& step) {
            if (step.LibPath().begin() == blocked) PutFolder(blocked);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Outcome([&] { return WriteLines(LocationOf(log), 16, 1); }), "refused 1 notes 1");
        SetRotationStepHookForTesting({});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(Testing::ReadWholeFile(blocked + "/x"), "the user's");
        for (int n = 0; n <= 9; ++n) {
            if (n == target) continue;
            EXPECT_EQ(Testing::ReadWholeFile(Backup(log, n)),
                      std::to_string(n > target ? n - 1 : n))
                << n;
        }
        EXPECT_EQ(Testing::ReadWholeFile(log), std::string(64, 'x'));
    }
}

// A second process of the user's keeps making a folder with a file in it at a middle backup name
// while root writes with a limit so small that every write rotates: no write waits for the folder
// to go, the refusal is noted once, and what the user made keeps what it holds.
TEST_F(UsersLogRotationTest, AUserMakingFoldersAtAMiddleBackupNameNeverHoldsTheWriter) {
    const std::string log = UsersLog();
    std::ofstream(log) << std::string(64, 'x');
    const pid_t user = ::fork();
    ASSERT_NE(user, -1);
    if (user == 0) {
        // The user's folder is reached from a descriptor: the test's folder above it is root's.
        const int users = ::open(log.substr(0, log.rfind('/')).c_str(), O_DIRECTORY | O_RDONLY);
        if (users < 0 || ::setgid(cUser) != 0 || ::setuid(cUser) != 0) ::_exit(1);
        for (;;) {
            ::mkdirat(users, "debug.log.5", 0755);
            ::close(::openat(users, "debug.log.5/x", O_WRONLY | O_CREAT, 0644));
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string outcome = Outcome([&] { return WriteLines(LocationOf(log), 16, 300); });
    ::kill(user, SIGKILL);
    ::waitpid(user, nullptr, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << outcome;
    EXPECT_NE(outcome.find(" notes 1"), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find("refused 0 "), std::string::npos) << outcome;
    EXPECT_TRUE(std::filesystem::exists(Backup(log, 9) + "/x"));
}

// The log's folder is root's own, but the folder above it is the user's, who renames it away
// during a rotation and puts a folder of its own in its place, with a folder in the way of the
// next step: the rotation goes on in the folder it began in, at once, and never touches the
// user's.
TEST_F(UsersLogRotationTest, AFolderSwappedInForTheLogsFolderDuringTheRotationIsNeverTouched) {
    const std::string usersLog = UsersLog();
    const std::string roots = usersLog.substr(0, usersLog.rfind('/')) + "/roots";
    const std::string log = roots + "/debug.log";
    std::filesystem::create_directory(roots);
    ASSERT_EQ(::chmod(roots.c_str(), 0755), 0);
    std::ofstream(log) << std::string(64, 'x');
    for (int n = 0; n <= 9; ++n)
        std::ofstream(Backup(log, n)) << n;
    SetRotationStepHookForTesting([&](const FileLocation& step) {
        if (step.LibPath().begin() != Backup(log, 5)) return;
        std::filesystem::rename(roots, roots + ".away");
        std::filesystem::create_directory(roots);
        EXPECT_EQ(::chown(roots.c_str(), cUser, cUser), 0);
        std::ofstream(Backup(log, 4)) << "the user's";
        PutFolder(Backup(log, 5));
    });
    const auto start = std::chrono::steady_clock::now();
    const std::string outcome = Outcome([&] { return WriteLines(LocationOf(log), 16, 1); });
    SetRotationStepHookForTesting({});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << outcome;
    const std::string away = roots + ".away/debug.log";
    EXPECT_EQ(Testing::ReadWholeFile(away + ".0"), std::string(64, 'x'));
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(Testing::ReadWholeFile(Backup(away, n)), std::to_string(n - 1)) << n;
    EXPECT_EQ(Testing::ReadWholeFile(Backup(log, 4)), "the user's");
    EXPECT_EQ(Testing::ReadWholeFile(Backup(log, 5) + "/x"), "the user's");
}

// In a folder of root's that nobody else may write, whatever stands in a rotation's way was put
// there by root, for a moment: the rotation waits for it as the agent's file operations do.
TEST_F(LogPathRefusalTest, InRootsOwnFolderTheRotationWaitsForWhatStandsInItsWay) {
    std::ofstream(log) << std::string(64, 'x');
    std::filesystem::create_directory(log + ".9");
    std::ofstream(log + ".9/x") << "root's own";
    const std::string outcome = Outcome([&] {
        std::thread remover([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::filesystem::remove(log + ".9/x");
        });
        const int refused = WriteLines(LocationOf(log), 16, 1);
        remover.join();
        return refused;
    });
    EXPECT_EQ(outcome.rfind("refused 0 notes ", 0), 0u) << outcome;
    EXPECT_FALSE(std::filesystem::exists(log + ".9"));
    EXPECT_EQ(Testing::ReadWholeFile(log + ".0"), std::string(64, 'x'));
    EXPECT_EQ(Testing::ReadWholeFile(log), "a line of the log\n");
}

// A link that root itself made is followed, as the writing path does for every trusted link.
TEST_F(LogPathRefusalTest, RootsOwnLinkIsFollowed) {
    const std::string target = folder.WriteFile("kept.log", "");
    ASSERT_EQ(::symlink(target.c_str(), log.c_str()), 0);
    EXPECT_EQ(Outcome([&] { return WriteLines(LocationOf(log), 0, 2); }), "refused 0 notes 0");
    EXPECT_EQ(Testing::ReadWholeFile(target), "a line of the log\na line of the log\n");
}

} // namespace
