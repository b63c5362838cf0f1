// Reading loops: chunking, ranges, empty ranges, ranges past the end of the file, files that
// shrink while they are read, and files of unknown length.
#include "foundation/io/fileio/FileReadingLoop.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

// Checks the loop that walks a file, or a range of it, chunk by chunk through a block supplied by
// the caller. Starting a loop already loads the first chunk, dereferencing gives the current one
// and incrementing fetches the next. A loop whose end is known stops quietly there, while bytes
// that turn out to be missing raise FileReadingLoopEndOfFileError. The tests cover both endings,
// along with files that shrink, files of unknown length and restarting.
class FileReadingLoopTest : public ::testing::Test {
protected:
    Data Block() { return Data(block.data(), block.size()); }

    Testing::TemporaryFolder folder;
    // Every loop made with Block() reads into this one array, and its size sets the chunk sizes
    // the tests expect.
    std::array<std::uint8_t, 2048> block{};
};

struct Walk {
    std::vector<std::uint32_t> chunks;
    std::string bytes;
};

// Consumes the loop, recording each chunk.
Walk Consume(FileReadingLoop& loop) {
    Walk walk;
    // The current chunk has to be copied before the increment, which loads the next one. An error
    // thrown by the increment passes straight through to the test.
    for (; loop.Unfinished(); ++loop) {
        walk.chunks.push_back((*loop).Size());
        walk.bytes += MakeString(*loop);
    }
    return walk;
}

TEST_F(FileReadingLoopTest, AWholeFileComesInChunksAsLargeAsTheBlock) {
    const std::string content = Pattern(5000);
    FileReadingPath path(At(folder.WriteFile("f", content)), false);
    FileReadingLoop loop(Block(), path, 0);
    // The count includes the chunk already loaded, so it is still the full 5000 before the first
    // increment.
    EXPECT_EQ(loop.Remaining(), 5000u);
    const Walk walk = Consume(loop);
    EXPECT_EQ(walk.chunks, (std::vector<std::uint32_t>{2048, 2048, 904}));
    EXPECT_EQ(walk.bytes, content);
    EXPECT_FALSE(loop.Unfinished());
}

TEST_F(FileReadingLoopTest, ARangeDeliversExactlyItsBytes) {
    const std::string content = Pattern(10000);
    FileReadingPath path(At(folder.WriteFile("f", content)), false);
    FileReadingLoop loop(Block(), path, Range<std::uint64_t>{100, 5000});
    const Walk walk = Consume(loop);
    EXPECT_EQ(walk.chunks, (std::vector<std::uint32_t>{2048, 2048, 804}));
    EXPECT_EQ(walk.bytes, content.substr(100, 4900));
}

TEST_F(FileReadingLoopTest, AnEmptyRangeReadsNothing) {
    FileReadingPath path(At(folder.WriteFile("f", Pattern(300))), false);
    for (const std::uint64_t at : {0u, 100u, 300u}) {
        FileReadingLoop loop(Block(), path, at, at);
        EXPECT_FALSE(loop.Unfinished()) << at;
        // A finished loop may still be dereferenced and gives an empty chunk.
        EXPECT_TRUE((*loop).IsEmpty()) << at;
    }
    FileReadingPath empty(At(folder.WriteFile("empty", "")), false);
    FileReadingLoop loop(Block(), empty, 0);
    EXPECT_FALSE(loop.Unfinished());
}

TEST_F(FileReadingLoopTest, ARangePastTheEndFailsWhenTheMissingBytesAreNeeded) {
    const std::string content = Pattern(5000);
    FileReadingPath path(At(folder.WriteFile("f", content)), false);
    // The start lies inside the file, so construction succeeds even though bytes 5000 to 5999 do
    // not exist.
    FileReadingLoop loop(Block(), path, 0, 6000);
    std::string bytes;
    for (int i = 0; i < 2; ++i, ++loop)
        bytes += MakeString(*loop);
    EXPECT_EQ((*loop).Size(), 904u);
    bytes += MakeString(*loop);
    // The first three chunks cover 2048 + 2048 + 904 = 5000 bytes, all there are. Only this step
    // needs a missing byte, so everything present has been delivered before the error.
    EXPECT_THROW(++loop, FileReadingLoopEndOfFileError);
    EXPECT_EQ(bytes, content);
}

TEST_F(FileReadingLoopTest, AStartAtOrBeyondTheEndOfTheFile) {
    FileReadingPath path(At(folder.WriteFile("f", Pattern(100))), false);
    FileReadingLoop atEnd(Block(), path, 100);
    EXPECT_FALSE(atEnd.Unfinished());
    // Starting exactly at the length, as above, is an empty range, but one byte further already
    // fails in the constructor.
    EXPECT_THROW(FileReadingLoop(Block(), path, 101), FileReadingLoopEndOfFileError);
    EXPECT_THROW(FileReadingLoop(Block(), path, 150, 160), FileReadingLoopEndOfFileError);
}

TEST_F(FileReadingLoopTest, AnInvertedRangeFailsWithoutDeliveringAnything) {
    FileReadingPath path(At(folder.WriteFile("f", Pattern(100))), false);
    // An end before the start is an error, not an empty range. Taken as an unsigned length, 10 -
    // 50 would wrap to a huge count.
    EXPECT_THROW(FileReadingLoop(Block(), path, 50, 10), FileReadingLoopEndOfFileError);
}

TEST_F(FileReadingLoopTest, AFileThatShrinksWhileReadEndsWithTheEndOfFileError) {
    const std::string file = folder.WriteFile("f", Pattern(5000));
    FileReadingPath path(At(file), false);
    FileReadingLoop loop(Block(), path, 0);
    EXPECT_EQ((*loop).Size(), 2048u);
    // The first chunk was loaded before the cut, so 2100 - 2048 = 52 bytes are left for the next
    // one. The loop still expects 5000 in all, which makes the following step an error instead of
    // a quiet end.
    ASSERT_EQ(::truncate(file.c_str(), 2100), 0);
    ++loop;
    EXPECT_EQ((*loop).Size(), 52u);
    EXPECT_THROW(++loop, FileReadingLoopEndOfFileError);
}

TEST_F(FileReadingLoopTest, AFileOfUnknownLengthIsReadToItsEndThenEndsWithTheError) {
    FileReadingPath path(At("/proc/self/status"), false);
    std::array<std::uint8_t, 16> small{};
    // Given only a block, the loop stays idle until Start names a path and an offset.
    FileReadingLoop loop(Data(small.data(), small.size()));
    loop.Start(path, 0);
    std::string content;
    try {
        for (; loop.Unfinished(); ++loop)
            content += MakeString(*loop);
        // Reached only if the condition turns false, which would mean the loop took some length
        // for the end of the file.
        FAIL() << "the loop ended without an error";
    } catch (const FileReadingLoopEndOfFileError&) {
    }
    EXPECT_EQ(content.rfind("Name:", 0), 0u);
    // The final newline shows that the last chunk was delivered before the error was thrown.
    EXPECT_EQ(content.back(), '\n');
}

TEST_F(FileReadingLoopTest, AnIdleLoopHasNothingAndAnEmptyBlockIsRefused) {
    FileReadingLoop idle(Block());
    EXPECT_FALSE(idle.Unfinished());
    FileReadingPath path(At(folder.WriteFile("f", "abc")), false);
    // A block without room could never take a byte, so the loop would make no progress through the
    // three bytes of the file.
    EXPECT_THROW(FileReadingLoop(Data(), path, 0), DataOverflow);
}

TEST_F(FileReadingLoopTest, ALoopCanBeRestartedOnAnotherRange) {
    FileReadingPath path(At(folder.WriteFile("f", "abcdefgh")), false);
    FileReadingLoop loop(Block(), path, 0, 3);
    EXPECT_EQ(MakeString(*loop), "abc");
    // Restarting drops the old range, finished or not. Without an end the new one runs to the end
    // of the file, 8 - 5 = 3 bytes.
    loop.Start(path, 5);
    EXPECT_EQ(MakeString(*loop), "fgh");
    EXPECT_EQ(loop.Remaining(), 3u);
}

} // namespace
