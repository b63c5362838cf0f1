// Searching: forward and backward search, unit search, Contains and the prefix and suffix tests.
#include "foundation/text/textops/TextSearch.h"

#include "foundation/text/textops/tests/TextOpsTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr std::ptrdiff_t atEnd = -1;

struct SearchCase {
    const char* text;
    const char* pattern;
    std::ptrdiff_t offset; // atEnd: nothing found
};

// The offset of a search result, or atEnd when the search returned the end of the text.
template <class E>
std::ptrdiff_t Found(UStringRef<E> text, const typename E::Unit* p) {
    return p == text.end() ? atEnd : OffsetIn(text, p);
}

template <class E>
class TextSearch : public ::testing::Test {};
TYPED_TEST_SUITE(TextSearch, UnicodeEncodings);

const SearchCase forwardSearches[] = {
    {"abc", "", atEnd},  {"", "a", atEnd},    {"", "", atEnd},        {"abcabc", "bc", 1},
    {"aab", "ab", 1},    {"abc", "c", 2},     {"abc", "abcd", atEnd}, {"abc", "abc", 0},
    {"abc", "x", atEnd}, {"ab", "bc", atEnd}, {"a,b,c", ",", 1},
};

template <class E>
void ExpectForwardSearches() {
    for (const SearchCase& c : forwardSearches) {
        const Text<E> text(c.text);
        EXPECT_EQ(Found(text.Ref(), Find(text.Ref(), Text<E>(c.pattern).Ref())), c.offset)
            << '"' << c.text << "\" / \"" << c.pattern << '"';
    }
}

TYPED_TEST(TextSearch, FindReturnsFirstOccurrenceOrEnd) {
    ExpectForwardSearches<TypeParam>();
}

TEST(TextSearch, FindInBytesReturnsFirstOccurrenceOrEnd) {
    ExpectForwardSearches<Binary8Bit>();
    // Any byte value is a unit of its own, the zero byte and bytes above 0x7F included.
    const Text<Binary8Bit> bytes({0x61, 0x00, 0xFF, 0x00, 0xFF});
    EXPECT_EQ(Found(bytes.Ref(), Find(bytes.Ref(), Text<Binary8Bit>({0x00, 0xFF}).Ref())), 1);
    EXPECT_EQ(Found(bytes.Ref(), Find(bytes.Ref(), Text<Binary8Bit>({0xFF, 0x61}).Ref())), atEnd);
    EXPECT_EQ(Find(Inverted(bytes.Ref()), Text<Binary8Bit>({0x00}).Ref()), bytes.Ref().begin());
}

TYPED_TEST(TextSearch, FindUnitReturnsFirstMatchOrEnd) {
    const Text<TypeParam> text("abca");
    EXPECT_EQ(Found(text.Ref(), Find(text.Ref(), 'a')), 0);
    EXPECT_EQ(Found(text.Ref(), Find(text.Ref(), 'c')), 2);
    EXPECT_EQ(Found(text.Ref(), Find(text.Ref(), 'z')), atEnd);
    const Text<TypeParam> empty("");
    EXPECT_EQ(Find(empty.Ref(), 'a'), empty.Ref().end());
}

TYPED_TEST(TextSearch, InvertedTextIsSearchedAsEmpty) {
    const Text<TypeParam> text("abc");
    const auto inverted = Inverted(text.Ref());
    EXPECT_EQ(Find(inverted, Text<TypeParam>("b").Ref()), inverted.end());
    EXPECT_EQ(Find(inverted, 'b'), inverted.end());
}

TEST(TextSearch, UnitsAboveAsciiAreComparedWhole) {
    // A 16-bit unit whose low byte is 'a' is not 'a'.
    const Text<UTF16> wide({0x0161, 0xD83D, 0xDE00, 'a'});
    EXPECT_EQ(OffsetIn(wide.Ref(), Find(wide.Ref(), UTF16::Unit{'a'})), 3);
    EXPECT_EQ(OffsetIn(wide.Ref(), Find(wide.Ref(), Text<UTF16>({0xDE00}).Ref())), 2);
    // UTF-8 is not decoded: a pattern matches the bytes inside a character.
    const Text<UTF8> accented("x\xC3\xA9");
    EXPECT_EQ(OffsetIn(accented.Ref(), Find(accented.Ref(), Text<UTF8>("\xA9").Ref())), 2);
}

TEST(TextSearch, RFindReturnsLastOccurrenceOrEnd) {
    const SearchCase cases[] = {
        {"abcabc", "bc", 4}, {"aaa", "aa", 1},  {"abc", "", atEnd},   {"", "a", atEnd},
        {"abc", "x", atEnd}, {"abc", "abc", 0}, {"ab", "abc", atEnd},
    };
    for (const SearchCase& c : cases) {
        const Text<UTF8> text(c.text);
        EXPECT_EQ(Found(text.Ref(), RFind(text.Ref(), Text<UTF8>(c.pattern).Ref())), c.offset)
            << '"' << c.text << "\" / \"" << c.pattern << '"';
    }
}

TEST(TextSearch, Contains) {
    struct Case {
        const char* text;
        const char* pattern;
        bool contains;
    } const cases[] = {
        {"abc", "", true},   {"", "", true},       {"", "a", false},
        {"abc", "bc", true}, {"abc", "cb", false}, {"ab", "abc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Contains(Text<UTF8>(c.text).Ref(), Text<UTF8>(c.pattern).Ref()), c.contains)
            << '"' << c.text << "\" / \"" << c.pattern << '"';
        EXPECT_EQ(Contains(Text<Binary8Bit>(c.text).Ref(), Text<Binary8Bit>(c.pattern).Ref()),
                  c.contains)
            << '"' << c.text << "\" / \"" << c.pattern << '"';
    }
}

TEST(TextSearch, StartsWithAndEndsWith) {
    struct Case {
        const char* text;
        const char* pattern;
        bool starts;
        bool ends;
    } const cases[] = {
        {"abc", "", true, true},    {"", "", true, true},        {"abc", "ab", true, false},
        {"abc", "bc", false, true}, {"ab", "abc", false, false}, {"abc", "abc", true, true},
        {"", "a", false, false},
    };
    for (const Case& c : cases) {
        const Text<UTF8> text(c.text), pattern(c.pattern);
        EXPECT_EQ(StartsWith(text.Ref(), pattern.Ref()), c.starts) << c.text << " / " << c.pattern;
        EXPECT_EQ(EndsWith(text.Ref(), pattern.Ref()), c.ends) << c.text << " / " << c.pattern;
        const Text<Binary8Bit> bytes(c.text), bytePattern(c.pattern);
        EXPECT_EQ(StartsWith(bytes.Ref(), bytePattern.Ref()), c.starts);
        EXPECT_EQ(EndsWith(bytes.Ref(), bytePattern.Ref()), c.ends);
    }
}

} // namespace
