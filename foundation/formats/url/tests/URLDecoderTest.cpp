// Tests of the percent-decoding filter and of encoded data: decoding and decoded comparison.
#include "foundation/formats/url/URLDecoder.h"

#include "foundation/formats/url/URLEncodedData.h"
#include "foundation/formats/url/tests/URLTestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace URLTestText;

// std::string rather than a C string, because a decoded text may hold a 00 byte.
struct DecodingCase {
    std::string encoded;
    std::string decoded;
};

// Escapes in either case are read; broken escapes and '+' stay as they are.
const std::vector<DecodingCase> decodingCases = {
    {"", ""},
    {"abc", "abc"},
    {"a+b", "a+b"},
    {"%41", "A"},
    {"%C3%A9", "\xc3\xa9"},
    {"%c3%a9", "\xc3\xa9"},
    {"%00%ff", std::string("\0\xff", 2)},
    {"%", "%"},
    {"%4", "%4"},
    {"a%", "a%"},
    {"a%4", "a%4"},
    {"%zz", "%zz"},
    {"%4z", "%4z"},
    {"%%41", "%A"},
    {"%%%", "%%%"},
    {"%4%41", "%4A"},
    {"%41%4a%4A%zz%4", "AJJ%zz%4"},
};

// Decodes the whole text in one call, as the reference against the byte-by-byte way below; both
// must match the same table.
std::string DecodeWhole(const std::string& encoded) {
    return Str(URLEncodedData(Ref(encoded)).DecodedUText().Ref());
}

// Decodes with the input fed one byte per call and an output window of one byte per call, then
// flushes one byte at a time.
std::string DecodeByteByByte(const std::string& encoded) {
    URLDecoder decoder;
    std::string out;
    // A full window means that the call wrote its byte. A call that only took a '%' writes
    // nothing, and the 0 in `byte` must not be appended then.
    const auto write = [&out](const std::uint8_t& byte, const Buffer& window) {
        if (window.IsFull()) out += static_cast<char>(byte);
    };
    for (char c : encoded) {
        ConstBuffer in(ConstData(&c, 1));
        // One call may not take the byte: when the window fills first, the input stays where it
        // is. The loop offers a new window until the byte is taken.
        while (!in.IsEmpty()) {
            std::uint8_t byte = 0;
            Buffer window(Data(&byte, 1));
            decoder(in, window);
            write(byte, window);
        }
    }
    // A text that ends inside an escape, such as "a%4", still has bytes held in the decoder; they
    // come out here as written.
    while (!decoder.Flushed()) {
        std::uint8_t byte = 0;
        Buffer window(Data(&byte, 1));
        decoder.Flush(window);
        write(byte, window);
    }
    return out;
}

TEST(URLDecoderTest, DecodesEscapesAndKeepsBrokenOnes) {
    for (const DecodingCase& c : decodingCases)
        EXPECT_EQ(DecodeWhole(c.encoded), c.decoded) << c.encoded;
}

TEST(URLDecoderTest, ResultDoesNotDependOnHowInputAndOutputAreCut) {
    for (const DecodingCase& c : decodingCases)
        EXPECT_EQ(DecodeByteByByte(c.encoded), c.decoded) << c.encoded;
}

TEST(URLDecoderTest, FullOutputWindowIsSafeInEveryState) {
    // "%4" then "1" with no room: the decoder must wait, not overflow.
    URLDecoder decoder;
    std::uint8_t byte = 0;
    // Begin and end are the same, so this window is full from the start.
    Buffer full(Data(&byte, &byte));
    ConstBuffer first(ConstData("%4"));
    Buffer room(Data(&byte, 1));
    decoder(first, room); // takes "%4", writes nothing yet
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_FALSE(room.IsFull());
    ConstBuffer second(ConstData("1"));
    decoder(second, full);
    // The "1" must stay in the input: taking it would complete the escape with nowhere to put the
    // result.
    EXPECT_EQ(second.Size(), 1U);
    // `room` is still unused from the first call, so the same input now completes 0x41, 'A'.
    decoder(second, room);
    EXPECT_TRUE(room.IsFull());
    EXPECT_EQ(byte, 'A');
    EXPECT_TRUE(decoder.Flushed());
}

TEST(URLDecoderTest, SplitEscapeFlushesAsWritten) {
    URLDecoder decoder;
    std::string out(8, '\0');
    Buffer window(Data(out.data(), out.size()));
    // The '%' and the '4' arrive in separate calls, so the decoder has to remember both between
    // them.
    decoder(ConstData("%"), window);
    decoder(ConstData("4"), window);
    EXPECT_FALSE(decoder.Flushed());
    decoder.Flush(window);
    EXPECT_TRUE(decoder.Flushed());
    // The string is longer than needed; the cursor marks where writing stopped, and the rest is
    // cut off.
    out.resize(window.Cursor() - reinterpret_cast<std::uint8_t*>(out.data()));
    EXPECT_EQ(out, "%4");
}

TEST(URLEncodedDataTest, DecodeIntoAViewSizedBufferSuffices) {
    for (const DecodingCase& c : decodingCases) {
        const URLEncodedData data(Ref(c.encoded));
        // Decoding cannot lengthen the data, as an escape shrinks from three bytes to one and a
        // broken one keeps its size, so a buffer of the encoded size is enough. An overflow would
        // show as missing bytes in the result.
        std::string out(data.Size(), '\0');
        Buffer window(Data(out.data(), out.size()));
        data.DecodeInto(window);
        out.resize(window.Cursor() - reinterpret_cast<std::uint8_t*>(out.data()));
        EXPECT_EQ(out, c.decoded) << c.encoded;
    }
}

TEST(URLEncodedDataTest, ComparesDecodedUnits) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    // Each side is decoded exactly once: "%2541" stands for the text "%41", while "%41" stands for
    // "A", so they differ. "%7" is a broken escape, two plain characters, and "%07" is the single
    // byte 07.
    const Case cases[] = {
        {"%41", "A", true},     {"a%2Fb", "a/b", true}, {"%4A", "%4a", true},
        {"%", "%", true},       {"%7e", "~", true},     {"", "", true},
        {"%41", "a", false},    {"%7", "%07", false},   {"a", "ab", false},
        {"%zz", "%zz", true},   {"%4", "%4", true},     {"%2541", "%41", false},
        {"a%20b", "a b", true}, {"ab", "a", false},     {"", "%", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLEncodedData(Ref(c.a)) == URLEncodedData(Ref(c.b)), c.equal)
            << c.a << " " << c.b;
        // Compared in both orders, so that a shorter left side ("a" and "ab") and a shorter right
        // side are both covered.
        EXPECT_EQ(URLEncodedData(Ref(c.b)) == URLEncodedData(Ref(c.a)), c.equal)
            << c.b << " " << c.a;
    }
}

TEST(URLEncodedDataTest, DecodesFromANamedCharacterSet) {
    // E9 alone is not valid UTF-8; it becomes é only when the escape is decoded first and the byte
    // is then read as ISO-8859-1.
    const URLEncodedData data(U8("caf%e9"));
    EXPECT_EQ(Str(data.DecodedUTextWithEncoding(IANANamedTextEncoding("ISO-8859-1")).Ref()),
              "caf\xc3\xa9");
    EXPECT_ANY_THROW(data.DecodedUTextWithEncoding(IANANamedTextEncoding("no-such-charset")));
}

TEST(URLEncodedDataTest, EncodedStringOwnsItsCopy) {
    std::string text = "a%20b";
    const URLEncodedString owned(Ref(text));
    // The new text has the same length, so a mere view of `text` would now show "xxxxx".
    text = "xxxxx";
    EXPECT_EQ(Str(owned.Data()), "a%20b");
    EXPECT_TRUE(owned.Data() == URLEncodedData(U8("a b")));
    EXPECT_TRUE(URLEncodedString().Data().IsEmpty());
}

} // namespace
