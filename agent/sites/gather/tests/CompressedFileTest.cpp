// Tests of the compressed-file form: the writer to a receiver and to a file, the reader with its
// limit and its errors, and the push-back reader.
#include "agent/sites/gather/CompressedFileReader.h"
#include "agent/sites/gather/CompressedFileWriter.h"
#include "agent/sites/gather/PushBackDataReader.h"

#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(std::string_view(text));
}

// The compressed form of `content` written to a receiver in pieces of `pieceSize` bytes.
std::string CompressToString(const std::string& content, std::size_t pieceSize = 4096) {
    std::string stored;
    StringReceiver collector(stored);
    CompressedFileWriter writer;
    DataReceiver& input = writer(collector);
    input.Start();
    for (std::size_t at = 0; at < content.size(); at += pieceSize)
        input.Receive(Bytes(content.substr(at, pieceSize)));
    input.ReceiveEnd();
    return stored;
}

// A reader over memory that hands out at most `chunk` bytes per read.
class ChunkedReader : public DataReader {
public:
    ChunkedReader(const std::string& bytes, std::uint32_t chunk) : bytes_(bytes), chunk_(chunk) {}
    void Reset() override { at_ = 0; }
    bool Finished() const override { return at_ == bytes_.size(); }
    DataReader& operator>>(Buffer& window) override {
        const std::size_t count =
            std::min<std::size_t>({chunk_, window.RoomSize(), bytes_.size() - at_});
        window << Bytes(bytes_.substr(at_, count));
        at_ += count;
        return *this;
    }
    using DataReader::operator>>;
    std::size_t Position() const { return at_; }

private:
    std::string bytes_;
    std::uint32_t chunk_;
    std::size_t at_ = 0;
};

// Everything the reader yields, read through windows of `window` bytes.
std::string ReadAll(DataReader& reader, std::uint32_t window = 700) {
    std::string content;
    std::string room(window, '\0');
    while (!reader.Finished()) {
        Buffer out(Data(room.data(), room.size()));
        reader >> out;
        content.append(room.data(), reinterpret_cast<char*>(out.Cursor()));
    }
    return content;
}

std::string Decompressed(const std::string& stored, std::uint32_t chunk = 65536) {
    ChunkedReader source(stored, chunk);
    CompressedFileReader reader(source);
    return ReadAll(reader);
}

std::uint32_t ChecksumField(const std::string& stored) {
    std::uint32_t value = 0;
    for (int i = 8; i < 12; ++i)
        value = value << 8 | static_cast<unsigned char>(stored[i]);
    return value;
}

TEST(CompressedFileTest, NoContentIsTheHeaderAndAnEmptyStream) {
    const std::string stored = CompressToString("");
    ASSERT_GT(stored.size(), 12u);
    EXPECT_EQ(stored.substr(0, 8), std::string("##SC001\0", 8));
    EXPECT_EQ(ChecksumField(stored), 0u);
    EXPECT_EQ(Decompress(Bytes(stored.substr(12))), "");
    ChunkedReader source(stored, 65536);
    CompressedFileReader reader(source);
    EXPECT_TRUE(reader.Finished());
}

TEST(CompressedFileTest, ContentComesBackWhateverTheCuts) {
    for (std::size_t size : {1u, 1023u, 1024u, 1025u, 5000u, 200000u}) {
        const std::string content = FileTest::Pattern(size);
        for (std::size_t piece : {1u, 1000u, 100000u}) {
            if (piece == 1 && size > 5000) continue;
            const std::string stored = CompressToString(content, piece);
            for (std::uint32_t chunk : {1u, 13u, 65536u})
                EXPECT_EQ(Decompressed(stored, chunk), content)
                    << size << " bytes, pieces of " << piece << ", chunks of " << chunk;
        }
    }
}

TEST(CompressedFileTest, AFileGetsTheChecksumAReceiverZero) {
    Testing::TemporaryFolder folder;
    const std::string file = folder.Child("stored");
    {
        FileWritingPath path(FileTest::At(file), FileWritingPath::OpenNewFileOrAsNewFile());
        CompressedFileWriter writer;
        StartReceiveAndEnd(writer(path, 0), ConstData("123456789"));
    }
    const std::string stored = FileTest::Slurp(file);
    EXPECT_EQ(stored.substr(8, 4), "\xFC\x89\x19\x18");
    const std::string toReceiver = CompressToString("123456789");
    EXPECT_EQ(ChecksumField(toReceiver), 0u);
    EXPECT_EQ(stored.substr(12), toReceiver.substr(12));

    FileReadingPath path(FileTest::At(file), false);
    CompressedFileReader reader(path);
    EXPECT_EQ(ReadAll(reader), "123456789");
    EXPECT_EQ(Decompressed(toReceiver), "123456789");
}

TEST(CompressedFileTest, AFormWrittenFromAnOffsetGetsItsChecksumThere) {
    Testing::TemporaryFolder folder;
    const std::string file = folder.WriteFile("stored", std::string(100, '.'));
    {
        FileWritingPath path(FileTest::At(file), FileWritingPath::OpenExistingFile());
        CompressedFileWriter writer;
        StartReceiveAndEnd(writer(path, 100), ConstData("123456789"));
    }
    const std::string stored = FileTest::Slurp(file);
    EXPECT_EQ(stored.substr(0, 100), std::string(100, '.'));
    EXPECT_EQ(stored.substr(100, 8), std::string("##SC001\0", 8));
    EXPECT_EQ(stored.substr(108, 4), "\xFC\x89\x19\x18");
    EXPECT_EQ(Decompressed(stored.substr(100)), "123456789");
}

TEST(CompressedFileTest, AnotherSignatureIsRefusedAndAShortHeaderIsNoMoreData) {
    std::string stored = CompressToString("abc");
    stored[7] = '1';
    ChunkedReader wrong(stored, 65536);
    EXPECT_THROW(CompressedFileReader{wrong}, FileStartingBytesNotRecognized);
    for (std::size_t cut : {0u, 5u, 8u, 11u}) {
        ChunkedReader shortHeader(CompressToString("abc").substr(0, cut), 65536);
        EXPECT_THROW(CompressedFileReader{shortHeader}, NoMoreData) << cut;
    }
}

TEST(CompressedFileTest, TheLimitCountsTheHeaderAndTheLookAhead) {
    const std::string stored = CompressToString(FileTest::Pattern(5000));
    struct Case {
        std::uint64_t limit;
        bool firstReadFails;
    };
    for (const Case c : {Case{100, true}, Case{1035, true}, Case{1036, false}, Case{0, false}}) {
        ChunkedReader source(stored, 65536);
        CompressedFileReader reader(source);
        reader.SetUntrustedByteLimit(c.limit);
        std::uint8_t room[100];
        Buffer out(Data(room, sizeof room));
        if (c.firstReadFails) {
            EXPECT_THROW(reader >> out, UntrustedByteLimitExceeded) << c.limit;
            continue;
        }
        EXPECT_NO_THROW(reader >> out) << c.limit;
        if (c.limit == 0) {
            EXPECT_EQ(ReadAll(reader).size(), 4900u);
        }
    }
    ChunkedReader source(stored, 65536);
    CompressedFileReader reader(source);
    reader.SetUntrustedByteLimit(3000);
    EXPECT_THROW(ReadAll(reader), UntrustedByteLimitExceeded);
}

TEST(CompressedFileTest, AStreamCutInsideTheZlibDataIsAZlibError) {
    const std::string stored = CompressToString(FileTest::Pattern(50000));
    for (std::size_t cut : {std::size_t{13}, std::size_t{14}, std::size_t{100}, stored.size() / 2,
                            stored.size() - 1}) {
        ChunkedReader source(stored.substr(0, cut), 512);
        EXPECT_THROW(
            {
                CompressedFileReader reader(source);
                ReadAll(reader);
            },
            ZlibException)
            << cut;
    }
    std::string damaged = stored;
    damaged[stored.size() / 2] ^= 0x40;
    EXPECT_ANY_THROW(Decompressed(damaged));
}

TEST(CompressedFileTest, BytesBehindTheStreamAreNeverContent) {
    const std::string content = FileTest::Pattern(3000);
    const std::string stored = CompressToString(content) + "trailing bytes";
    ChunkedReader source(stored, 65536);
    CompressedFileReader reader(source);
    EXPECT_EQ(ReadAll(reader), content);
    EXPECT_TRUE(reader.Finished());
    std::uint8_t one;
    Buffer out(Data(&one, 1));
    reader >> out;
    EXPECT_EQ(out.Cursor(), &one);
    std::uint8_t range[1];
    EXPECT_THROW(reader >> Data(range, 1), NoMoreData);
}

TEST(PushBackDataReaderTest, HoldsUpTo1024BytesReadInTheOrderPushed) {
    const std::string inner = "inner";
    ConstDataReader source(Bytes(inner));
    PushBackDataReader reader(source);
    const std::string pushed = FileTest::Pattern(1024);
    reader.PushBack(Bytes(pushed));
    EXPECT_THROW(reader.PushBack(ConstData("x")), PushBackBufferOverflow);
    std::string first(8, '\0');
    reader >> Data(first.data(), first.size());
    EXPECT_EQ(first, pushed.substr(0, 8));
    reader.PushBack(ConstData("12345678"));
    EXPECT_THROW(reader.PushBack(ConstData("9")), PushBackBufferOverflow);
    EXPECT_EQ(ReadAll(reader, 300), pushed.substr(8) + "12345678" + inner);
    EXPECT_TRUE(reader.Finished());
}

TEST(PushBackDataReaderTest, ExactReadsMixPushedBackAndInnerBytes) {
    const std::string inner = "0123456789";
    ConstDataReader source(Bytes(inner));
    PushBackDataReader reader(source);
    reader.PushBack(ConstData("ab"));
    std::string range(5, '\0');
    reader >> Data(range.data(), range.size());
    EXPECT_EQ(range, "ab012");
    reader.PushBack(ConstData("cd"));
    std::string more(10, '\0');
    EXPECT_THROW(reader >> Data(more.data(), more.size()), NoMoreData);
    reader.Reset();
    EXPECT_EQ(ReadAll(reader), inner);
}

TEST(PushBackDataReaderTest, ASniffedSignatureChoosesTheReader) {
    const std::string content = FileTest::Pattern(4000);
    for (const std::string& stored : {CompressToString(content), content}) {
        ChunkedReader source(stored, 100);
        PushBackDataReader sniffer(source);
        std::string first(8, '\0');
        sniffer >> Data(first.data(), first.size());
        sniffer.PushBack(Bytes(first));
        if (Bytes(first) == CompressedFileSignature()) {
            CompressedFileReader reader(sniffer);
            EXPECT_EQ(ReadAll(reader), content);
        } else {
            EXPECT_EQ(ReadAll(sniffer), content);
        }
    }
}

} // namespace
