// Memory files: text stays in memory until it outgrows the buffer or is kept, and leaves no file
// behind unless kept; the closer ends every line with its own line break.
#include "files/analysis/MemoryFile.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileRetry.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

std::string ReadBack(const MemoryFile& file) {
    std::string text;
    std::uint8_t room[3];
    while (file.Unfinished()) {
        Buffer window(Data(room, room + sizeof room));
        file >> window;
        text.append(reinterpret_cast<const char*>(room), window.Cursor() - room);
    }
    return text;
}

struct MemoryFileTest : ::testing::Test {
    Testing::TemporaryFolder folder;
    FileLocation location{StdToUTF8Ref(folder.Child("__12.qtp"))};
    bool Exists() const { return std::filesystem::exists(folder.Child("__12.qtp")); }
};

TEST_F(MemoryFileTest, SmallTextStaysInMemoryAndLeavesNoFile) {
    {
        MemoryFile file(location, 8);
        file << ConstData("1234567");
        EXPECT_FALSE(Exists());
        MemoryFile full(location, 8);
        full << ConstData("12345678");
        EXPECT_TRUE(Exists()) << "bytes that fill the buffer exactly spill";
        file.Start();
        EXPECT_EQ(ReadBack(file), "1234567");
        Buffer none;
        EXPECT_THROW(file >> none, EndOfFileError);
    }
    EXPECT_FALSE(Exists());
}

TEST_F(MemoryFileTest, TextFillingTheBufferSpillsIntoTheFileAndReadsBack) {
    {
        MemoryFile file(location, 8);
        file << ConstData("1234") << ConstData("5678") << ConstData("9");
        EXPECT_TRUE(Exists());
        EXPECT_EQ(file.Length(), 9u);
        file.Start();
        EXPECT_EQ(ReadBack(file), "123456789");
    }
    EXPECT_FALSE(Exists()) << "a spilled text that is not kept is removed";
}

TEST_F(MemoryFileTest, KeptTextIsWrittenWhetherInMemoryOrSpilled) {
    for (const std::string& text : {std::string(), std::string("ab\r\n"), std::string(20, 'x')}) {
        {
            MemoryFile file(location, 8);
            file << ConstData(text);
            file.WriteToFile();
        }
        ASSERT_TRUE(Exists()) << text;
        EXPECT_EQ(Testing::ReadWholeFile(folder.Child("__12.qtp")), text);
    }
}

TEST_F(MemoryFileTest, KeptTextReadsBackWholeAfterItWasWrittenOut) {
    for (const std::string& text : {std::string("abc"), std::string(20, 'x') + "end"}) {
        MemoryFile file(location, 8);
        file << ConstData(text);
        file.WriteToFile();
        file.Start();
        EXPECT_EQ(ReadBack(file), text);
    }
}

TEST_F(MemoryFileTest, AFileLeftAtTheLocationIsRemovedUnlessKept) {
    folder.WriteFile("__12.qtp", "stale");
    { MemoryFile file(location, 8192); }
    EXPECT_FALSE(Exists());
}

TEST_F(MemoryFileTest, ZeroCapacityIsTakenAsOne) {
    MemoryFile file(location, 0);
    file << ConstData("");
    EXPECT_FALSE(Exists());
    file << ConstData("a");
    EXPECT_TRUE(Exists());
}

TEST_F(MemoryFileTest, AFailedSpillPassesTheErrorOnAndLeavesNothing) {
    FileLocation inMissingFolder(StdToUTF8Ref(folder.Child("missing/__1.qtp")));
    MemoryFile file(inMissingFolder, 4);
    EXPECT_ANY_THROW(file << ConstData("12345"));
    EXPECT_FALSE(std::filesystem::exists(folder.Child("missing")));
}

// Limits the size of files the process writes, for the life of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

TEST_F(MemoryFileTest, AFailedWriteIntoTheFileLeavesAnEmptyTextThatTakesNewBytes) {
    MemoryFile file(location, 8);
    {
        FileSizeLimit limit(16);
        file << ConstData("0123456789");
        ASSERT_TRUE(Exists());
        EXPECT_ANY_THROW(file << ConstData("abcdefghij"));
    }
    EXPECT_FALSE(Exists()) << "the half-written file is removed";
    EXPECT_EQ(file.Length(), 0u);
    file << ConstData("xy");
    file.Start();
    EXPECT_EQ(ReadBack(file), "xy");
}

TEST_F(MemoryFileTest, CloserEndsEveryLineWithItsLineBreak) {
    struct Case {
        ConstData lineBreak;
        const char* expected;
    };
    for (const Case& c :
         {Case{MemoryFileCloser::crlf, "a\r\nb\r\n"}, Case{MemoryFileCloser::lf, "a\nb\n"},
          Case{MemoryFileCloser::cr, "a\rb\r"}, Case{MemoryFileCloser::space, "a b "},
          Case{MemoryFileCloser::nothing, "ab"}}) {
        MemoryFile file(location, 8192);
        MemoryFileCloser closer(file, c.lineBreak);
        closer.Start(0);
        closer.Receive(ConstData("a"));
        closer.ReceiveLineBreak({5, 6});
        closer.Receive(ConstData("b"));
        closer.ReceiveLineBreak({7, 9});
        closer.ReceiveEnd(9);
        file.Start();
        EXPECT_EQ(ReadBack(file), c.expected);
    }
}

} // namespace
