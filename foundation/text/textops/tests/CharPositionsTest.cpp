// Character positions in UTF-8 and UTF-16, for well-formed and malformed text.
#include "foundation/text/textops/CharPositions.h"

#include "foundation/text/textops/tests/TextOpsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// U+0061, U+00E9, U+20AC, U+1F600: characters of 1, 2, 3 and 4 bytes.
const Text<UTF8> mixed("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

TEST(CharPositions, Utf8CharacterLength) {
    EXPECT_EQ(CharLength(mixed.Ref()), 4u);
    EXPECT_EQ(CharLength(UStringRef<UTF8>()), 0u);
    EXPECT_EQ(CharLength(Inverted(mixed.Ref())), 0u);
}

TEST(CharPositions, Utf8CharBytePosition) {
    const std::size_t expected[] = {0, 1, 3, 6, 10, 10, 10};
    for (std::size_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(CharBytePosition(mixed.Ref(), n), expected[n]) << "character " << n;
}

TEST(CharPositions, Utf8CharPosFromOffset) {
    // An offset inside a character counts that character.
    const std::size_t expected[] = {0, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4};
    for (std::size_t offset = 0; offset < std::size(expected); ++offset)
        EXPECT_EQ(CharPosFromOffset(mixed.Ref(), offset), expected[offset]) << "offset " << offset;
}

TEST(CharPositions, MalformedUtf8IsCountedByLeadBytes) {
    struct Case {
        const char* text;
        std::size_t length;
        std::size_t startOfSecond; // CharBytePosition(text, 1)
    } const cases[] = {
        {"\x80"
         "a",
         1, 2}, // a stray continuation byte leads a two-byte character
        {"\xC3"
         "ab",
         2, 2},             // the byte behind a lead is not checked
        {"\xE2\x82", 1, 2}, // cut short: still one character, position kept in the text
        {"a\xF0", 2, 1},    // a four-byte lead at the end
        {"\xFF\xFF\xFF\xFF\xFF", 2, 4},
        {"\xDF\xBF\xE0", 2, 2},
    };
    for (const Case& c : cases) {
        const Text<UTF8> text(c.text);
        EXPECT_EQ(CharLength(text.Ref()), c.length) << c.text;
        EXPECT_EQ(CharBytePosition(text.Ref(), 1), c.startOfSecond) << c.text;
        EXPECT_LE(CharBytePosition(text.Ref(), 10), text.Ref().SizeInUnits());
    }
    EXPECT_EQ(CharPosFromOffset(Text<UTF8>("a\xF0").Ref(), 100), 2u);
}

TEST(CharPositions, Utf16) {
    // 'a', U+1F600 as a surrogate pair, U+20AC.
    const Text<UTF16> text({0x61, 0xD83D, 0xDE00, 0x20AC});
    EXPECT_EQ(CharLength(text.Ref()), 3u);
    EXPECT_EQ(CharBytePosition(text.Ref(), 2), 3u);
    EXPECT_EQ(CharBytePosition(text.Ref(), 9), 4u);
    EXPECT_EQ(CharPosFromOffset(text.Ref(), 2), 2u);
    EXPECT_EQ(CharPosFromOffset(text.Ref(), 3), 2u);

    // A lone low surrogate is one character; a high surrogate at the end still counts.
    const Text<UTF16> broken({0xDC00, 0x62, 0xD800});
    EXPECT_EQ(CharLength(broken.Ref()), 3u);
    EXPECT_EQ(CharBytePosition(broken.Ref(), 3), 3u);
}

} // namespace
