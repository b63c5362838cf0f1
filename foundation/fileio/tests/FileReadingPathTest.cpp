// Reading and writing paths: opening (and the errors of a failed open), the refused files,
// closing, sizing, close-on-exec, exclusive creation, and the file writer.
#include "foundation/fileio/FileReadingPath.h"
#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/fileio/UnixFileWriter.h"
#include "foundation/fileio/UnixFileWritingPath.h"
#include "foundation/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

namespace {

using namespace FileTest;

class FileReadingPathTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
};

TEST_F(FileReadingPathTest, OpensAnExistingFileAndSizesIt) {
    const std::string path = folder.WriteFile("f", Pattern(5000));
    FileReadingPath file(At(path), false);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(Text(file.Location().PathRef()), path);
    EXPECT_EQ(file.Length(), 5000u);
}

TEST_F(FileReadingPathTest, FailedOpensThrowTheMappedErrorAndNameTheFile) {
    folder.WriteFile("plain", "x");
    const std::string missing = folder.Child("missing");
    UnixPlatform::FileReadingPath file;
    try {
        file.OpenExisting(At(missing), false);
        FAIL() << "opened a missing file";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(error.GetCode(), ENOENT);
        EXPECT_EQ(Text(error.GetFirstPath()), missing);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Text(file.Location().PathRef()), missing);
    EXPECT_THROW(FileReadingPath(At(folder.Child("plain/below")), false), DirectoryNotFoundError);
}

TEST_F(FileReadingPathTest, AnUnreadableFileIsAPermissionError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = folder.WriteFile("secret", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_THROW(FileReadingPath(At(path), false), FilePermissionError);
}

TEST_F(FileReadingPathTest, TheKernelMessageFileIsNeverOpened) {
    try {
        FileReadingPath file(At("/proc/kmsg"), false);
        FAIL() << "opened /proc/kmsg";
    } catch (const FileIOError& error) {
        EXPECT_EQ(typeid(error), typeid(FileIOError));
        EXPECT_EQ(error.GetCode(), 0);
    }
}

TEST_F(FileReadingPathTest, TheDescriptorIsNotInheritedByPrograms) {
    FileReadingPath file(At(folder.WriteFile("f", "x")), false);
    EXPECT_TRUE(::fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC);
}

TEST_F(FileReadingPathTest, CloseClosesOnceAndSizingAClosedPathFails) {
    FileReadingPath file(At(folder.WriteFile("f", "abc")), false);
    const int descriptor = file.Descriptor();
    file.Close();
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_NO_THROW(file.Close());
    EXPECT_THROW(file.Length(), FileNotOpenError);
}

TEST_F(FileReadingPathTest, LengthLeavesTheOffsetWhereItWas) {
    FileReadingPath file(At(folder.WriteFile("f", Pattern(100))), false);
    ASSERT_EQ(::lseek(file.Descriptor(), 42, SEEK_SET), 42);
    EXPECT_EQ(file.Length(), 100u);
    EXPECT_EQ(::lseek(file.Descriptor(), 0, SEEK_CUR), 42);
}

TEST_F(FileReadingPathTest, AFileThatCannotBeSizedHasAnUnknownLengthForGood) {
    // The kernel's generated files refuse a seek to their end.
    FileReadingPath file(At("/proc/self/status"), false);
    constexpr auto unknown = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(file.Length(), unknown);
    EXPECT_EQ(file.Length(), unknown);
}

TEST_F(FileReadingPathTest, OpenNewRefusesAnExistingFileAsFileExistsError) {
    const std::string path = folder.WriteFile("f", "keep");
    UnixPlatform::FileWritingPath file;
    EXPECT_THROW(file.OpenNew(At(path)), FileExistsError);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Slurp(path), "keep");
}

TEST_F(FileReadingPathTest, WritingOpensCreateKeepOrEmptyTheFile) {
    const std::string path = folder.Child("f");
    UnixPlatform::FileWritingPath file;
    EXPECT_THROW(file.OpenExisting(At(path)), FileNotFoundError);
    file.OpenNew(At(path));
    UnixPlatform::FileWriter(file, 0) << ConstData("hello");
    file.OpenExistingOrNew(At(path));
    EXPECT_EQ(file.Length(), 5u);
    file.OpenNewOrAsNew(At(path));
    EXPECT_EQ(file.Length(), 0u);
    EXPECT_TRUE(::fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC);
}

TEST_F(FileReadingPathTest, TheWriterWritesAtItsOwnPosition) {
    const std::string path = folder.Child("f");
    UnixPlatform::FileWritingPath file;
    file.OpenNew(At(path));
    UnixPlatform::FileWriter writer(file, 3);
    writer << ConstData("def");
    EXPECT_EQ(writer.Position(), 6u);
    ASSERT_EQ(::lseek(file.Descriptor(), 0, SEEK_END), 6);
    writer.SetPosition(0);
    writer << ConstData("abc") << ConstData();
    EXPECT_EQ(writer.Position(), 3u);
    file.Flush();
    file.Close();
    EXPECT_EQ(Slurp(path), "abcdef");
}

TEST_F(FileReadingPathTest, AWriterOnAClosedPathFails) {
    UnixPlatform::FileWritingPath file;
    UnixPlatform::FileWriter writer(file, 0);
    EXPECT_NO_THROW(writer << ConstData());
    EXPECT_THROW(writer << ConstData("x"), FileNotOpenError);
}

} // namespace
