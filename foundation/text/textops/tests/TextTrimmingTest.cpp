// Trimming ASCII white space and line breaks; units of 0x80 and above are never taken off.
#include "foundation/text/textops/TextTrimming.h"

#include "foundation/text/textops/tests/TextOpsTestSupport.h"

#include <gtest/gtest.h>

namespace {

template <class E>
class TextTrimming : public ::testing::Test {};
TYPED_TEST_SUITE(TextTrimming, UnicodeEncodings);

TYPED_TEST(TextTrimming, TrimAsciiWhitespace) {
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        {" \t a b \r\n", "a b"}, {"", ""},   {" \r\n\t ", ""},
        {"\v a \f", "\v a \f"},  {"x", "x"}, {"\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const Case& c : cases) {
        const Text<TypeParam> text(c.text);
        const auto trimmed = TrimAsciiWhitespace(text.Ref());
        EXPECT_EQ(Narrow(trimmed), c.expected) << '"' << c.text << '"';
        EXPECT_TRUE(trimmed.IsEmpty() ||
                    (trimmed.begin() >= text.Ref().begin() && trimmed.end() <= text.Ref().end()));
    }
    EXPECT_TRUE(TrimAsciiWhitespace(Inverted(Text<TypeParam>(" a ").Ref())).IsEmpty());
}

TYPED_TEST(TextTrimming, TrimTrailingAsciiNewline) {
    const Text<TypeParam> text("ab\r\n");
    EXPECT_EQ(Narrow(TrimTrailingAsciiNewline(text.Ref())), "ab");
    EXPECT_EQ(Narrow(TrimTrailingAsciiNewline(Text<TypeParam>("ab \n").Ref())), "ab ");
    EXPECT_EQ(Narrow(TrimTrailingAsciiNewline(Text<TypeParam>("a\nb").Ref())), "a\nb");

    const Text<TypeParam> breaks("\n\r\n");
    const auto none = TrimTrailingAsciiNewline(breaks.Ref());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.begin(), breaks.Ref().begin());

    const Text<TypeParam> empty("");
    EXPECT_EQ(TrimTrailingAsciiNewline(empty.Ref()).begin(), nullptr);
}

TEST(TextTrimming, WideUnitsAreNeverAscii) {
    // Their low bytes are tab, space, LF and CR; the units themselves are not white space.
    const Text<UTF16> wide({0x0109, 0x0120, 'a', 0x010A, 0x200D});
    EXPECT_EQ(TrimAsciiWhitespace(wide.Ref()).SizeInUnits(), 5u);
    EXPECT_EQ(TrimTrailingAsciiNewline(wide.Ref()).SizeInUnits(), 5u);
    const Text<UTF32> wider({0x10020, ' ', 'a', ' ', 0x1000A});
    EXPECT_EQ(TrimAsciiWhitespace(wider.Ref()).SizeInUnits(), 5u);
}

TEST(TextTrimming, NoBreakSpaceStaysInUtf8) {
    EXPECT_EQ(Narrow(TrimAsciiWhitespace(Text<UTF8>(" \xC2\xA0x ").Ref())), "\xC2\xA0x");
    EXPECT_EQ(Narrow(TrimLeadingAsciiWhitespace(Text<UTF8>("\xC2\xA0x").Ref())), "\xC2\xA0x");
}

TEST(TextTrimming, OneSideOnly) {
    const Text<UTF8> text(" \ta\t ");
    EXPECT_EQ(Narrow(TrimLeadingAsciiWhitespace(text.Ref())), "a\t ");
    EXPECT_EQ(Narrow(TrimTrailingAsciiWhitespace(text.Ref())), " \ta");
    EXPECT_EQ(Narrow(TrimTrailingAsciiWhitespace(Text<UTF8>("  ").Ref())), "");

    const Text<UTF8> empty("");
    EXPECT_TRUE(TrimLeadingAsciiWhitespace(empty.Ref()).IsEmpty());
    EXPECT_EQ(TrimTrailingAsciiWhitespace(empty.Ref()).begin(), nullptr);
}

TEST(TextTrimming, TrimToLeadingAsciiWhitespace) {
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"abc def", " def"}, {"abc\xC3\xA9 x", "\xC3\xA9 x"},
        {" abc", " abc"},    {"ab\tc", "\tc"},
        {"abc", ""},         {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(TrimToLeadingAsciiWhitespace(Text<UTF8>(c.text).Ref())), c.expected)
            << '"' << c.text << '"';
    const Text<UTF8> plain("abc");
    EXPECT_EQ(TrimToLeadingAsciiWhitespace(plain.Ref()).begin(), plain.Ref().end());
}

} // namespace
