// File readers: reading at the end, exact ranges that the file cannot fill, rewinding, and files
// of unknown length read to the first read that finds nothing, each byte once.
#include "foundation/io/fileio/FileReader.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/ReadWholeFile.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/streams/ReadReader.h"
#include "testing/KernelFiles.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

// Checks how a reader moves through a file and how it learns that the file has ended, using small
// files in a temporary folder and files generated by the kernel. Each test opens a path, starts a
// reader on it at an offset and compares the bytes, the position and the finished state. Reading
// into a Buffer accepts a short result and leaves the cursor after the last byte stored, while
// reading into a Data demands that it be filled. The later tests drive the same reader through
// ReadFileRange, which hands the bytes to a receiver framed by a start and an end.
class FileReaderTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
};

TEST_F(FileReaderTest, AReaderAtTheEndIsFinishedAndReadsNothing) {
    FileReadingPath path(At(folder.WriteFile("f", "0123456789")), false);
    FileReader reader(path, 10);
    EXPECT_TRUE(reader.Finished());
    std::array<std::uint8_t, 8> room{};
    Buffer window(Data(room.data(), room.size()));
    EXPECT_NO_THROW(reader >> window);
    EXPECT_EQ(window.Cursor(), room.data());
}

TEST_F(FileReaderTest, ReadsWhatIsAvailableAndAdvances) {
    FileReadingPath path(At(folder.WriteFile("f", "0123456789")), false);
    FileReader reader(path, 4);
    std::array<std::uint8_t, 16> room{};
    Buffer window(Data(room.data(), room.size()));
    reader >> window;
    // Six bytes remain from offset 4, so the 16-byte room is only partly filled and the cursor,
    // not the size of the room, bounds the valid bytes.
    EXPECT_EQ(MakeString(ConstData(room.data(), window.Cursor())), "456789");
    EXPECT_EQ(reader.Position(), 10u);
    EXPECT_TRUE(reader.Finished());
}

TEST_F(FileReaderTest, AnExactRangeBeyondTheEndReadsWhatThereIsThenThrows) {
    FileReadingPath path(At(folder.WriteFile("f", "0123456789")), false);
    FileReader reader(path, 8);
    std::array<std::uint8_t, 4> range{};
    try {
        // Only two of the four bytes exist from offset 8. They are stored and the position moves
        // to 10 before the error is thrown, so a caller that catches it finds the range partly
        // overwritten.
        reader >> Data(range.data(), range.size());
        FAIL() << "no error for a short file";
    } catch (const EndOfFileError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), folder.Child("f"));
    }
    EXPECT_EQ(MakeString(ConstData(range.data(), 2)), "89");
    EXPECT_EQ(reader.Position(), 10u);
}

TEST_F(FileReaderTest, AnEmptyRangeReadsNothingEvenAtTheEnd) {
    FileReadingPath path(At(folder.WriteFile("f", "01")), false);
    FileReader reader(path, 2);
    // Zero bytes are always available, so the end of the file is no error here, unlike for a range
    // that needs at least one byte.
    EXPECT_NO_THROW(reader >> Data());
    EXPECT_EQ(reader.Position(), 2u);
}

TEST_F(FileReaderTest, ResetRewindsToTheStartOfTheFileNotTheStartOffset) {
    FileReadingPath path(At(folder.WriteFile("f", "abcdef")), false);
    FileReader reader(path, 3);
    std::array<std::uint8_t, 3> range{};
    reader >> Data(range.data(), range.size());
    EXPECT_EQ(MakeString(ConstData(range.data(), range.size())), "def");
    // The first read ends at 6. Going back to the start offset 3 would give "def" again, so "abc"
    // proves the rewind goes to 0.
    reader.Reset();
    reader >> Data(range.data(), range.size());
    EXPECT_EQ(MakeString(ConstData(range.data(), range.size())), "abc");
}

TEST_F(FileReaderTest, AReaderWithoutAPathIsFinishedAndCannotRead) {
    FileReader reader;
    EXPECT_TRUE(reader.Finished());
    std::array<std::uint8_t, 1> byte{};
    EXPECT_THROW(reader >> Data(byte.data(), byte.size()), FileNotOpenError);
}

TEST_F(FileReaderTest, StartingOnAClosedPathFails) {
    FileReadingPath path;
    // The constructor itself throws, so no reader ever exists on a closed path.
    EXPECT_THROW(FileReader(path, 0), FileNotOpenError);
}

TEST_F(FileReaderTest, AFileOfUnknownLengthIsReadToTheFirstReadThatFindsNothing) {
    // The kernel reports a length of zero for this file although it has content, so only a read
    // that finds nothing can reveal its end.
    FileReadingPath path(At("/proc/self/status"), false);
    FileReader reader(path, 0);
    std::string content;
    std::array<std::uint8_t, 64> room{};
    while (reader.Unfinished()) {
        const std::uint64_t before = reader.Position();
        Buffer window(Data(room.data(), room.size()));
        reader >> window;
        // This also holds in the last round, where the cursor stays at the start of the room, the
        // position stands still and the reader then becomes finished.
        ASSERT_EQ(reader.Position(), before + (window.Cursor() - room.data()));
        content += MakeString(ConstData(room.data(), window.Cursor()));
    }
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(content.rfind("Name:", 0), 0u) << content;
    EXPECT_NE(content.find("\nPid:"), std::string::npos);
    EXPECT_TRUE(reader.Finished());
}

TEST_F(FileReaderTest, AFileThatShrankAfterTheStartEndsAtTheFirstEmptyRead) {
    const std::string file = folder.WriteFile("f", std::string(100, 'x'));
    FileReadingPath path(At(file), false);
    FileReader reader(path, 0);
    // The reader has already started on a file of 100 bytes, so its idea of the length is now out
    // of date.
    ASSERT_EQ(::truncate(file.c_str(), 10), 0);
    std::array<std::uint8_t, 64> room{};
    Buffer first(Data(room.data(), room.size()));
    reader >> first;
    EXPECT_EQ(first.Cursor() - room.data(), 10);
    EXPECT_TRUE(reader.Unfinished()); // nothing told it yet that the length changed
    Buffer second(Data(room.data(), room.size()));
    reader >> second;
    // The empty read ends the reader at position 10, well short of the 100 bytes the file had at
    // the start.
    EXPECT_EQ(second.Cursor(), room.data());
    EXPECT_TRUE(reader.Finished());

    // Going back reads the file again as it now is.
    reader.Reset();
    EXPECT_TRUE(reader.Unfinished());
    Buffer again(Data(room.data(), room.size()));
    reader >> again;
    EXPECT_EQ(again.Cursor() - room.data(), 10);
}

// The kernel walks a generated file from its start for a read at a position behind the one it
// last read to, so a reader that reads a byte twice (a probe ahead of each read) takes time that
// grows with the square of the file's length. Each reader here reads every byte of a large
// kernel file once, in order: one read per chunk it delivers and one that finds the end.
TEST_F(FileReaderTest, AFileOfUnknownLengthIsReadOnceInOrderByEveryReader) {
    const std::string file = "/proc/kallsyms";
    const std::string expected = Slurp(file);
    // With at least 262144 bytes, the 2048-byte readers need 128 reads or more, enough for a
    // repeated read to show up in the counts.
    if (expected.size() < 256 * 1024) GTEST_SKIP() << file << " is missing or small here";
    using Deliver = std::function<void(ConstData)>;
    // One way to read a whole file. The function must pass on the chunks in file order and may
    // pass empty ones, which the counting callback ignores.
    struct Case {
        const char* name;
        std::function<void(const FileReadingPath&, const Deliver&)> read;
    };
    const Case cases[] = {
        {"whole file, 64 KiB blocks",
         [](const FileReadingPath& path, const Deliver& deliver) {
             std::vector<std::uint8_t> block(65536);
             ReadWholeFile(Data(block.data(), block.size()), path, deliver);
         }},
        {"reading loop, 2048-byte blocks",
         [](const FileReadingPath& path, const Deliver& deliver) {
             std::array<std::uint8_t, 2048> block{};
             // With no known length the loop can end only by throwing, so the exception is the
             // normal end here and must not escape to the test.
             try {
                 for (FileReadingLoop loop(Data(block.data(), block.size()), path, 0);
                      loop.Unfinished(); ++loop)
                     deliver(*loop);
             } catch (const FileReadingLoopEndOfFileError&) {
             }
         }},
        {"data reader",
         [](const FileReadingPath& path, const Deliver& deliver) {
             FileReader reader(path, 0);
             std::array<std::uint8_t, 2048> room{};
             while (reader.Unfinished()) {
                 Buffer window(Data(room.data(), room.size()));
                 reader >> window;
                 deliver(ConstData(room.data(), window.Cursor()));
             }
         }},
        {"range",
         [](const FileReadingPath& path, const Deliver& deliver) {
             // Turns the receiver calls into calls of the callback. It keeps only a reference,
             // which is enough because the callback outlives the read below.
             struct Forward : DataReceiver {
                 explicit Forward(const Deliver& deliver) : deliver(deliver) {}
                 void Start() override {}
                 void Receive(ConstData bytes) override { deliver(bytes); }
                 void ReceiveEnd() override {}
                 using DataReceiver::Receive;
                 const Deliver& deliver;
             } forward(deliver);
             FileReader reader(path, 0);
             // The largest possible upper bound stands for "to the end", since ReadFileRange stops
             // quietly where the file does.
             ReadFileRange(reader, {0, std::numeric_limits<std::uint64_t>::max()}, forward);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the file afresh, so nothing read by an earlier case can affect its
        // counts.
        const FileReadingPath path(At(file), false);
        std::string content;
        std::uint64_t deliveries = 0;
        const auto reads = Testing::ReadsOf([&] {
            c.read(path, [&](ConstData chunk) {
                // The data reader passes on its final empty read as a chunk. Counting it would
                // raise the deliveries by one and break the comparison of calls below.
                if (chunk.IsEmpty()) return;
                ++deliveries;
                content.append(reinterpret_cast<const char*>(chunk.begin()), chunk.Size());
            });
        });
        if (!reads) GTEST_SKIP() << "the kernel keeps no account of a thread's reads here";
        EXPECT_EQ(content, expected);
        // The content is already known to match, so a larger byte count can only come from bytes
        // fetched twice.
        EXPECT_EQ(reads->bytes, content.size()) << "some bytes were read more than once";
        // A file that arrives in 130 chunks must take 131 reads, the last one finding the end. A
        // probe before each read would roughly double that.
        EXPECT_EQ(reads->calls, deliveries + 1);
    }
}

// Records the frame and the chunks of a stream.
class RecordingReceiver : public DataReceiver {
public:
    // Frame events and chunk sizes go into separate lists, so a test can check that the frame
    // appears once but not where the chunks fell within it.
    void Start() override { events.push_back("start"); }
    void Receive(ConstData bytes) override {
        chunks.push_back(bytes.Size());
        content += MakeString(bytes);
    }
    void ReceiveEnd() override { events.push_back("end"); }
    using DataReceiver::Receive;

    std::vector<std::string> events;
    std::vector<std::size_t> chunks;
    std::string content;
};

TEST_F(FileReaderTest, ReadFileRangeDeliversExactlyTheRangeInTrimmedChunks) {
    const std::string content = Pattern(10000);
    FileReadingPath path(At(folder.WriteFile("f", content)), false);
    struct Case {
        std::uint64_t first, second;
        std::vector<std::size_t> chunks;
    };
    // The upper bound is exclusive: 100 to 5000 is 4900 bytes, or 2048 + 2048 + 804. A bound past
    // the 10000 bytes of the file is cut, so 9000 to 20000 gives 1000, and a range that starts at
    // or past the end gives nothing instead of an error.
    const Case cases[] = {
        {100, 5000, {2048, 2048, 804}},
        {0, 2048, {2048}},
        {9000, 20000, {1000}},
        {10000, 20000, {}},
        {20000, 30000, {}},
        {5, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // No range begins at 7, so the right content shows that ReadFileRange moves the reader
        // itself, forwards to 100 as well as back to 0.
        FileReader reader(path, 7);
        RecordingReceiver receiver;
        ReadFileRange(reader, {c.first, c.second}, receiver);
        EXPECT_EQ(receiver.events, (std::vector<std::string>{"start", "end"}));
        EXPECT_EQ(receiver.chunks, c.chunks);
        // For the range from 20000 the end becomes 10000, below the start. The check in the
        // expectation then avoids a substr that would throw and a difference that would wrap.
        const std::uint64_t end = std::min<std::uint64_t>(c.second, content.size());
        EXPECT_EQ(receiver.content,
                  c.first < end ? content.substr(c.first, end - c.first) : std::string());
    }
}

TEST_F(FileReaderTest, TheChecksumOfAFileComesThroughTheRange) {
    struct Case {
        std::string content;
        std::uint32_t crc; // CRC-32/BZIP2
    };
    for (const Case& c : {Case{"", 0}, Case{"123456789", 0xFC891918}}) {
        FileReadingPath path(At(folder.WriteFile("f", c.content)), false);
        FileReader reader(path, 0);
        ChecksumReceiver checksum;
        // For the empty file this is the range 0 to 0, so the receiver gets no bytes and the
        // checksum must come out as 0.
        ReadFileRange(reader, {0, path.Length()}, checksum);
        EXPECT_EQ(checksum.Checksum(), c.crc) << c.content;
    }
}

} // namespace
