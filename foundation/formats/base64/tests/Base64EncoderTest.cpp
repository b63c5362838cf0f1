// Tests of the streaming Base64 encoder: the RFC 4648 vectors, and the same text whatever the
// input pieces and output window sizes.
#include "foundation/formats/base64/Base64Encoder.h"

#include "foundation/formats/base64/Base64.h"
#include "foundation/formats/base64/tests/FilterRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(Base64EncoderTest, RFC4648Vectors) {
    // Lengths 0 to 6 meet each remainder of 3 at least twice. "f" is 0x66: its first six bits give
    // 25 (Z), the other two with four zero bits give 32 (g), and two pads fill the group.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Base64Encode(ConstData(input)), expected) << input;
}

TEST(Base64EncoderTest, AllByteValuesUseTheWholeAlphabet) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    const std::string text = Base64Encode(ConstData(bytes));
    EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
    // 256 bytes are 85 groups of 3 and one byte over: FC FD FE gives "/P3+", and the last byte FF
    // gives "/w" with two pads.
    EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");
    EXPECT_EQ(Base64Encode(ConstData("\xFB\xFF")), "+/8=");
}

TEST(Base64EncoderTest, ByteAtATimeAndTinyWindowsGiveTheSameText) {
    const std::string bytes = SampleBytes(50);
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::string_view input(bytes.data(), length);
        const std::string expected = Base64Encode(ConstData(input));
        // Each started group of 3 bytes takes 4 characters: 4 bytes give 4 * (6 / 3) = 8.
        ASSERT_EQ(expected.size(), 4 * ((length + 2) / 3)) << length;
        std::vector<std::string_view> singles;
        for (std::size_t i = 0; i < length; ++i)
            singles.push_back(input.substr(i, 1));
        for (std::size_t window : {1U, 2U, 3U, 5U, 1024U}) {
            Base64Encoder whole;
            EXPECT_EQ(RunFilter(whole, {input}, window), expected) << length << '/' << window;
            Base64Encoder pieces;
            EXPECT_EQ(RunFilter(pieces, singles, window), expected) << length << '/' << window;
        }
    }
}

// Windows with room for whole groups take the group-at-a-time path, also after pieces that end
// inside a group; a one-byte window never does. Both must give the same text.
TEST(Base64EncoderTest, WholeGroupsGiveWhatOneByteAtATimeGives) {
    const std::string bytes = SampleBytes(5000, 11);
    const std::string_view view(bytes);
    std::vector<std::string_view> pieces;
    // The sizes run from 1 to 97 and start again. Until then the pieces end at 1, 3, 6, 10 and so
    // on, which is 0 or 1 byte into a group; only after the restart at byte 4753 does a piece end
    // 2 bytes in (at 4754), so a shorter sample could lose that case.
    for (std::size_t at = 0, size = 1; at < view.size(); at += size, size = size % 97 + 1)
        pieces.push_back(view.substr(at, size));
    Base64Encoder single;
    const std::string expected = RunFilter(single, {view}, 1);
    for (std::size_t window : {4U, 6U, 7U, 64U, 1024U}) {
        Base64Encoder whole;
        EXPECT_EQ(RunFilter(whole, {view}, window), expected) << window;
        Base64Encoder split;
        EXPECT_EQ(RunFilter(split, pieces, window), expected) << window;
    }
}

TEST(Base64EncoderTest, FlushIntoAOneByteWindowWritesTheGroupThenEachPad) {
    Base64Encoder encoder;
    std::uint8_t room[4] = {};
    Buffer out(Data(room, sizeof room));
    ConstBuffer in(ConstData("f"));
    encoder(in, out);
    EXPECT_TRUE(in.IsEmpty());
    EXPECT_FALSE(encoder.Flushed());

    std::string flushed;
    while (!encoder.Flushed()) {
        std::uint8_t one = 0;
        Buffer window(Data(&one, 1));
        encoder.Flush(window);
        // An encoder that wrote nothing would keep this loop running; the assertion leaves the
        // test instead.
        ASSERT_TRUE(window.IsFull());
        flushed.push_back(static_cast<char>(one));
    }
    // The first call may already have put characters in room; joining them with the flushed ones
    // checks the whole text however it is divided.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(room), out.Cursor() - room) + flushed, "Zg==");

    // A full window takes nothing and loses nothing.
    Buffer full;
    encoder.Flush(full);
    EXPECT_TRUE(encoder.Flushed());
}

} // namespace
