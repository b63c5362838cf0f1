// File readers: reading at the end, exact ranges that the file cannot fill, rewinding, and files
// of unknown length read by probing.
#include "foundation/io/fileio/FileReader.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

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
    EXPECT_EQ(MakeString(ConstData(room.data(), window.Cursor())), "456789");
    EXPECT_EQ(reader.Position(), 10u);
    EXPECT_TRUE(reader.Finished());
}

TEST_F(FileReaderTest, AnExactRangeBeyondTheEndReadsWhatThereIsThenThrows) {
    FileReadingPath path(At(folder.WriteFile("f", "0123456789")), false);
    FileReader reader(path, 8);
    std::array<std::uint8_t, 4> range{};
    try {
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
    EXPECT_NO_THROW(reader >> Data());
    EXPECT_EQ(reader.Position(), 2u);
}

TEST_F(FileReaderTest, ResetRewindsToTheStartOfTheFileNotTheStartOffset) {
    FileReadingPath path(At(folder.WriteFile("f", "abcdef")), false);
    FileReader reader(path, 3);
    std::array<std::uint8_t, 3> range{};
    reader >> Data(range.data(), range.size());
    EXPECT_EQ(MakeString(ConstData(range.data(), range.size())), "def");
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
    EXPECT_THROW(FileReader(path, 0), FileNotOpenError);
}

TEST_F(FileReaderTest, AFileOfUnknownLengthIsReadByProbingToItsEnd) {
    FileReadingPath path(At("/proc/self/status"), false);
    FileReader reader(path, 0);
    std::string content;
    std::array<std::uint8_t, 64> room{};
    while (reader.Unfinished()) {
        // The probe byte is not consumed: the next read starts with it.
        const std::uint64_t before = reader.Position();
        Buffer window(Data(room.data(), room.size()));
        reader >> window;
        ASSERT_EQ(reader.Position(), before + (window.Cursor() - room.data()));
        content += MakeString(ConstData(room.data(), window.Cursor()));
    }
    EXPECT_EQ(content.rfind("Name:", 0), 0u) << content;
    EXPECT_NE(content.find("\nPid:"), std::string::npos);
    EXPECT_TRUE(reader.Finished());
}

TEST_F(FileReaderTest, AFileThatShrankAfterTheStartEndsAtTheFirstEmptyRead) {
    const std::string file = folder.WriteFile("f", std::string(100, 'x'));
    FileReadingPath path(At(file), false);
    FileReader reader(path, 0);
    ASSERT_EQ(::truncate(file.c_str(), 10), 0);
    std::array<std::uint8_t, 64> room{};
    Buffer first(Data(room.data(), room.size()));
    reader >> first;
    EXPECT_EQ(first.Cursor() - room.data(), 10);
    EXPECT_TRUE(reader.Unfinished()); // nothing told it yet that the length changed
    Buffer second(Data(room.data(), room.size()));
    reader >> second;
    EXPECT_EQ(second.Cursor(), room.data());
    EXPECT_TRUE(reader.Finished());

    // Going back reads the file again as it now is.
    reader.Reset();
    EXPECT_TRUE(reader.Unfinished());
    Buffer again(Data(room.data(), room.size()));
    reader >> again;
    EXPECT_EQ(again.Cursor() - room.data(), 10);
}

// Records the frame and the chunks of a stream.
class RecordingReceiver : public DataReceiver {
public:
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
        FileReader reader(path, 7);
        RecordingReceiver receiver;
        ReadFileRange(reader, {c.first, c.second}, receiver);
        EXPECT_EQ(receiver.events, (std::vector<std::string>{"start", "end"}));
        EXPECT_EQ(receiver.chunks, c.chunks);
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
        ReadFileRange(reader, {0, path.Length()}, checksum);
        EXPECT_EQ(checksum.Checksum(), c.crc) << c.content;
    }
}

} // namespace
