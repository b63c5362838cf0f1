// Tests of the hex-pair decoding filter.
#include "foundation/formats/url/HexDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HexDecoderTest, DecodesPairsInEitherCase) {
    EXPECT_EQ(HexDecode(ConstData("48656c6c6F")), "Hello");
    EXPECT_EQ(HexDecode(ConstData("00fF")), std::string("\0\xff", 2));
    EXPECT_EQ(HexDecode(ConstData("")), "");
}

TEST(HexDecoderTest, RejectsNonDigitsAndOddCounts) {
    // "123" fails for its odd last digit, and " 41" and "41\n" fail because white space is not
    // skipped.
    for (const char* bad : {"4", "4 1", "zz", "0g", "123", " 41", "41\n"})
        EXPECT_THROW(HexDecode(ConstData(ConstCString(bad))), InvalidHexDigit) << bad;
}

TEST(HexDecoderTest, PendingDigitWaitsForAFullOutputOrTheNextPiece) {
    HexDecoder decoder;
    std::uint8_t byte = 0;
    // Three digits against one byte of room: "41" fills the window, and the decoder still takes
    // the "4" and holds it.
    ConstBuffer in(ConstData("414"));
    Buffer one(Data(&byte, 1));
    decoder(in, one);
    EXPECT_EQ(byte, 'A');
    EXPECT_TRUE(in.IsEmpty()); // the third digit is pending
    EXPECT_FALSE(decoder.Flushed());
    ConstBuffer more(ConstData("2"));
    // The held "4" joins the "2" of this piece to give 0x42, 'B'.
    Buffer again(Data(&byte, 1));
    decoder(more, again);
    EXPECT_EQ(byte, 'B');
    EXPECT_TRUE(decoder.Flushed());
    Buffer none(Data(&byte, 1));
    EXPECT_NO_THROW(decoder.Flush(none));
}

TEST(HexDecoderTest, ResetForgetsAPendingDigit) {
    HexDecoder decoder;
    std::uint8_t byte = 0;
    Buffer window(Data(&byte, 1));
    decoder(ConstData("4"), window);
    // A lone digit becomes an error only at Flush, since another piece could still have completed
    // it.
    EXPECT_THROW(decoder.Flush(window), InvalidHexDigit);
    // The call without arguments resets the decoder; with the "4" still held, the Flush below
    // would throw again.
    DataFilter& filter = decoder();
    EXPECT_TRUE(filter.Flushed());
    EXPECT_NO_THROW(filter.Flush(window));
}

} // namespace
