// FileStats: the four kinds (entry, link, dangling link, nothing), which status each fills, the
// error number returned, and paths that are not valid text.
#include "files/status/FileStats.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

bool AllZero(const struct stat& status) {
    static const struct stat zero {};
    return std::memcmp(&status, &zero, sizeof status) == 0;
}

class FileStatsTest : public testing::Test {
protected:
    Testing::TemporaryFolder folder;
    const std::string file = folder.WriteFile("file", "12345");
};

TEST_F(FileStatsTest, AnEntryIsItsOwnTarget) {
    FileStats stats;
    EXPECT_EQ(stats.get(file.c_str()), 0);
    EXPECT_EQ(stats.state, FileStats::entry);
    EXPECT_TRUE(S_ISREG(stats.entryStatus.st_mode));
    EXPECT_EQ(stats.targetStatus.st_size, 5);
    EXPECT_EQ(std::memcmp(&stats.targetStatus, &stats.entryStatus, sizeof(struct stat)), 0);
}

TEST_F(FileStatsTest, ALinkHasTheTargetsStatusAndItsOwn) {
    const std::string link = folder.Child("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    FileStats stats;
    EXPECT_EQ(stats.get(link.c_str()), 0);
    EXPECT_EQ(stats.state, FileStats::link);
    EXPECT_TRUE(S_ISLNK(stats.entryStatus.st_mode));
    EXPECT_TRUE(S_ISREG(stats.targetStatus.st_mode));
    EXPECT_EQ(stats.targetStatus.st_size, 5);
}

TEST_F(FileStatsTest, ADanglingLinkKeepsOnlyItsOwnStatus) {
    const std::string link = folder.Child("dangling");
    ASSERT_EQ(::symlink(folder.Child("missing").c_str(), link.c_str()), 0);
    FileStats stats;
    EXPECT_EQ(stats.get(link.c_str()), ENOENT);
    EXPECT_EQ(stats.state, FileStats::danglingLink);
    EXPECT_TRUE(S_ISLNK(stats.entryStatus.st_mode));
    EXPECT_TRUE(AllZero(stats.targetStatus));
}

TEST_F(FileStatsTest, NothingThereZeroesBothAndReturnsTheError) {
    FileStats stats;
    ASSERT_EQ(stats.get(file.c_str()), 0);
    EXPECT_EQ(stats.get(folder.Child("missing").c_str()), ENOENT);
    EXPECT_EQ(stats.state, FileStats::nothing);
    EXPECT_TRUE(AllZero(stats.entryStatus));
    EXPECT_TRUE(AllZero(stats.targetStatus));
    EXPECT_EQ(stats.get((file + "/below").c_str()), ENOTDIR);
    EXPECT_EQ(stats.get(""), ENOENT);
    EXPECT_EQ(stats.get(nullptr), ENOENT);
}

TEST_F(FileStatsTest, BytesThatAreNotTextReachTheirFile) {
    const std::string odd = folder.WriteFile("n\xE9\xFF", "x");
    FileStats stats;
    EXPECT_EQ(stats.get(odd.c_str()), 0);
    EXPECT_EQ(stats.state, FileStats::entry);
    EXPECT_EQ(stats.targetStatus.st_size, 1);
}

} // namespace
