// Comparing files by content: missing and empty files, sizes, the last byte, long files, and
// files that cannot be read.
#include "foundation/io/fileutil/SameFileContent.h"

#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using namespace FileTest;

class SameFileContentTest : public ::testing::Test {
protected:
    bool Same(const std::string& a, const std::string& b) {
        return SameFileContent(At(folder.Child(a)), At(folder.Child(b)));
    }

    Testing::TemporaryFolder folder;
};

TEST_F(SameFileContentTest, MissingAndEmptyFiles) {
    folder.WriteFile("empty1", "");
    folder.WriteFile("empty2", "");
    EXPECT_TRUE(Same("missing1", "missing2"));
    EXPECT_FALSE(Same("missing1", "empty1"));
    EXPECT_FALSE(Same("empty1", "missing1"));
    EXPECT_TRUE(Same("empty1", "empty2"));
}

TEST_F(SameFileContentTest, ContentDecides) {
    std::string content = Pattern(5000);
    folder.WriteFile("a", content);
    folder.WriteFile("copy", content);
    content.back() ^= 1;
    folder.WriteFile("lastByte", content);
    content = Pattern(5000);
    content.front() ^= 1;
    folder.WriteFile("firstByte", content);
    folder.WriteFile("shorter", Pattern(4999));
    EXPECT_TRUE(Same("a", "copy"));
    EXPECT_TRUE(Same("a", "a"));
    EXPECT_FALSE(Same("a", "lastByte"));
    EXPECT_FALSE(Same("a", "firstByte"));
    EXPECT_FALSE(Same("a", "shorter"));
}

TEST_F(SameFileContentTest, ALinkComparesAsItsTarget) {
    folder.WriteFile("a", "abc");
    Link(folder.Child("a"), folder.Child("link"));
    Link(folder.Child("nothing"), folder.Child("dangling"));
    folder.WriteFile("empty", "");
    EXPECT_TRUE(Same("a", "link"));
    EXPECT_TRUE(Same("dangling", "missing"));
    EXPECT_FALSE(Same("dangling", "empty"));
}

TEST_F(SameFileContentTest, AFileThatCannotBeReadGivesFalseNotAnError) {
    // A folder has a size but cannot be read as a file.
    const std::string directory = folder.Child("dir");
    ASSERT_EQ(::mkdir(directory.c_str(), 0777), 0);
    struct stat status {};
    ASSERT_EQ(::stat(directory.c_str(), &status), 0);
    ASSERT_GT(status.st_size, 0);
    folder.WriteFile("sameSize", Pattern(static_cast<std::size_t>(status.st_size)));
    EXPECT_FALSE(Same("dir", "sameSize"));
    EXPECT_FALSE(Same("sameSize", "dir"));
    EXPECT_FALSE(SameFileContent(FileLocation(), At(folder.Child("sameSize"))));
}

TEST_F(SameFileContentTest, AnUnreadableFileGivesFalse) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string secret = folder.WriteFile("secret", "abc");
    folder.WriteFile("open", "abc");
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    EXPECT_FALSE(Same("secret", "open"));
}

} // namespace
