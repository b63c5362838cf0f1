// The retry engine: attempts and what the retry log hears, the empty location and a refused link
// failing at once; and the retrying delete and move on real files.
#include "foundation/io/fileio/FileRetry.h"

#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

// Each call becomes one line of text, for example "success Op 3" or "failure Move 4 two". Tests
// compare the whole vector, so a call too many shows as well as a missing or wrong one.
class RecordingLog : public FileRetryLog {
public:
    void LogRetrySuccess(UStringRef<UTF8> operation, const FileLocation&, const FileLocation*,
                         std::uint32_t attempts) const override {
        events.push_back("success " + Text(operation) + " " + std::to_string(attempts));
    }
    void LogRetryFailure(UStringRef<UTF8> operation, const FileLocation&,
                         const FileLocation* second, std::uint32_t attempts) const override {
        // The last word tells whether a second location was passed: "two" for a move's source and
        // target, "one" when the pointer is null.
        events.push_back("failure " + Text(operation) + " " + std::to_string(attempts) +
                         (second ? " two" : " one"));
    }
    // Mutable because the log interface's methods are const, yet recording has to add to the list.
    mutable std::vector<std::string> events;
};

// Four attempts at most and a zero pause, so the tests that fail on purpose take no real time.
const FileRetryPolicy noPause{4, std::chrono::milliseconds(0), {}};

TEST(RetryFileOperation, SucceedsSilentlyAtOnceAndLogsASuccessAfterRetries) {
    RecordingLog log;
    const FileLocation location = At("/tmp/x");
    int calls = 0;
    // A first attempt that succeeds is no retry, so the log must hear nothing; a success is logged
    // only when a failure came before it.
    RetryFileOperation([&] { ++calls; }, U8("Op"), location, nullptr, log, noPause);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.events.empty());

    calls = 0;
    RetryFileOperation(
        [&] {
            // The count is raised before the test, so calls 1 and 2 throw and call 3 returns. The
            // logged number therefore includes the attempt that succeeded, and 3 stays below the
            // limit of four.
            if (++calls < 3) throw FileBusyError(location, 16);
        },
        U8("Op"), location, nullptr, log, noPause);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(log.events, std::vector<std::string>{"success Op 3"});
}

TEST(RetryFileOperation, GivesUpAfterTheLastAttemptWithTheLastError) {
    RecordingLog log;
    const FileLocation from = At("/tmp/a");
    const FileLocation to = At("/tmp/b");
    int calls = 0;
    // The operation never succeeds, so the engine uses up all four attempts and lets the
    // operation's own exception out, with its type unchanged. The failure is logged once for the
    // whole run, not once per attempt.
    EXPECT_THROW(RetryFileOperation(
                     [&] {
                         ++calls;
                         throw FileMoveError(from, to, 5);
                     },
                     U8("Move"), from, &to, log, noPause),
                 FileMoveError);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(log.events, std::vector<std::string>{"failure Move 4 two"});
}

TEST(RetryFileOperation, TheEmptyLocationFailsAtOnce) {
    RecordingLog log;
    int calls = 0;
    EXPECT_THROW(RetryFileOperation(
                     [&] {
                         ++calls;
                         throw EmptyFileLocationError();
                     },
                     U8("Op"), FileLocation(), nullptr, log, noPause),
                 EmptyFileLocationError);
    // Four attempts were allowed, but this error ends the run after the first. Unlike other
    // failures it isn't logged either.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.events.empty());
    // The same rule seen through a complete operation, called without a policy of the test's own.
    EXPECT_THROW(ForceNonexistenceWithRetry(FileLocation(), log), EmptyFileLocationError);
}

// A refused link shares the single attempt with the empty location but not the silence: the log
// gets a failure with an attempt count of 1.
TEST(RetryFileOperation, ARefusedLinkFailsAtOnceAndIsLoggedAsTheFailure) {
    RecordingLog log;
    const FileLocation location = At("/tmp/x");
    int calls = 0;
    EXPECT_THROW(RetryFileOperation(
                     [&] {
                         ++calls;
                         throw SymbolicLinkInTheWay(location, ELOOP);
                     },
                     U8("Op"), location, nullptr, log, noPause),
                 SymbolicLinkInTheWay);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.events, std::vector<std::string>{"failure Op 1 one"});
}

// The pauses a retried operation took, recorded instead of slept.
struct RecordedPauses {
    // Only the sleep function is replaced; the number of attempts and the pause lengths stay those
    // of the policy passed in, or of the default one. The returned policy points back to this
    // object, so the object must stay in place for as long as the policy is used.
    FileRetryPolicy Policy(FileRetryPolicy policy = {}) {
        policy.sleep = [this](std::chrono::milliseconds pause) { pauses.push_back(pause.count()); };
        return policy;
    }
    std::vector<long> pauses;
};

// Covers no failure, a few failures, success on the very last attempt, and failure throughout.
// Really slept, the full schedule would take 10,200 ms, which is why the pauses are recorded.
TEST(RetryFileOperation, TheDefaultScheduleIsNineAttemptsWithDoublingPauses) {
    const FileLocation location = At("/tmp/x");
    struct Case {
        int failures; // before the operation succeeds; -1 for always
        std::vector<std::string> events;
        std::vector<long> pauses;
    };
    // Pauses fall only between attempts, so nine attempts give eight pauses, from 40 up to 40 *
    // 2^7 = 5120. The last two rows share their pauses: no pause follows the final attempt,
    // whether it succeeds or fails.
    const Case cases[] = {
        {0, {}, {}},
        {2, {"success Op 3"}, {40, 80}},
        {8, {"success Op 9"}, {40, 80, 160, 320, 640, 1280, 2560, 5120}},
        {-1, {"failure Op 9 one"}, {40, 80, 160, 320, 640, 1280, 2560, 5120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        // Log, pauses and call count are made anew for each case, so that nothing carries over
        // from the one before.
        RecordingLog log;
        RecordedPauses sleeper;
        int calls = 0;
        const auto operation = [&] {
            ++calls;
            // With failures at 2, calls 1 and 2 throw and call 3 returns; a negative value throws
            // on every call.
            if (c.failures < 0 || calls <= c.failures) throw FileBusyError(location, 16);
        };
        if (c.failures < 0)
            EXPECT_THROW(
                RetryFileOperation(operation, U8("Op"), location, nullptr, log, sleeper.Policy()),
                FileBusyError);
        else
            RetryFileOperation(operation, U8("Op"), location, nullptr, log, sleeper.Policy());
        EXPECT_EQ(log.events, c.events);
        EXPECT_EQ(sleeper.pauses, c.pauses);
    }
}

TEST(RetryFileOperation, TheFlushRetriesEightTimesFromSixteenMilliseconds) {
    // A closed path fails every flush (EBADF).
    FileWritingPath path;
    RecordingLog log;
    RecordedPauses sleeper;
    // The short policy supplies the schedule and the recorder only takes over its sleeping, so the
    // pauses checked below are the policy's own.
    EXPECT_THROW(path.FlushOnBrokenFilesystemsWithRetry(At("/tmp/f"), log,
                                                        sleeper.Policy(ShortFileRetryPolicy())),
                 FileIOError);
    EXPECT_EQ(log.events, std::vector<std::string>{"failure FlushOnBrokenFilesystems 8 one"});
    // Eight attempts leave seven pauses, ending at 16 * 2^6 = 1024.
    EXPECT_EQ(sleeper.pauses, (std::vector<long>{16, 32, 64, 128, 256, 512, 1024}));
}

TEST(RetryingFileOperations, SettingAModificationTimeRetriesEightTimesFromSixteenMilliseconds) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("f", "");
    FileItem item(At(path));
    // The item has to be built while the file exists, since building one for a missing file
    // throws. Removing the file afterwards makes each attempt at setting the time fail.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    RecordingLog log;
    RecordedPauses sleeper;
    // A missing file is retried like a busy one; it isn't among the errors that end the run at
    // once.
    EXPECT_THROW(
        item.SetModificationTimeWithRetry(Instant(0), log, sleeper.Policy(ShortFileRetryPolicy())),
        FileNotFoundError);
    EXPECT_EQ(log.events, std::vector<std::string>{"failure SetModificationTime 8 one"});
    EXPECT_EQ(sleeper.pauses, (std::vector<long>{16, 32, 64, 128, 256, 512, 1024}));
}

TEST(RetryingFileOperations, SettingAModificationTimeSucceedsOnceTheFileIsBack) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("f", "");
    FileItem item(At(path));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    RecordingLog log;
    FileRetryPolicy policy = ShortFileRetryPolicy();
    // The sleep function serves as a hook between attempts: the first attempt fails, the "pause"
    // puts the file back, and the second succeeds. The outcome doesn't depend on timing or on
    // another thread.
    policy.sleep = [&](std::chrono::milliseconds) { folder.WriteFile("f", ""); };
    // The instant counts microseconds: 86400 * 1,000,000 is one day, which stat reports below as
    // 86400 seconds.
    item.SetModificationTimeWithRetry(Instant(86400LL * 1000000), log, policy);
    EXPECT_EQ(log.events, std::vector<std::string>{"success SetModificationTime 2"});
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 86400);

    // At once and with the default schedule and log when nothing stands in the way.
    item.SetModificationTimeWithRetry(Instant(0));
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 0);
}

TEST(RetryingFileOperations, EveryFormRefusesTheEmptyLocationAtOnceWithoutLogging) {
    RecordingLog log;
    const FileLocation empty;
    // The partner for the forms with two locations. It isn't empty, so the error expected below
    // can only come from the other argument.
    const FileLocation some = At("/tmp/zel-never-there");
    // Moving is tried with the empty location on either side, because both the source and the
    // target have to be checked.
    const std::function<void()> forms[] = {
        [&] { CreateFileWithRetry(empty, {}, log); },
        [&] { CreateDirectoryWithRetry(empty, {}, log); },
        [&] { DeleteDirectoryWithRetry(empty, log); },
        [&] { DeleteFileWithRetry(empty, log); },
        [&] { MoveFileWithRetry(empty, some, log); },
        [&] { MoveFileWithRetry(some, empty, log); },
        [&] { CopyFileWithRetry(empty, some, log); },
        [&] { ForceDirectoryExistenceWithRetry(empty, log); },
        [&] { ForceDirectoryExistenceWithInfoWithRetry(empty, {}, log); },
        [&] { ForceNonexistenceWithRetry(empty, log); },
        [&] { ForceMoveFileWithRetry(some, empty, log); },
        [&] { ForceCopyFileWithRetry(empty, some, log); },
        [&] { ForceDeleteContents(empty, log); },
        [&] { ForceDeleteRecursiveWithRetry(empty, log); },
    };
    for (const auto& form : forms)
        EXPECT_THROW(form(), EmptyFileLocationError);
    // All the forms share one log, so this single check after the loop covers each of them.
    EXPECT_TRUE(log.events.empty());
}

TEST(RetryingFileOperations, DeleteAndMoveReplaceOnRealFiles) {
    Testing::TemporaryFolder folder;
    const std::string from = folder.WriteFile("from", "new");
    const std::string to = folder.WriteFile("to", "old");
    // The target already exists with other content, so the move has to replace it rather than
    // refuse.
    ForceMoveFileWithRetry(At(from), At(to));
    EXPECT_EQ(Slurp(to), "new");
    struct stat status {};
    // A failing stat shows that the source name is gone, which a mere copy would have left behind.
    EXPECT_NE(::stat(from.c_str(), &status), 0);

    ForceNonexistenceWithRetry(At(to));
    EXPECT_NE(::stat(to.c_str(), &status), 0);
    // The second call finds nothing to delete and must still return normally: what is asked for is
    // that the name doesn't exist, not that something was removed.
    ForceNonexistenceWithRetry(At(to));
}

TEST(RetryingFileOperations, FlushOfAnOpenWritingPath) {
    Testing::TemporaryFolder folder;
    const FileLocation location = At(folder.Child("f"));
    FileWritingPath path;
    path.OpenNewOrAsNew(location);
    RecordingLog log;
    // The path is open, so the first flush succeeds and, as with any operation that needs no
    // retry, nothing is logged.
    path.FlushOnBrokenFilesystemsWithRetry(location, log);
    EXPECT_TRUE(log.events.empty());
}

} // namespace
