// Moving files with retries: success at once or after failures, the recorded failure of a file
// error and of any other exception, and no attempt at all.
#include "foundation/io/fileutil/RenameFileWithRetry.h"

#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

class RenameFileWithRetryTest : public ::testing::Test {
protected:
    void Rename(const FileLocation& from, const FileLocation& to, std::uint32_t maxAttempts) {
        RenameFileWithRetry(from, to, maxAttempts, 25, wait, attempts, errorCode, message);
    }

    Testing::TemporaryFolder folder;
    std::vector<std::uint32_t> waits;
    std::function<void(std::uint32_t)> wait = [this](std::uint32_t ms) { waits.push_back(ms); };
    std::uint32_t attempts = 99;
    std::uint32_t errorCode = 99;
    CopiedUString<UTF8> message;
};

TEST_F(RenameFileWithRetryTest, ASuccessfulMoveReturnsAtOnce) {
    const std::string from = folder.WriteFile("from", "x");
    folder.WriteFile("to", "old");
    Rename(At(from), At(folder.Child("to")), 3);
    EXPECT_EQ(attempts, 0u);
    EXPECT_EQ(errorCode, 0u);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(Slurp(folder.Child("to")), "x");
}

TEST_F(RenameFileWithRetryTest, AMoveThatAlwaysFailsWaitsAfterEveryAttempt) {
    Rename(At(folder.Child("missing")), At(folder.Child("to")), 3);
    EXPECT_EQ(attempts, 3u);
    EXPECT_EQ(waits, (std::vector<std::uint32_t>{25, 25, 25}));
    EXPECT_EQ(errorCode, 0u);
    EXPECT_EQ(Text(message), "FileNotFoundError");
}

TEST_F(RenameFileWithRetryTest, TheFileErrorsNumberAndClassAreKept) {
    const std::string from = folder.WriteFile("from", "x");
    Rename(At(from), At(folder.Child("missing/to")), 2);
    EXPECT_EQ(attempts, 2u);
    EXPECT_EQ(errorCode, static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(Text(message), "FileMoveError");
}

TEST_F(RenameFileWithRetryTest, AMoveThatSucceedsLaterCountsTheFailures) {
    const std::string from = folder.Child("late");
    wait = [&](std::uint32_t) {
        waits.push_back(0);
        if (waits.size() == 2) folder.WriteFile("late", "x");
    };
    Rename(At(from), At(folder.Child("to")), 5);
    EXPECT_EQ(attempts, 2u);
    EXPECT_EQ(Slurp(folder.Child("to")), "x");
}

TEST_F(RenameFileWithRetryTest, AnyOtherFailureIsAnUnknownError) {
    // A path holding a NUL byte is refused before any system call, and not as a file error.
    const std::string bad = folder.Child("a") + std::string(1, '\0') + "b";
    Rename(At(bad), At(folder.Child("to")), 1);
    EXPECT_EQ(attempts, 1u);
    EXPECT_EQ(errorCode, 0u);
    EXPECT_EQ(Text(message), "Unknown error");
}

TEST_F(RenameFileWithRetryTest, NoAttemptsMeansNothingHappens) {
    const std::string from = folder.WriteFile("from", "x");
    Rename(At(from), At(folder.Child("to")), 0);
    EXPECT_EQ(attempts, 0u);
    EXPECT_EQ(errorCode, 0u);
    EXPECT_EQ(Slurp(from), "x");
    RenameFileWithRetry(At(from), At(folder.Child("to")), 1, 0, nullptr, attempts, errorCode,
                        message);
    EXPECT_EQ(Slurp(folder.Child("to")), "x");
}

} // namespace
