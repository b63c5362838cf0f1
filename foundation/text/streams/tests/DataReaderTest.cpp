// The pull side: readers over memory, the empty reader, exact-range reads and the loop that
// copies a reader into a receiver.
#include "foundation/text/streams/ConstDataReader.h"

#include "foundation/text/streams/ReadReader.h"
#include "foundation/text/streams/tests/Recorders.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Delivers its bytes at most `step` at a time, and nothing on every other read, as a slow
// source would.
class TricklingReader : public DataReader {
public:
    TricklingReader(std::string bytes, std::uint32_t step)
        : bytes_(std::move(bytes)), step_(step) {}

    void Reset() override { read_ = 0; }
    bool Finished() const override { return read_ == bytes_.size(); }
    DataReader& operator>>(Buffer& window) override {
        if ((idle_ = !idle_)) return *this;
        const std::size_t count =
            std::min<std::size_t>({step_, bytes_.size() - read_, window.RoomSize()});
        window << ConstData(bytes_.data() + read_, count);
        read_ += count;
        return *this;
    }
    using DataReader::operator>>;

private:
    std::string bytes_;
    std::uint32_t step_;
    std::size_t read_ = 0;
    bool idle_ = false;
};

std::string AsString(const std::uint8_t* bytes, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

} // namespace

TEST(ConstDataReader, ShortRangeThrowsAndConsumesNothing) {
    ConstDataReader reader{ConstData("abcdefg")};
    std::array<std::uint8_t, 4> four{};
    reader >> Data(four.data(), four.size());
    EXPECT_EQ(AsString(four.data(), 4), "abcd");
    EXPECT_THROW(reader >> Data(four.data(), four.size()), NoMoreData);
    std::array<std::uint8_t, 3> three{};
    reader >> Data(three.data(), three.size());
    EXPECT_EQ(AsString(three.data(), 3), "efg");
    EXPECT_TRUE(reader.Finished());
    EXPECT_THROW(reader >> Data(three.data(), 1), NoMoreData);
    reader >> Data();
}

TEST(ConstDataReader, WindowReadClipsToTheRoom) {
    ConstDataReader reader{ConstData("abcdef")};
    std::array<std::uint8_t, 4> storage{};
    Buffer window(Data(storage.data(), storage.size()));
    reader >> window;
    EXPECT_TRUE(window.IsFull());
    EXPECT_EQ(MakeString(reader.Remaining()), "ef");
    Buffer second(Data(storage.data(), storage.size()));
    reader >> second;
    EXPECT_EQ(second.RoomSize(), 2u);
    EXPECT_TRUE(reader.Finished());
    reader >> second;
    EXPECT_EQ(second.RoomSize(), 2u);
}

TEST(ConstDataReader, ResetAfterTheEndReadsAgain) {
    ConstDataReader reader{ConstData("xyz")};
    EXPECT_EQ(ReadReader(reader), "xyz");
    EXPECT_TRUE(reader.Finished());
    reader.Reset();
    EXPECT_TRUE(reader.Unfinished());
    EXPECT_EQ(ReadReader(reader), "xyz");
}

TEST(ConstDataReader, EmptyBytesAreFinishedAtOnce) {
    ConstDataReader reader{ConstData()};
    EXPECT_TRUE(reader.Finished());
    EXPECT_EQ(ReadReader(reader), "");
}

// The base exact-range read keeps reading until the range is full, across idle reads.
TEST(DataReader, RangeReadGathersSeveralWindowReads) {
    TricklingReader reader("0123456789", 3);
    std::array<std::uint8_t, 8> eight{};
    reader >> Data(eight.data(), eight.size());
    EXPECT_EQ(AsString(eight.data(), 8), "01234567");
    EXPECT_TRUE(reader.Unfinished());
}

TEST(DataReader, TruncatedSourceThrowsAndKeepsWhatCame) {
    TricklingReader reader("012345", 4);
    std::array<std::uint8_t, 8> eight{};
    eight.fill('-');
    EXPECT_THROW(reader >> Data(eight.data(), eight.size()), NoMoreData);
    EXPECT_EQ(AsString(eight.data(), 8), "012345--");
    EXPECT_TRUE(reader.Finished());
}

TEST(EmptyDataReader, OnlyTheEmptyRangeSucceeds) {
    DataReader& reader = DataReader::Empty();
    EXPECT_EQ(&reader, &DataReader::Empty());
    EXPECT_TRUE(reader.Finished());
    EXPECT_FALSE(reader.Unfinished());
    reader >> Data();
    std::uint8_t byte = 0;
    EXPECT_THROW(reader >> Data(&byte, 1), NoMoreData);
    reader.Reset();
    EXPECT_TRUE(reader.Finished());
}

TEST(ReadReader, DeliversPiecesOfAtMost2048Bytes) {
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>('a' + i % 26);
    ConstDataReader reader{ConstData(content)};
    RecordingDataReceiver receiver;
    ReadReader(reader, receiver);
    EXPECT_EQ(receiver.PieceSizes(), (std::vector<std::size_t>{2048, 2048, 904}));
    EXPECT_EQ(receiver.events.front(), "Start");
    EXPECT_EQ(receiver.events.back(), "End");
    EXPECT_EQ(receiver.Joined(), content);
}

TEST(ReadReader, EmptyReaderGivesStartAndEndOnly) {
    RecordingDataReceiver receiver;
    ReadReader(DataReader::Empty(), receiver);
    EXPECT_EQ(receiver.events, (Events{"Start", "End"}));
}

// A read that delivers nothing is still passed on, as an empty piece.
TEST(ReadReader, IdleReadsArePassedOnAsEmptyPieces) {
    TricklingReader reader("abcde", 2);
    RecordingDataReceiver receiver;
    ReadReader(reader, receiver);
    EXPECT_EQ(receiver.events, (Events{"Start", "R:", "R:ab", "R:", "R:cd", "R:", "R:e", "End"}));
}

TEST(ReadReader, CollectsBytesAndText) {
    ConstDataReader bytes{ConstData("line\0with nul\xFF", 14)};
    EXPECT_EQ(ReadReader(bytes), std::string("line\0with nul\xFF", 14));
    bytes.Reset();
    AutoUString<UTF8> text = ReadUReader(bytes);
    EXPECT_EQ(EncodingCast<std::string>(text.Ref()), std::string("line\0with nul\xFF", 14));
    EXPECT_EQ(ReadUReader(DataReader::Empty()).SizeInUnits(), 0u);
}

// A receiver's failure passes through unchanged; the stream is not ended.
TEST(ReadReader, ReceiverExceptionPassesThrough) {
    class Failing : public RecordingDataReceiver {
    public:
        void Receive(ConstData bytes) override {
            RecordingDataReceiver::Receive(bytes);
            throw DataOverflow();
        }
    } receiver;
    ConstDataReader reader{ConstData("abc")};
    EXPECT_THROW(ReadReader(reader, receiver), DataOverflow);
    EXPECT_EQ(receiver.events, (Events{"Start", "R:abc"}));
}
