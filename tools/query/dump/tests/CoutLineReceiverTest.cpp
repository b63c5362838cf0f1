// CoutLineReceiver: writing to a file, zero bytes inside a piece, the prompt prefix only at the
// start of a line, and the fall-back to standard output.
#include "tools/query/dump/CoutLineReceiver.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One Receive per piece; "\n" in the list stands for a line break.
void Feed(CoutLineReceiver& out, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
        if (piece == "\n")
            out.ReceiveLineBreak(Range<std::uint64_t>());
        else
            out.Receive(ConstData(piece.data(), piece.size()));
    }
}

class CoutLineReceiverTest : public testing::Test {
protected:
    std::string Written(const std::string& prefix, const std::vector<std::string>& pieces) {
        {
            CoutLineReceiver out(Ref(path));
            out.SetPromptPrefix(prefix);
            EXPECT_FALSE(out.WritesToStandardOutput());
            Feed(out, pieces);
        }
        return ReadFile(path);
    }

    Testing::TemporaryFolder folder;
    std::string path = folder.Child("out.txt");
};

struct PieceCase {
    const char* name;
    std::string prefix;
    std::vector<std::string> pieces;
    std::string expected;
};

TEST_F(CoutLineReceiverTest, WritesPiecesAsTheyCome) {
    const std::vector<PieceCase> cases = {
        {"plain", "", {"A: ", "2", "\n", "\n"}, "A: 2\n\n"},
        {"zero byte ends the piece", "", {std::string("ab\0cd", 5), "ef", "\n"}, "abef\n"},
        {"leading zero byte writes nothing", "", {std::string("\0x", 2), "\n"}, "\n"},
        {"prefix dropped at line start", "Q: ", {"Q: 1+1", "\n", "Q: x", "\n"}, "1+1\nx\n"},
        {"prefix kept later in a line", "Q: ", {"a Q: b", "\n"}, "a Q: b\n"},
        {"prefix kept in a later piece", "Q: ", {"A", "Q: b", "\n"}, "AQ: b\n"},
        {"empty piece ends the line start", "Q: ", {"", "Q: b", "\n"}, "Q: b\n"},
        {"piece shorter than the prefix", "Q: ", {"Q:", "\n"}, "Q:\n"},
        {"whole piece is the prefix", "Q: ", {"Q: ", "x", "\n"}, "x\n"},
    };
    for (const PieceCase& c : cases)
        EXPECT_EQ(Written(c.prefix, c.pieces), c.expected) << c.name;
}

// Pieces that fit what is left of the stream's buffer are copied into it, the others are handed
// to the stream: over many buffers' worth of pieces of every size, pieces that straddle the
// buffer's end and pieces larger than a whole buffer, the bytes still arrive in order.
TEST_F(CoutLineReceiverTest, PiecesOfEverySizeArriveInOrderAcrossTheStreamBuffer) {
    std::vector<std::string> pieces;
    std::string expected;
    for (std::size_t size = 1; size <= 400; ++size) {
        pieces.push_back(std::string(size, static_cast<char>('a' + size % 26)));
        expected += pieces.back();
        if (size % 97 == 0) {
            pieces.push_back(std::string(3 * BUFSIZ + size, static_cast<char>('0' + size % 10)));
            expected += pieces.back();
        }
        if (size % 150 == 0) {
            pieces.push_back("\n");
            expected += "\n";
        }
    }
    pieces.push_back(std::string("cut\0here", 8));
    pieces.push_back("\n");
    expected += "cut\n";
    EXPECT_EQ(Written("", pieces), expected);
}

TEST_F(CoutLineReceiverTest, TruncatesAnExistingFileAndFlushesAtLineBreaks) {
    folder.WriteFile("out.txt", "old contents that are longer\n");
    CoutLineReceiver out(Ref(path));
    Feed(out, {"new", "\n", "unflushed"});
    // A line break flushes, so the finished line is in the file while the receiver lives.
    EXPECT_EQ(ReadFile(path), "new\n");
}

TEST_F(CoutLineReceiverTest, FallsBackToStandardOutput) {
    for (const std::string& target : {std::string(), folder.Child("no/such/folder/out.txt")}) {
        testing::internal::CaptureStdout();
        {
            CoutLineReceiver out(Ref(target));
            EXPECT_TRUE(out.WritesToStandardOutput()) << target;
            Feed(out, {"to stdout", "\n"});
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n") << target;
    }
}

// A receiver of a new file only (the catalogue's) never writes through what is already at the
// name, so that a link planted there after the old file went is not followed.
TEST_F(CoutLineReceiverTest, ANewFileOnlyReceiverNeverWritesThroughWhatIsThere) {
    const std::string target = folder.WriteFile("target.txt", "the link's target");
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    const std::string existing = folder.WriteFile("existing.txt", "kept");
    for (const std::string& taken : {path, existing}) {
        testing::internal::CaptureStdout();
        {
            CoutLineReceiver out(FileLocation(Ref(taken)), CoutLineReceiver::Creation::NewOnly);
            EXPECT_TRUE(out.WritesToStandardOutput()) << taken;
            Feed(out, {"catalogue", "\n"});
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "catalogue\n") << taken;
    }
    EXPECT_EQ(ReadFile(target), "the link's target");
    EXPECT_EQ(ReadFile(existing), "kept");

    const std::string fresh = folder.Child("fresh.txt");
    {
        CoutLineReceiver out(FileLocation(Ref(fresh)), CoutLineReceiver::Creation::NewOnly);
        EXPECT_FALSE(out.WritesToStandardOutput());
        Feed(out, {"catalogue", "\n"});
    }
    EXPECT_EQ(ReadFile(fresh), "catalogue\n");
}

TEST_F(CoutLineReceiverTest, AFailedWriteIsReportedOnceAndLaterWritesAreSkipped) {
    testing::internal::CaptureStderr();
    CoutLineReceiver out(Ref("/dev/full"));
    EXPECT_FALSE(out.WritesToStandardOutput());
    Feed(out, {"A: 1", "\n"});
    EXPECT_TRUE(out.Failed());
    Feed(out, {"A: 2", "\n", "A: 3"});
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/dev/full: No space left on device\n");
}

TEST_F(CoutLineReceiverTest, CloseTellsWhetherEverythingWasWritten) {
    CoutLineReceiver out(Ref(path));
    Feed(out, {"last line without a break"});
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(out.Failed());
    EXPECT_EQ(ReadFile(path), "last line without a break");
}

} // namespace
