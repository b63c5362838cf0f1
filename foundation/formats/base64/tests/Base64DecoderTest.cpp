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
    // 0xC1 is 'A' (0x41) with the top bit set, so a lookup that dropped that bit would give 0
    // here.
    EXPECT_EQ(Base64Decoder::characterValues[0xC1], Base64Decoder::notBase64);
}

TEST(Base64DecoderTest, LenientInputTable) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view expected;
    };
    // Skipped bytes leave the place in the group unchanged: "Zg==Zg==" is read as ZgZg, the values
    // 25, 32, 25, 32, which join to the bytes 66 06 60 in hex. Leftover bits too few for a byte
    // are dropped, so a lone "Z" (6 bits) gives nothing. The literal is split after \xA9 because
    // the hex escape would swallow the 9 that follows, and the NUL case states its length because
    // a view of a plain literal would end at the NUL.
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
    // Holds a pad right after a whole group, where it must not end the decoding; the 20 sample
    // bytes end in a group with a pad of their own.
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

// Windows with room for whole groups take the group-at-a-time path between the odd bytes; a
// one-byte window never does. Both must give the same bytes for text with junk in every place.
TEST(Base64DecoderTest, WholeGroupsGiveWhatOneCharacterAtATimeGives) {
    const std::string bytes = SampleBytes(3000, 5);
    std::string text = Base64Encode(ConstData(bytes));
    // The junk reaches all four places in a group: the first six insertions follow 7, 67, 126,
    // 185, 245 and 304 Base64 characters, which is 3, 3, 2, 1, 1 and 0 past a group's start.
    for (std::size_t at = 7; at < text.size(); at += 61)
        text.insert(at, at % 3 == 0 ? "\r\n" : at % 3 == 1 ? "=" : " \xC3");
    const std::string_view view(text);
    Base64Decoder single;
    const std::string expected = RunFilter(single, {view}, 1);
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{1001}}) {
        // A full group decodes to 3 bytes, so 3 is the smallest window that holds one; the others
        // leave one or two bytes over.
        for (std::size_t window : {3U, 4U, 5U, 8U, 64U, 1024U}) {
            Base64Decoder decoder;
            EXPECT_EQ(RunFilter(decoder, {view.substr(0, cut), view.substr(cut)}, window), expected)
                << cut << '/' << window;
        }
    }
    Base64Decoder plain;
    // The loops compare the decoder only with itself; this run compares it with the bytes that
    // were encoded.
    EXPECT_EQ(RunFilter(plain, {Base64Encode(ConstData(bytes))}, 1024), bytes);
}

TEST(Base64DecoderTest, FullWindowConsumesNothing) {
    Base64Decoder decoder;
    ConstBuffer in(ConstData("Zm9v"));
    Buffer full;
    // With no room to write, the decoder must neither read nor hold characters, so that a caller
    // can offer the same four again with a new window.
    decoder(in, full);
    EXPECT_EQ(in.Size(), 4U);
    EXPECT_TRUE(decoder.Flushed());
}

} // namespace
