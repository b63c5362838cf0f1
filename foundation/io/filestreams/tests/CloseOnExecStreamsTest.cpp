// The close-on-exec file streams: their descriptors carry the flag while they are open, they read
// and write what the standard streams would, and a file that does not open fails the stream with
// the open's error in errno.
#include "foundation/io/filestreams/CloseOnExecStreams.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The close-on-exec flags of this process's descriptors open on `path`.
std::vector<bool> FlagsOfDescriptorsOn(const std::string& path) {
    std::vector<bool> flags;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) != path) continue;
        const int descriptor = std::stoi(entry.path().filename().string());
        flags.push_back((::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) != 0);
    }
    return flags;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CloseOnExecStreamsTest, AnInputFileReadsItsBytesThroughACloseOnExecDescriptor) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("in.txt", std::string("one\ntwo\0\xFF\n", 10));
    CloseOnExecInputFile in(path);
    ASSERT_TRUE(in);
    EXPECT_EQ(FlagsOfDescriptorsOn(path), std::vector<bool>{true});
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "one");
    in.seekg(4);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              std::string("two\0\xFF\n", 6));
}

TEST(CloseOnExecStreamsTest, AnOutputFileIsCreatedOrTruncatedThroughACloseOnExecDescriptor) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("out.txt", "an earlier, longer content");
    const mode_t mask = ::umask(022);
    {
        CloseOnExecOutputFile out(path);
        ASSERT_TRUE(out);
        EXPECT_EQ(FlagsOfDescriptorsOn(path), std::vector<bool>{true});
        out << "new";
        out.close();
        EXPECT_TRUE(out);
        EXPECT_TRUE(FlagsOfDescriptorsOn(path).empty());
    }
    EXPECT_EQ(ReadAll(path), "new");
    const std::string fresh = folder.Child("fresh.txt");
    CloseOnExecOutputFile(fresh) << "made";
    ::umask(mask);
    EXPECT_EQ(ReadAll(fresh), "made");
    struct stat status {};
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(CloseOnExecStreamsTest, AFileThatDoesNotOpenFailsTheStreamWithItsError) {
    Testing::TemporaryFolder folder;
    const std::string missing = folder.Child("no/such/file");
    errno = 0;
    CloseOnExecInputFile in(missing);
    EXPECT_FALSE(in);
    EXPECT_EQ(errno, ENOENT);
    std::string line;
    EXPECT_FALSE(std::getline(in, line));
    errno = 0;
    CloseOnExecOutputFile out(missing);
    EXPECT_FALSE(out);
    EXPECT_EQ(errno, ENOENT);
    out << "lost";
    EXPECT_FALSE(out);
}

// What someone else put at the name: a FIFO is refused for reading and replaced for writing, never
// waited on; a file that shares its content with another name is replaced, the other name keeping
// its content.
TEST(CloseOnExecStreamsTest, AFifoOrAFileWithAnotherNameIsNeverWaitedOnOrWrittenThrough) {
    Testing::TemporaryFolder folder;
    const std::string fifo = folder.Child("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    errno = 0;
    CloseOnExecInputFile in(fifo);
    EXPECT_FALSE(in);
    EXPECT_EQ(errno, EINVAL);
    CloseOnExecOutputFile(fifo) << std::string(200000, 'x');
    EXPECT_EQ(ReadAll(fifo).size(), 200000u);

    const std::string other = folder.WriteFile("other", "somebody else's");
    const std::string linked = folder.Child("linked");
    ASSERT_EQ(::link(other.c_str(), linked.c_str()), 0);
    CloseOnExecOutputFile(linked) << "ours";
    EXPECT_EQ(ReadAll(other), "somebody else's");
    EXPECT_EQ(ReadAll(linked), "ours");
}

} // namespace
