// Hexadecimal text of bytes, whole and through the smallest output windows, and the byte counter
// with its saturating count.
#include "foundation/formats/mime/DataCounter.h"
#include "foundation/formats/mime/HexEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Built from iterators, so a zero byte is kept: {0x00, 0xAB, 0xFF} gives a string of three bytes,
// where a C string would end at the first.
std::string Bytes(std::initializer_list<std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(HexEncoder, WritesLowercaseDigitsHighFirst) {
    EXPECT_EQ(HexEncode(ConstData(Bytes({0x00, 0xAB, 0xFF}))), "00abff");
    EXPECT_EQ(HexEncode(ConstData()), "");
    const AutoUString<UTF8> text = HexEncodeU(ConstData(Bytes({0x12, 0x9F})));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits()), "129f");
}

// Each input byte makes two digits. With room for one, 0xAB is consumed whole: "a" is written, "b"
// is held in the encoder, and only 0xCD remains in the input. A caller must therefore flush after
// the last byte, as an empty input doesn't mean that all digits are out.
TEST(HexEncoder, OneFreeByteKeepsTheLowDigitForTheNextCallOrFlush) {
    HexEncoder encoder;
    const std::string input = Bytes({0xAB, 0xCD});
    ConstBuffer in{ConstData(input)};
    std::uint8_t room[3] = {};
    Buffer one(Data(room, 1));
    encoder(in, one);
    EXPECT_EQ(room[0], 'a');
    EXPECT_EQ(in.Size(), 1u);
    EXPECT_FALSE(encoder.Flushed());
    // The next call writes the held digit first, then what fits.
    Buffer three(Data(room, 3));
    encoder(in, three);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(room), 3), "bcd");
    EXPECT_TRUE(encoder.Flushed());

    ConstBuffer last{ConstData(input)};
    Buffer single(Data(room, 1));
    encoder(last, single);
    Buffer flush(Data(room + 1, 2));
    encoder.Flush(flush);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(room), 2), "ab");
    // Flush wrote only the held "b" and left the second of its two bytes free.
    EXPECT_EQ(flush.RoomSize(), 1u);
    // A reset drops the held digit.
    Buffer again(Data(room, 1));
    // `last` still holds 0xCD, so this call writes "c" and holds "d" again.
    encoder(last, again);
    encoder();
    EXPECT_TRUE(encoder.Flushed());
}

// Reaching the largest value is not yet an overflow. The next byte leaves the count where it is
// and sets the flag instead of wrapping to 0, and Start clears both.
TEST(DataCounter, CountsBytesAndStopsAtTheLargestValue) {
    DataCounter counter;
    counter.Start();
    counter.Receive(ConstData("abc"));
    counter.Receive(ConstData());
    EXPECT_EQ(counter.Count(), 3u);
    EXPECT_FALSE(counter.Overflow());

    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    counter.Start();
    counter.Add(largest);
    EXPECT_EQ(counter.Count(), largest);
    EXPECT_FALSE(counter.Overflow());
    counter.Receive(ConstData("x"));
    EXPECT_EQ(counter.Count(), largest);
    EXPECT_TRUE(counter.Overflow());
    counter.Start();
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_FALSE(counter.Overflow());
}

} // namespace
