// The retry engine: attempts and what the retry log hears, the empty location failing at once;
// and the retrying delete and move on real files.
#include "foundation/fileio/FileRetry.h"

#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/fileio/FileWritingPath.h"
#include "foundation/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using namespace FileTest;

class RecordingLog : public FileRetryLog {
public:
    void LogRetrySuccess(UStringRef<UTF8> operation, const FileLocation&, const FileLocation*,
                         std::uint32_t attempts) const override {
        events.push_back("success " + Text(operation) + " " + std::to_string(attempts));
    }
    void LogRetryFailure(UStringRef<UTF8> operation, const FileLocation&,
                         const FileLocation* second, std::uint32_t attempts) const override {
        events.push_back("failure " + Text(operation) + " " + std::to_string(attempts) +
                         (second ? " two" : " one"));
    }
    mutable std::vector<std::string> events;
};

const FileRetryPolicy noPause{4, std::chrono::milliseconds(0)};

TEST(RetryFileOperation, SucceedsSilentlyAtOnceAndLogsASuccessAfterRetries) {
    RecordingLog log;
    const FileLocation location = At("/tmp/x");
    int calls = 0;
    RetryFileOperation([&] { ++calls; }, U8("Op"), location, nullptr, log, noPause);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.events.empty());

    calls = 0;
    RetryFileOperation(
        [&] {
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
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.events.empty());
    EXPECT_THROW(ForceNonexistenceWithRetry(FileLocation(), log), EmptyFileLocationError);
}

TEST(RetryingFileOperations, DeleteAndMoveReplaceOnRealFiles) {
    Testing::TemporaryFolder folder;
    const std::string from = folder.WriteFile("from", "new");
    const std::string to = folder.WriteFile("to", "old");
    ForceMoveFileWithRetry(At(from), At(to));
    EXPECT_EQ(Slurp(to), "new");
    struct stat status {};
    EXPECT_NE(::stat(from.c_str(), &status), 0);

    ForceNonexistenceWithRetry(At(to));
    EXPECT_NE(::stat(to.c_str(), &status), 0);
    ForceNonexistenceWithRetry(At(to));
}

TEST(RetryingFileOperations, FlushOfAnOpenWritingPath) {
    Testing::TemporaryFolder folder;
    const FileLocation location = At(folder.Child("f"));
    FileWritingPath path;
    path.OpenNewOrAsNew(location);
    RecordingLog log;
    path.FlushOnBrokenFilesystemsWithRetry(location, log);
    EXPECT_TRUE(log.events.empty());
}

} // namespace
