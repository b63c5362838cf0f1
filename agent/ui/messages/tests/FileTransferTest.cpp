// Files carried in messages: the line form of a file's content at its edges (empty, 48 and 49
// bytes), the one-line form of a text, writing over a longer file, byte-exact round trips, the
// file errors, and a reader that never sees a half-written file. Run under "C" and "C.UTF-8".
#include "agent/ui/messages/FileTransfer.h"

#include "agent/ui/messages/tests/MessagesTestSupport.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using namespace uimessagestests;

namespace {

std::string Bytes(std::size_t length, unsigned seed = 5) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(seed >> 16));
    }
    return bytes;
}

std::string ReadBack(const std::string& path) {
    std::string bytes;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return "(missing)";
    char buffer[65536];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(file);
    return bytes;
}

class FileTransferTest : public UnderLocale {
protected:
    FileLocation Location(const std::string& name) const {
        return FileLocation(View(folder.Child(name)));
    }
    // The content that a file of `bytes` gives.
    std::string ContentOf(const std::string& bytes) {
        folder.WriteFile("in", bytes);
        FileTransfer file(Location("in"), FileName(U8("in")), FileName());
        return Str(file.content.Ref());
    }

    Testing::TemporaryFolder folder;
};

INSTANTIATE_TEST_SUITE_P(Locales, FileTransferTest, ::testing::Values("C", "C.UTF-8"));

} // namespace

TEST_P(FileTransferTest, FileContentIsCutIntoLines) {
    EXPECT_EQ(ContentOf(""), "\n");
    const std::string of48 = ContentOf(Bytes(48));
    EXPECT_EQ(of48.size(), 66u);
    EXPECT_EQ(of48.find('\n'), 64u);
    EXPECT_EQ(of48.substr(64), "\n\n");
    const std::string of49 = ContentOf(Bytes(49));
    ASSERT_EQ(of49.size(), 70u);
    EXPECT_EQ(of49[64], '\n');
    EXPECT_EQ(of49.substr(67), "==\n");
    EXPECT_EQ(ContentOf("abc"), "YWJj\n");
}

TEST_P(FileTransferTest, TextContentIsOneLine) {
    const FileTransfer page(U8("<p>\xC3\xA9</p>"), FileName(U8("p.html")), FileName(U8("pages")));
    EXPECT_EQ(Str(page.content.Ref()), "PHA+w6k8L3A+");
    EXPECT_EQ(Str(page.name.NameURef()), "p.html");
    EXPECT_EQ(Str(page.subfolder.NameURef()), "pages");
    page.WriteToFile(Location("out"));
    EXPECT_EQ(ReadBack(folder.Child("out")), "<p>\xC3\xA9</p>");
    const FileTransfer long_(View(std::string(200, 'x')), FileName(U8("x")), FileName());
    EXPECT_EQ(Str(long_.content.Ref()).find('\n'), std::string::npos);
}

TEST_P(FileTransferTest, FilesRoundTripByteForByte) {
    for (std::size_t length : {0u, 1u, 2u, 3u, 47u, 48u, 49u, 1000u, 100000u}) {
        const std::string bytes = Bytes(length, static_cast<unsigned>(length));
        folder.WriteFile("in", bytes);
        const FileTransfer file(Location("in"), FileName(U8("in")), FileName());
        file.WriteToFile(Location("out"));
        EXPECT_EQ(ReadBack(folder.Child("out")), bytes) << length;
    }
}

TEST_P(FileTransferTest, WritingOverALongerFileLeavesOnlyTheNewBytes) {
    folder.WriteFile("out", std::string(5000, 'z'));
    const FileTransfer file(U8("short"), FileName(U8("out")), FileName());
    file.WriteToFile(Location("out"));
    EXPECT_EQ(ReadBack(folder.Child("out")), "short");
    const FileTransfer empty(U8(""), FileName(U8("out")), FileName());
    empty.WriteToFile(Location("out"));
    EXPECT_EQ(ReadBack(folder.Child("out")), "");
    // The content of an empty file writes an empty file.
    folder.WriteFile("in", "");
    FileTransfer(Location("in"), FileName(U8("in")), FileName()).WriteToFile(Location("out"));
    EXPECT_EQ(ReadBack(folder.Child("out")), "");
}

TEST_P(FileTransferTest, FileErrorsPassOn) {
    EXPECT_THROW(FileTransfer(Location("missing"), FileName(U8("missing")), FileName()),
                 FileNotFoundError);
    const FileTransfer file(U8("x"), FileName(U8("x")), FileName());
    EXPECT_ANY_THROW(file.WriteToFile(Location("no-folder/x")));
}

// A second process reads the file while it is written again and again: it finds the old
// content or the new one, never a part of either.
TEST_P(FileTransferTest, AReaderSeesOneWholeFileOrTheOther) {
    const std::string first(20000, 'a');
    const std::string second(30000, 'b');
    const FileTransfer one(View(first), FileName(U8("f")), FileName());
    const FileTransfer two(View(second), FileName(U8("f")), FileName());
    one.WriteToFile(Location("f"));
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        for (int i = 0; i < 1000; ++i) {
            const std::string seen = ReadBack(folder.Child("f"));
            if (seen != first && seen != second) ::_exit(1);
        }
        ::_exit(0);
    }
    for (int i = 0; i < 60; ++i)
        (i % 2 ? one : two).WriteToFile(Location("f"));
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
