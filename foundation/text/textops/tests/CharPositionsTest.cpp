// Character positions in UTF-8 and UTF-16, for well-formed and malformed text.
#include "foundation/text/textops/CharPositions.h"

#include "foundation/text/textops/tests/TextOpsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// The positions a walk from lead byte to lead byte finds, one character at a time.
struct Walked {
    std::vector<std::size_t> starts; // the offset of each character, then the end
};

Walked WalkByLeadBytes(const std::string& text) {
    Walked walked;
    std::size_t at = 0;
    while (at < text.size()) {
        walked.starts.push_back(at);
        const auto lead = static_cast<unsigned char>(text[at]);
        at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    walked.starts.push_back(std::min(at, text.size()));
    return walked;
}

// Long runs of ASCII, broken at every place by other characters and malformed bytes, give the
// positions of the character-by-character walk: counts, starts of characters, offsets.
TEST(CharPositions, LongTextsAgreeWithAWalkOneCharacterAtATime) {
    const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xFF"};
    std::vector<std::string> texts = {std::string(64, 'a'), std::string(7, 'b'),
                                      std::string(8, 'c'), std::string(9, 'd')};
    for (const std::string& piece : pieces)
        for (std::size_t before = 0; before <= 17; before += 3)
            texts.push_back(std::string(before, 'x') + piece + std::string(17 - before, 'y') +
                            piece);
    for (const std::string& raw : texts) {
        SCOPED_TRACE(raw);
        const Text<UTF8> text(raw.c_str());
        const Walked walked = WalkByLeadBytes(raw);
        const std::size_t characters = walked.starts.size() - 1;
        EXPECT_EQ(CharLength(text.Ref()), characters);
        for (std::size_t n = 0; n <= characters + 2; ++n)
            EXPECT_EQ(CharBytePosition(text.Ref(), n), walked.starts[std::min(n, characters)])
                << "character " << n;
        for (std::size_t offset = 0; offset <= raw.size() + 1; ++offset) {
            const std::size_t before = static_cast<std::size_t>(
                std::lower_bound(walked.starts.begin(), walked.starts.end() - 1, offset) -
                walked.starts.begin());
            EXPECT_EQ(CharPosFromOffset(text.Ref(), offset), before) << "offset " << offset;
        }
    }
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
