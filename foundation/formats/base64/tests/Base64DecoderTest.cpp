// Tests of the lenient streaming Base64 decoder: its table, skipped bytes, padding in odd places,
// incomplete groups, and the same bytes whatever the input pieces and output window sizes.
#include "foundation/formats/base64/Base64Decoder.h"

#include "foundation/formats/base64/Base64.h"
#include "foundation/formats/base64/tests/FilterRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Decoded(std::string_view text) {
    const std::vector<unsigned char> bytes = Base64Decode(ConstData(text));
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64DecoderTest, TableIsCorrect) {
    EXPECT_TRUE(Base64Decoder::TableIsCorrect());
    EXPECT_EQ(Base64Decoder::characterValues['A'], 0);
    EXPECT_EQ(Base64Decoder::characterValues['a'], 26);
    EXPECT_EQ(Base64Decoder::characterValues['0'], 52);
    EXPECT_EQ(Base64Decoder::characterValues['/'], 63);
    EXPECT_EQ(Base64Decoder::characterValues['='], Base64Decoder::notBase64);
    EXPECT_EQ(Base64Decoder::characterValues[0xC1], Base64Decoder::notBase64);
}

TEST(Base64DecoderTest, LenientInputTable) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"plain", "Zm9vYmFy", "foobar"},
        {"CR LF inside", "Zm9v\r\nYmFy", "foobar"},
        {"blanks and tabs everywhere", " Z m\t9 v ", "foo"},
        {"two pads", "Zg==", "f"},
        {"one pad", "Zm8=", "fo"},
        {"no padding needed", "Zg", "f"},
        {"lone character dropped", "Z", ""},
        {"five characters", "Zm9vY", "foo"},
        {"only padding", "====", ""},
        {"only junk", "!!@@##\x01\xFF", ""},
        {"padding does not restart", "Zg==Zg==", "f\x06\x60"},
        {"pad in the middle", "Zm=9v", "foo"},
        {"non-ASCII bytes skipped",
         "Zm\xC3\xA9"
         "9v",
         "foo"},
        {"NUL skipped",
         std::string_view("Zm\0"
                          "9v",
                          5),
         "foo"},
        {"URL-safe characters are junk", "-_-_Zm9v", "foo"},
        {"whole alphabet", "+/8=", "\xFB\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.text), c.expected) << c.name;
}

TEST(Base64DecoderTest, RoundTripsEveryLength) {
    const std::string bytes = SampleBytes(100);
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::string_view input(bytes.data(), length);
        EXPECT_EQ(Decoded(Base64Encode(ConstData(input))), input) << length;
    }
}

TEST(Base64DecoderTest, PiecesAtEverySplitAndSmallWindowsGiveTheSameBytes) {
    const std::string text = "Zm9v\r\nYmFy YmF6=\n" + Base64Encode(ConstData(SampleBytes(20)));
    const std::string expected = Decoded(text);
    const std::string_view view(text);
    for (std::size_t cut = 0; cut <= view.size(); ++cut) {
        for (std::size_t window : {1U, 2U, 7U}) {
            Base64Decoder decoder;
            EXPECT_EQ(RunFilter(decoder, {view.substr(0, cut), view.substr(cut)}, window), expected)
                << cut << '/' << window;
        }
    }
}

TEST(Base64DecoderTest, FullWindowConsumesNothing) {
    Base64Decoder decoder;
    ConstBuffer in(ConstData("Zm9v"));
    Buffer full;
    decoder(in, full);
    EXPECT_EQ(in.Size(), 4U);
    EXPECT_TRUE(decoder.Flushed());
}

} // namespace
