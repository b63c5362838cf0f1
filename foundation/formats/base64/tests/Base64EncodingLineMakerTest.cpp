// The Base64 line maker: 64-character lines and the last line always delivered (empty after a
// multiple of 48 bytes), the break positions it reports, the same lines whatever the pieces the
// bytes arrive in, and a second stream after a first.
#include "foundation/formats/base64/Base64EncodingLineMaker.h"

#include "foundation/formats/base64/Base64.h"
#include "foundation/formats/base64/tests/FilterRunner.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The lines as "text\n" each, checking that every break is an empty range at the number of
// characters received and that the end comes at that number too.
class LineRecorder : public LineReceiver {
public:
    std::string text;
    std::uint64_t characters = 0;
    int starts = 0;
    int ends = 0;

    void Start(std::uint64_t position) override {
        EXPECT_EQ(position, 0u);
        text.clear();
        characters = 0;
        ++starts;
    }
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
        characters += bytes.Size();
    }
    void ReceiveLineBreak(Range<std::uint64_t> range) override {
        EXPECT_EQ(range.first, characters);
        EXPECT_EQ(range.second, characters);
        text += "\n";
    }
    void ReceiveEnd(std::uint64_t position) override {
        EXPECT_EQ(position, characters);
        ++ends;
    }
    using LineReceiver::Receive;
};

// The lines of `bytes` given in pieces of `piece` bytes (0: all at once).
std::string Lines(const std::string& bytes, std::size_t piece = 0) {
    LineRecorder recorder;
    Base64EncodingLineMaker maker;
    DataReceiver& receiver = maker(recorder);
    receiver.Start();
    if (piece == 0) receiver.Receive(ConstData(bytes));
    for (std::size_t at = 0; piece != 0 && at < bytes.size(); at += piece)
        receiver.Receive(ConstData(std::string_view(bytes).substr(at, piece)));
    receiver.ReceiveEnd();
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_EQ(recorder.ends, 1);
    return recorder.text;
}

// The expected form: the one-line text cut after every 64 characters, each line followed by a
// line feed, and an empty last line when the bytes end exactly at the end of a line.
std::string Wrapped(const std::string& bytes) {
    const std::string text = Base64Encode(ConstData(bytes));
    std::string lines;
    std::size_t at = 0;
    for (; text.size() - at >= 64; at += 64)
        lines += text.substr(at, 64) + "\n";
    if (at < text.size() || bytes.size() % 48 == 0) lines += text.substr(at) + "\n";
    return lines;
}

} // namespace

TEST(Base64EncodingLineMaker, LineShapesAtTheEdges) {
    EXPECT_EQ(Lines(""), "\n");
    const std::string lines48 = Lines(SampleBytes(48));
    EXPECT_EQ(lines48.size(), 66u);
    EXPECT_EQ(lines48.substr(64), "\n\n");
    const std::string lines49 = Lines(SampleBytes(49));
    ASSERT_EQ(lines49.size(), 70u);
    EXPECT_EQ(lines49[64], '\n');
    EXPECT_EQ(lines49.substr(67), "==\n");
    // 47 bytes fill the first line with their padding: no empty line follows.
    const std::string lines47 = Lines(SampleBytes(47));
    EXPECT_EQ(lines47.size(), 65u);
    EXPECT_EQ(lines47.substr(63), "=\n");
}

TEST(Base64EncodingLineMaker, AnyPiecesGiveTheWrappedText) {
    const std::string bytes = SampleBytes(400, 7);
    for (std::size_t length : {0u, 1u, 2u, 3u, 46u, 47u, 48u, 49u, 95u, 96u, 97u, 144u, 400u}) {
        const std::string input = bytes.substr(0, length);
        const std::string expected = Wrapped(input);
        for (std::size_t piece : {0u, 1u, 2u, 5u, 47u, 48u, 64u})
            EXPECT_EQ(Lines(input, piece), expected) << length << '/' << piece;
        EXPECT_EQ(Base64Decode(ConstData(expected)),
                  std::vector<unsigned char>(input.begin(), input.end()));
    }
}

TEST(Base64EncodingLineMaker, EachStreamStartsAfresh) {
    LineRecorder recorder;
    Base64EncodingLineMaker maker;
    DataReceiver& receiver = maker(recorder);
    // A stream left unfinished, with bytes pending in the encoder and the line buffer.
    receiver.Start();
    receiver.Receive(ConstData("abcde"));
    receiver.Start();
    receiver.Receive(ConstData("f"));
    receiver.ReceiveEnd();
    EXPECT_EQ(recorder.text, "Zg==\n");
}

TEST(Base64EncodingLineMaker, StartWithoutAReceiverThrows) {
    Base64EncodingLineMaker maker;
    EXPECT_THROW(maker.Start(), StreamTargetNotSet);
}
