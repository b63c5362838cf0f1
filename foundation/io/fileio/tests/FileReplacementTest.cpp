// Replacing a file through a temporary file: the target changes only at Commit, in one step, a
// file made only where none stands is never replaced, and an abandoned replacement leaves nothing
// behind.
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileReplacement.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/GeneratedLocale.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

using namespace FileTest;

std::size_t EntriesIn(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// In a locale whose code page is not UTF-8 the temporary file of a target whose name is not
// ASCII is named in text as the target is (its path and the suffix), so that it can be found by
// that name: its size read and the replacement committed.
TEST(FileReplacement, TheTemporaryFileOfANameBeyondASCIIIsFoundInALatinLocale) {
    Testing::ScopedLocale locale;
    const Testing::GeneratedLocale latin("en_US", "ISO-8859-1");
    if (!latin.Available()) GTEST_SKIP() << "localedef could not generate " << latin.Name();
    ASSERT_TRUE(locale.Use(latin.Name().c_str()));
    Testing::TemporaryFolder folder;
    const std::string target = folder.Path() + "/caf\xC3\xA9";
    UnixPlatform::FileReplacement replacement(At(target));
    const std::string temporary = Text(replacement.TemporaryLocation().PathRef());
    EXPECT_EQ(temporary.rfind(target + ".", 0), 0u) << temporary;
    UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData("new");
    struct stat status {};
    EXPECT_EQ(::stat(replacement.TemporaryLocation().LibPath().begin(), &status), 0);
    replacement.Commit();
    EXPECT_EQ(Slurp(folder.Path() + "/caf\xE9"), "new");
}

TEST(FileReplacement, TheTargetChangesOnlyAtCommit) {
    Testing::TemporaryFolder folder;
    const std::string target = folder.WriteFile("table", "old content");
    UnixPlatform::FileReplacement replacement(At(target));
    const std::string temporary = Text(replacement.TemporaryLocation().PathRef());
    EXPECT_EQ(temporary.rfind(target + ".", 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), target.size() + 7);

    UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData("new");
    EXPECT_EQ(Slurp(target), "old content");
    struct stat status {};
    ASSERT_EQ(::stat(temporary.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    replacement.Commit();
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(FileReplacement, AnAbandonedReplacementRemovesItsFileAndKeepsTheTarget) {
    Testing::TemporaryFolder folder;
    const std::string target = folder.WriteFile("table", "old");
    {
        UnixPlatform::FileReplacement replacement(At(target));
        UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData("half");
    }
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(FileReplacement, CreatesAMissingTargetAndFailsInAMissingFolder) {
    Testing::TemporaryFolder folder;
    const std::string target = folder.Child("fresh");
    UnixPlatform::FileReplacement replacement(At(target));
    replacement.Commit();
    EXPECT_EQ(Slurp(target), "");

    EXPECT_THROW(UnixPlatform::FileReplacement(At(folder.Child("no/such/file"))), FileIOError);
}

// Linked in place only where no file stands yet; the temporary file goes either way.
TEST(FileReplacement, CommitIfAbsentNeverReplacesAFile) {
    Testing::TemporaryFolder folder;
    const std::string target = folder.Child("made-once");
    for (const char* content : {"first", "second"}) {
        UnixPlatform::FileReplacement replacement(At(target));
        UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData(content);
        EXPECT_EQ(replacement.CommitIfAbsent(), std::string(content) == "first") << content;
        EXPECT_EQ(Slurp(target), "first");
        EXPECT_EQ(EntriesIn(folder.Path()), 1u);
    }
    UnixPlatform::FileReplacement replacement(At(target));
    ASSERT_EQ(::unlink(Text(replacement.TemporaryLocation().PathRef()).c_str()), 0);
    EXPECT_THROW(replacement.CommitIfAbsent(), FileMoveError);
    EXPECT_EQ(Slurp(target), "first");
}

// The target's folder reached through another user's link (a path a setting names, say, in a
// folder that user may write): the replacement is refused, and nothing is made or replaced where
// the link leads.
TEST(FileReplacement, AnUntrustedLinkOnTheWayIsNeverFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    Testing::TemporaryFolder folder;
    const std::string rootsFolder = folder.Child("roots");
    ASSERT_EQ(::mkdir(rootsFolder.c_str(), 0700), 0);
    const std::string kept = folder.WriteFile("roots/profile.txt", "root's own");
    const std::string link = folder.Child("users");
    ASSERT_EQ(::symlink(rootsFolder.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    EXPECT_THROW(
        {
            UnixPlatform::FileReplacement replacement(At(link + "/profile.txt"));
            UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData("written");
            replacement.Commit();
        },
        SymbolicLinkInTheWay);
    EXPECT_EQ(Slurp(kept), "root's own");
    EXPECT_EQ(EntriesIn(rootsFolder), 1u);
}

TEST(FileReplacement, ABinaryTargetGetsABinaryTemporaryLocation) {
    Testing::TemporaryFolder folder;
    std::string path = folder.Child("bin\xFF");
    const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(path.data());
    const FileLocation target(
        UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + path.size())));
    UnixPlatform::FileReplacement replacement(target);
    EXPECT_TRUE(replacement.TemporaryLocation().IsBinary());
    UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData("x");
    replacement.Commit();
    EXPECT_EQ(Slurp(path), "x");
}

} // namespace
