// Line-break removal: every CR LF, lone CR and lone LF becomes one space; UTF-16 and UTF-32 text
// goes through UTF-8 and must be valid.
#include "foundation/text/textops/RemoveLineBreaks.h"

#include "foundation/text/textops/tests/TextOpsTestSupport.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

template <class E>
class RemoveLineBreaksIn : public ::testing::Test {};
TYPED_TEST_SUITE(RemoveLineBreaksIn, UnicodeEncodings);

// Each byte is one unit, so in UTF-16 and UTF-32 the bytes above 0x7F are Latin-1 characters.
TYPED_TEST(RemoveLineBreaksIn, EachBreakBecomesOneSpace) {
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"a\r\nb\rc\nd", "a b c d"},
        {"a\n\rb", "a  b"},
        {"", ""},
        {"\r\n", " "},
        {"abc", "abc"},
        {"a\r", "a "},
        {"\n\n", "  "},
        {"\r\r\n", "  "},
        {"\xC3\xA9\r\n\xE2\x82\xAC", "\xC3\xA9 \xE2\x82\xAC"},
        {" \t x\v", " \t x\v"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(RemoveLineBreaks(Text<TypeParam>(c.text).Ref()).Ref()), c.expected)
            << '"' << c.text << '"';
}

TEST(RemoveLineBreaks, LongTextKeepsEveryByte) {
    std::string text, expected;
    for (int i = 0; i < 500; ++i) {
        text += "line\r\n";
        expected += "line ";
    }
    EXPECT_EQ(Narrow(RemoveLineBreaks(Text<UTF8>(text).Ref()).Ref()), expected);
}

TEST(RemoveLineBreaks, CharactersBeyondTheBasicPlaneSurvive) {
    const Text<UTF16> utf16({'a', 0x0D, 0x0A, 0xD83D, 0xDE00, 0x0A, 0x0D, 0xE9});
    const Text<UTF16> expected16({'a', ' ', 0xD83D, 0xDE00, ' ', ' ', 0xE9});
    const AutoUString<UTF16> flat16 = RemoveLineBreaks(utf16.Ref());
    EXPECT_TRUE(std::ranges::equal(flat16.Ref(), expected16.Ref()));

    const Text<UTF32> utf32({'a', 0x0D, 0x0A, 0x1F600, 0x0D, 0x10FFFF});
    const Text<UTF32> expected32({'a', ' ', 0x1F600, ' ', 0x10FFFF});
    const AutoUString<UTF32> flat32 = RemoveLineBreaks(utf32.Ref());
    EXPECT_TRUE(std::ranges::equal(flat32.Ref(), expected32.Ref()));
}

TEST(RemoveLineBreaks, InvalidWideTextRaisesInvalidTextEncoding) {
    EXPECT_THROW(RemoveLineBreaks(Text<UTF16>({'a', 0xD800, 0x0A}).Ref()), InvalidTextEncoding);
    EXPECT_THROW(RemoveLineBreaks(Text<UTF16>({0xDC00}).Ref()), InvalidTextEncoding);
    EXPECT_THROW(RemoveLineBreaks(Text<UTF16>({'a', 0xD83D}).Ref()), InvalidTextEncoding);
    EXPECT_THROW(RemoveLineBreaks(Text<UTF32>({'a', 0x110000}).Ref()), InvalidTextEncoding);
    EXPECT_THROW(RemoveLineBreaks(Text<UTF32>({0xD800, 0x0A}).Ref()), InvalidTextEncoding);
}

} // namespace
