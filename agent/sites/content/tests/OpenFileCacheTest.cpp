// The bound on open content files: released files stay open until the ninth needs room, the one
// released longest ago goes first, files in use are never closed, and a failing close is logged.
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"

#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct PlainSite : QuietMessageFileOwner {};

class OpenFileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(OpenFileCache::OpenCount(), 0u);
        for (int i = 0; i < 12; ++i) {
            const std::string path = folder_.WriteFile("file" + std::to_string(i), "content");
            files_.push_back(std::make_unique<MessageFile>(
                site_, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()))));
        }
    }
    void TearDown() override {
        files_.clear();
        EXPECT_EQ(OpenFileCache::OpenCount(), 0u);
        ContentLog::SetEntryWriter({});
    }
    MessageFile& File(int i) { return *files_[static_cast<std::size_t>(i)]; }
    std::vector<int> OpenFiles() {
        std::vector<int> open;
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (files_[i]->IsOpen()) open.push_back(static_cast<int>(i));
        return open;
    }

    Testing::TemporaryFolder folder_;
    PlainSite site_;
    std::vector<std::unique_ptr<MessageFile>> files_;
};

TEST_F(OpenFileCacheTest, ANinthFileClosesTheOneReleasedLongestAgo) {
    for (int i = 0; i < 8; ++i) {
        File(i).Open();
        File(i).Close();
    }
    // File 0 is used again: file 1 is now the one released longest ago.
    File(0).Open();
    File(0).Close();
    EXPECT_EQ(OpenFileCache::OpenCount(), 8u);
    File(8).Open();
    EXPECT_EQ(OpenFileCache::OpenCount(), 8u);
    EXPECT_EQ(OpenFiles(), (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8}));
    File(9).Open();
    EXPECT_EQ(OpenFiles(), (std::vector<int>{0, 3, 4, 5, 6, 7, 8, 9}));
    File(8).Close();
    File(9).Close();
}

TEST_F(OpenFileCacheTest, FilesInUseAreNeverClosedAndAnExcessShrinksBackAsTheyAreReleased) {
    for (int i = 0; i < 7; ++i)
        File(i).Open();
    File(7).Open();
    File(7).Close();
    // One free file: the ninth takes its place.
    File(8).Open();
    EXPECT_EQ(OpenFiles(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));
    // All eight in use: the cache grows past its bound...
    File(9).Open();
    File(10).Open();
    EXPECT_EQ(OpenFileCache::OpenCount(), 10u);
    // ...and shrinks back as files are released.
    File(3).Close();
    EXPECT_FALSE(File(3).IsOpen());
    File(9).Close();
    EXPECT_EQ(OpenFileCache::OpenCount(), 8u);
    File(10).Close();
    EXPECT_EQ(OpenFileCache::OpenCount(), 8u);
    EXPECT_TRUE(File(10).IsOpen());
    for (int i : {0, 1, 2, 4, 5, 6, 8})
        File(i).Close();
    EXPECT_EQ(OpenFileCache::OpenCount(), 8u);
}

TEST_F(OpenFileCacheTest, AReleasedFileOpenedAgainIsTakenOffTheFreeList) {
    for (int i = 0; i < 8; ++i) {
        File(i).Open();
        File(i).Close();
    }
    File(0).Open(); // in use again, not free
    for (int i = 8; i < 12; ++i)
        File(i).Open();
    EXPECT_TRUE(File(0).IsOpen());
    EXPECT_EQ(OpenFiles(), (std::vector<int>{0, 5, 6, 7, 8, 9, 10, 11}));
    File(0).Close();
    for (int i = 8; i < 12; ++i)
        File(i).Close();
    File(1).Open(); // closes file 5, the free one released longest ago
    EXPECT_FALSE(File(5).IsOpen());
    File(1).Close();
    File(6).RealClose();
    EXPECT_EQ(OpenFileCache::OpenCount(), 7u);
}

TEST_F(OpenFileCacheTest, AFailingCloseIsLoggedAndIgnored) {
    std::vector<std::string> entries;
    ContentLog::SetEntryWriter([&](std::string_view text) { entries.emplace_back(text); });
    File(0).Open();
    File(0).Close();
    File(1).Open();
    File(1).Close();
    ::close(File(0).ReadingPath().Descriptor());
    File(0).RealClose();
    EXPECT_FALSE(File(0).IsOpen());
    EXPECT_EQ(OpenFileCache::OpenCount(), 1u);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rfind("OpenFileCache:: RealClose - Close() failed (", 0), 0u)
        << entries[0];
    // The free list lost the closed file: filling the cache evicts only open files.
    for (int i = 2; i < 10; ++i) {
        File(i).Open();
        File(i).Close();
    }
    EXPECT_EQ(OpenFileCache::OpenCount(), 8u);
    EXPECT_FALSE(File(1).IsOpen());
    ::close(File(2).ReadingPath().Descriptor());
    files_[2].reset();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].rfind("OpenFileCache:: ~OpenFileCache - Close() failed (", 0), 0u);
    EXPECT_EQ(OpenFileCache::OpenCount(), 7u);
}

} // namespace
