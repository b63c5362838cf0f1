// File-system verbs: deleting files, folders and links to folders, copying, and moving into
// place (also across file systems).
#include "foundation/fileio/FileOperations.h"

#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/fileio/UnixFileOperations.h"
#include "foundation/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>

#include <filesystem>
#include <string>

namespace {

using namespace FileTest;

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

class FileOperationsTest : public ::testing::Test {
protected:
    std::string MakeDirectory(const std::string& name) {
        const std::string path = folder.Child(name);
        EXPECT_EQ(::mkdir(path.c_str(), 0777), 0) << path;
        return path;
    }

    Testing::TemporaryFolder folder;
};

TEST_F(FileOperationsTest, ForceMoveFileMovesOntoNothingAndReplacesAFile) {
    const std::string from = folder.WriteFile("from", "new");
    const std::string to = folder.Child("to");
    ForceMoveFile(At(from), At(to));
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(Slurp(to), "new");
    const std::string next = folder.WriteFile("next", "newer");
    ForceMoveFile(At(next), At(to));
    EXPECT_EQ(Slurp(to), "newer");
}

TEST_F(FileOperationsTest, ForceMoveFileOfAMissingSourceFailsAndTouchesNothing) {
    const std::string to = folder.WriteFile("to", "keep");
    try {
        ForceMoveFile(At(folder.Child("missing")), At(to));
        FAIL() << "moved nothing";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), folder.Child("missing"));
        EXPECT_EQ(error.GetCode(), 0);
    }
    EXPECT_EQ(Slurp(to), "keep");
}

TEST_F(FileOperationsTest, AFileMeetingAFolderIsDirectoryFoundErrorNamingTheFolder) {
    const std::string file = folder.WriteFile("file", "x");
    const std::string directory = MakeDirectory("dir");
    try {
        ForceMoveFile(At(file), At(directory));
        FAIL() << "moved a file onto a folder";
    } catch (const DirectoryFoundError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), directory);
    }
    try {
        ForceMoveFile(At(directory), At(file));
        FAIL() << "moved a folder onto a file";
    } catch (const DirectoryFoundError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), directory);
    }
    EXPECT_EQ(Slurp(file), "x");
}

TEST_F(FileOperationsTest, AFolderReplacesAnEmptyFolderButNotAFullOne) {
    const std::string from = MakeDirectory("from");
    folder.WriteFile("from/inside", "x");
    const std::string empty = MakeDirectory("empty");
    ForceMoveFile(At(from), At(empty));
    EXPECT_EQ(Slurp(empty + "/inside"), "x");
    const std::string other = MakeDirectory("other");
    EXPECT_THROW(ForceMoveFile(At(other), At(empty)), FileIOError);
    EXPECT_TRUE(Exists(other));
    EXPECT_EQ(Slurp(empty + "/inside"), "x");
}

TEST_F(FileOperationsTest, EmptyLocationsAreRefused) {
    const std::string file = folder.WriteFile("file", "x");
    EXPECT_THROW(ForceMoveFile(FileLocation(), At(file)), EmptyFileLocationError);
    EXPECT_THROW(ForceMoveFile(At(file), FileLocation()), EmptyFileLocationError);
    EXPECT_EQ(Slurp(file), "x");
}

TEST_F(FileOperationsTest, MoveFileRefusesAnExistingTarget) {
    const std::string from = folder.WriteFile("from", "a");
    const std::string to = folder.WriteFile("to", "b");
    EXPECT_THROW(UnixPlatform::MoveFile(At(from), At(to)), FileFoundError);
    EXPECT_EQ(Slurp(from), "a");
    EXPECT_EQ(Slurp(to), "b");
}

TEST_F(FileOperationsTest, AFailedRenameIsFileMoveErrorNamingBoth) {
    const std::string from = folder.WriteFile("from", "a");
    const std::string to = folder.Child("missing/to");
    try {
        UnixPlatform::MoveFile(At(from), At(to));
        FAIL() << "moved into a missing folder";
    } catch (const FileMoveError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), from);
        EXPECT_EQ(Text(error.GetSecondPath()), to);
        EXPECT_EQ(error.GetCode(), ENOENT);
    }
}

// A folder on another file system than the temporary folder, removed with its contents.
class OtherFileSystemFolder {
public:
    OtherFileSystemFolder() {
        char pattern[] = "/dev/shm/zeltest.XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~OtherFileSystemFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

dev_t DeviceOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_dev;
}

TEST_F(FileOperationsTest, AcrossFileSystemsAFileIsCopiedWithItsTimeAndItsSourceRemoved) {
    const OtherFileSystemFolder other;
    if (other.Path().empty() || DeviceOf(other.Path()) == DeviceOf(folder.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string content = Pattern(200000);
    const std::string from = folder.WriteFile("from", content);
    const struct timeval times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimes(from.c_str(), times), 0);
    const std::string to = other.Path() + "/to";
    ::close(::open(to.c_str(), O_CREAT | O_WRONLY, 0600));
    ForceMoveFile(At(from), At(to));
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(Slurp(to), content);
    struct stat status {};
    ASSERT_EQ(::stat(to.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 1234567890);
}

TEST_F(FileOperationsTest, DeleteDirectoryOfALinkRemovesOnlyTheLink) {
    const std::string real = MakeDirectory("real");
    Link(real, folder.Child("link"));
    UnixPlatform::DeleteDirectory(At(folder.Child("link")));
    EXPECT_FALSE(Exists(folder.Child("link")));
    EXPECT_TRUE(Exists(real));
    EXPECT_THROW(UnixPlatform::DeleteDirectory(At(folder.WriteFile("f", ""))),
                 DirectoryNotFoundError);
}

TEST_F(FileOperationsTest, ForceNonexistenceRemovesOneEntryOrNothing) {
    EXPECT_NO_THROW(UnixPlatform::ForceNonexistence(At(folder.Child("missing"))));
    Link(folder.Child("nothing"), folder.Child("dangling"));
    UnixPlatform::ForceNonexistence(At(folder.Child("dangling")));
    EXPECT_FALSE(Exists(folder.Child("dangling")));
    const std::string full = MakeDirectory("full");
    folder.WriteFile("full/x", "");
    EXPECT_THROW(UnixPlatform::ForceNonexistence(At(full)), FileIOError);
    EXPECT_TRUE(Exists(full + "/x"));
}

TEST_F(FileOperationsTest, CopyFileRefusesAnExistingTargetAndAMissingSource) {
    const std::string from = folder.WriteFile("from", "a");
    const std::string to = folder.WriteFile("to", "b");
    EXPECT_THROW(UnixPlatform::CopyFile(At(from), At(to)), FileExistsError);
    EXPECT_THROW(UnixPlatform::CopyFile(At(folder.Child("missing")), At(folder.Child("new"))),
                 FileNotFoundError);
    UnixPlatform::CopyFile(At(from), At(folder.Child("copy")));
    EXPECT_EQ(Slurp(folder.Child("copy")), "a");
    EXPECT_EQ(Slurp(from), "a");
}

} // namespace
