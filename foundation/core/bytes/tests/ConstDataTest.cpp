// Tests of the byte views: search, split, comparison, trimming and copying.
#include "foundation/core/bytes/ConstData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the views into strings, so that results can be compared with the expected lists by
// content and are printed readably when they differ.
std::vector<std::string> Strings(const std::vector<ConstData>& pieces) {
    std::vector<std::string> strings;
    for (ConstData piece : pieces)
        strings.push_back(MakeString(piece));
    return strings;
}

TEST(ConstDataTest, SizeOfDefaultLiteralAndInvertedViews) {
    EXPECT_EQ(ConstData().Size(), 0U);
    EXPECT_TRUE(ConstData().IsEmpty());
    EXPECT_EQ(ConstData("abc").Size(), 3U);
    const std::uint8_t bytes[] = {1, 2, 3};
    // Start lies behind End. The size must come out as 0 and not as a wrapped-around difference,
    // and begin() must equal end(), or a loop over the view would run off through memory.
    const ConstData inverted(bytes + 2, bytes);
    EXPECT_EQ(inverted.Size(), 0U);
    EXPECT_TRUE(inverted.IsEmpty());
    EXPECT_EQ(inverted.begin(), inverted.end());
    EXPECT_EQ(inverted, ConstData());
    EXPECT_EQ(MakeString(inverted), "");
}

TEST(ConstDataTest, EmptyPatternIsContainedButHasNoPosition) {
    const ConstData text("abc");
    EXPECT_TRUE(text.Contains(ConstData()));
    EXPECT_TRUE(ConstData().Contains(ConstData()));
    // Contains and PositionOf disagree on purpose here: an empty pattern is contained in every
    // range, even an empty one, yet it yields no position.
    EXPECT_EQ(text.PositionOf(ConstData()), ConstData::notFound);
    // The marker is the largest unsigned 32-bit value, so callers must compare with notFound; a
    // test for a negative position would never be true.
    EXPECT_EQ(ConstData::notFound, 0xFFFFFFFFU);
    EXPECT_TRUE(text.PositionsOf(ConstData()).empty());
}

struct SearchCase {
    const char* text;
    const char* pattern;
    // The first match, or notFound; when there is a match it equals the first entry of
    // `positions`.
    std::uint32_t position;
    std::vector<std::uint32_t> positions;
};

TEST(ConstDataTest, PositionOfAndPositionsOf) {
    const std::uint32_t none = ConstData::notFound;
    const std::vector<SearchCase> cases = {
        {"abcabc", "bc", 1, {1, 4}},
        // No overlap: the search resumes behind each match.
        {"aaaa", "aa", 0, {0, 2}},
        {"aaa", "aa", 0, {0}},
        {"abc", "abcd", none, {}}, // longer than the range
        {"abc", "x", none, {}},
        {"", "a", none, {}},
        {"abc", "c", 2, {2}},
    };
    for (const SearchCase& c : cases) {
        const ConstData text(std::string_view(c.text));
        const ConstData pattern(std::string_view(c.pattern));
        EXPECT_EQ(text.PositionOf(pattern), c.position) << c.text << " / " << c.pattern;
        EXPECT_EQ(text.PositionsOf(pattern), c.positions) << c.text << " / " << c.pattern;
        // Contains agrees with PositionOf only for patterns that are not empty, so an empty
        // pattern cannot be added to this table.
        EXPECT_EQ(text.Contains(pattern), c.position != none) << c.text << " / " << c.pattern;
    }
}

TEST(ConstDataTest, BytePositionAndContains) {
    // The zero byte comes first to show that it is data and ends nothing, which is why the view is
    // built with an explicit size.
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x41};
    const ConstData data(bytes, sizeof bytes);
    EXPECT_EQ(data.PositionOf(std::uint8_t{0xFF}), 1U);
    EXPECT_EQ(data.PositionOf(std::uint8_t{0x00}), 0U);
    EXPECT_EQ(data.PositionOf(std::uint8_t{0x42}), ConstData::notFound);
    EXPECT_TRUE(data.Contains(std::uint8_t{0x41}));
    // Unlike an empty pattern, a single byte is never contained in an empty range, not even the
    // byte 0.
    EXPECT_FALSE(ConstData().Contains(std::uint8_t{0}));
}

TEST(ConstDataTest, StartsWithAndEndsWith) {
    const ConstData text("header.txt");
    EXPECT_TRUE(text.StartsWith("head"));
    EXPECT_TRUE(text.StartsWith(ConstData()));
    EXPECT_TRUE(text.StartsWith(text));
    // The pattern is one byte longer than the text and matches all of it. The length has to be
    // checked first, or the comparison would read past the end.
    EXPECT_FALSE(text.StartsWith("header.txt!"));
    // The pattern occurs in the text, but at position 1, so a mere search would give the wrong
    // answer.
    EXPECT_FALSE(text.StartsWith("eader"));
    EXPECT_TRUE(text.EndsWith(".txt"));
    EXPECT_TRUE(text.EndsWith(ConstData()));
    EXPECT_FALSE(text.EndsWith("!header.txt"));
    EXPECT_FALSE(ConstData().EndsWith("a"));
}

// `trim` strips white space from each piece and `keepEmpty` decides whether empty pieces stay in
// the result.
struct SplitCase {
    const char* text;
    const char* separator;
    bool trim;
    bool keepEmpty;
    std::vector<std::string> pieces;
};

TEST(ConstDataTest, Split) {
    // Trimming comes before empty pieces are dropped. Cut at ",", " a , b , " gives " a ", " b "
    // and " "; with trim the last becomes empty and is dropped unless keepEmpty is set, while
    // without trim it is one space and stays. An empty separator cuts nothing and returns the
    // whole text as one piece. Note the difference between "", which gives one empty piece, and
    // ",", which gives none when empty pieces are dropped.
    const std::vector<SplitCase> cases = {
        {"a,,b", ",", false, true, {"a", "", "b"}},
        {"a,,b", ",", false, false, {"a", "b"}},
        // The separator is longer than the empty range: one piece, even though it is empty.
        {"", ",", false, false, {""}},
        {"", "", true, false, {""}},
        {" a b ", "", true, false, {"a b"}},
        {"a,b,", ",", false, true, {"a", "b", ""}},
        {"a,b,", ",", false, false, {"a", "b"}},
        {" a , b , ", ",", true, true, {"a", "b", ""}},
        {" a , b , ", ",", true, false, {"a", "b"}},
        {" a , b , ", ",", false, false, {" a ", " b ", " "}},
        {"a::b:c", "::", false, true, {"a", "b:c"}},
        {",", ",", false, true, {"", ""}},
        {",", ",", false, false, {}},
    };
    for (const SplitCase& c : cases) {
        const ConstData text(std::string_view(c.text));
        const ConstData separator(std::string_view(c.separator));
        EXPECT_EQ(Strings(text.Split(separator, c.trim, c.keepEmpty)), c.pieces)
            << '"' << c.text << "\" at \"" << c.separator << "\" trim " << c.trim << " keep "
            << c.keepEmpty;
    }
}

TEST(ConstDataTest, SplitPiecesPointIntoTheInput) {
    const ConstData text("ab,cd");
    const std::vector<ConstData> pieces = text.Split(",", false, false);
    // The assertion ends the test here on a wrong count, since the lines below index both pieces.
    ASSERT_EQ(pieces.size(), 2U);
    EXPECT_EQ(pieces[0].Start(), text.Start());
    // The second piece starts behind "ab" and the separator, at 2 + 1 = 3. The pieces are views,
    // so they are valid only as long as the input's bytes.
    EXPECT_EQ(pieces[1].Start(), text.Start() + 3);
    EXPECT_EQ(pieces[1].End(), text.End());
}

// `forward` is the result when comparing from the first byte on, `reversed` when comparing from
// the last byte back.
struct CompareCase {
    std::string a;
    std::string b;
    long forward;
    long reversed;
};

TEST(ConstDataTest, CompareAndCompareReversed) {
    // The first differing byte decides and the result is the difference of the two bytes; if one
    // range runs out first, the result is -1 or 1 by length. For "bc" and "abc", forward gives 'b'
    // - 'a' = 1, but from the back 'c' and 'b' match and the shorter range gives -1.
    const std::vector<CompareCase> cases = {
        {"ab", "abc", -1, -1},
        {"b", "abc", 'b' - 'a', 'b' - 'c'},
        {"", "", 0, 0},
        {"xa", "ya", 'x' - 'y', 'x' - 'y'},
        {"abc", "ab", 1, 1},
        {"bc", "abc", 'b' - 'a', -1},
        {std::string("\xFF"), std::string("\x01"), 254, 254}, // unsigned bytes
        {std::string("\x00", 1), "", 1, 1},
    };
    for (const CompareCase& c : cases) {
        const ConstData a(c.a);
        const ConstData b(c.b);
        EXPECT_EQ(Compare(a, b), c.forward) << c.a << " / " << c.b;
        EXPECT_EQ(CompareReversed(a, b), c.reversed) << c.a << " / " << c.b;
        // Swapping the arguments must negate the result exactly, not just change its sign.
        EXPECT_EQ(Compare(b, a), -c.forward) << c.a << " / " << c.b;
    }
}

TEST(ConstDataTest, EqualityAndOrderAreBytewise) {
    EXPECT_EQ(ConstData("abc"), ConstData(std::string("abc")));
    EXPECT_NE(ConstData("abc"), ConstData("abd"));
    EXPECT_NE(ConstData("ab"), ConstData("abc"));
    const std::uint8_t bytes[] = {1};
    EXPECT_EQ(ConstData(bytes, bytes), ConstData()); // all empty ranges are equal
    EXPECT_LT(ConstData("ab"), ConstData("abc"));
    EXPECT_LT(ConstData(""), ConstData("a"));
    // 0x80 counts as 128 and sorts after 'a' (97). Compared as signed char it would be -128 and
    // sort before it.
    EXPECT_LT(ConstData("a"), ConstData("\x80"));
    EXPECT_FALSE(ConstData("abc") < ConstData("abc"));
    EXPECT_GT(ConstData("b"), ConstData("abc"));
}

struct CStringCase {
    const char* a;
    const char* b;
    long expected;
};

TEST(ConstDataTest, CompareCStrings) {
    // There is no separate rule for length: for "ab" and "abc" the terminator meets 'c', giving 0
    // - 99 = -99, where the comparison of two byte ranges gives -1.
    const std::vector<CStringCase> cases = {
        {"abc", "abc", 0},  {"ab", "abc", -'c'}, // the terminating NUL counts as 0
        {"abc", "ab", 'c'}, {"abd", "abc", 1},   {"", "", 0}, {"\xC3", "a", 0xC3 - 'a'},
    };
    for (const CStringCase& c : cases) {
        EXPECT_EQ(Compare(ConstCString(c.a), ConstCString(c.b)), c.expected) << c.a << " / " << c.b;
    }
    const char* same = "x";
    EXPECT_EQ(Compare(ConstCString(same), ConstCString(same)), 0);
    // A null pointer compares like an empty string.
    EXPECT_EQ(Compare(ConstCString(nullptr), ConstCString("")), 0);
}

TEST(ConstDataTest, CompareCStringWithData) {
    // The two directions differ in size: when the string is longer, the result is its next byte,
    // 'c' = 99 for "abc" and "ab"; when the data is longer, it is -1. Callers should rely on the
    // sign only.
    const std::vector<CStringCase> cases = {
        {"abc", "abc", 0},  {"ab", "abc", -1}, // the string ends while the data has bytes
        {"abc", "ab", 'c'}, {"abd", "abc", 1}, {"", "", 0}, {"", "a", -1},
    };
    for (const CStringCase& c : cases) {
        EXPECT_EQ(Compare(ConstCString(c.a), ConstData(std::string_view(c.b))), c.expected)
            << c.a << " / " << c.b;
    }
    const char* text = "abc";
    EXPECT_EQ(Compare(ConstCString(text), ConstData(text, 1)), 0); // the same pointer
    // A NUL inside the data is a byte like any other.
    EXPECT_EQ(Compare(ConstCString("ab"), ConstData(std::string_view("ab\0", 3))), -1);
}

TEST(ConstDataTest, ConstCStringLengthAndBytes) {
    EXPECT_EQ(ConstCString("abc").Length(), 3U);
    EXPECT_EQ(ConstCString(nullptr).Length(), 0U);
    EXPECT_EQ(ConstData(ConstCString("abc")), ConstData("abc"));
    EXPECT_TRUE(ConstData(ConstCString(nullptr)).IsEmpty());
}

TEST(ConstDataTest, Trim) {
    // White space here is space, tab, carriage return and line feed. Inner spaces stay, and so do
    // bytes of 0x80 and above.
    const std::vector<std::vector<std::string>> cases = {
        // input, both sides, leading only
        {" \t\r\nab c \n", "ab c", "ab c \n"},     {"", "", ""}, {" \t ", "", ""},
        {"\v a \f", "\v a \f", "\v a \f"}, // vertical tab and form feed are not white space
        {"\xC2\xA0x ", "\xC2\xA0x", "\xC2\xA0x "},
    };
    for (const auto& c : cases) {
        const ConstData text(c[0]);
        EXPECT_EQ(MakeString(TrimAsciiWhitespace(text)), c[1]) << c[0];
        EXPECT_EQ(MakeString(TrimLeadingAsciiWhitespace(text)), c[2]) << c[0];
    }
}

TEST(ConstDataTest, CopyOutReturnsTheRestOfTheSource) {
    std::uint8_t room[4] = {'-', '-', '-', '-'};
    const ConstData source("abcdef");
    // The copy takes min(6, 4) = 4 bytes and returns the unread tail of the source, so a caller
    // can go on with the next block.
    const ConstData rest = source >> Data(room, 4);
    EXPECT_EQ(MakeString(ConstData(room, 4)), "abcd");
    EXPECT_EQ(MakeString(rest), "ef");

    std::uint8_t big[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
    EXPECT_TRUE((ConstData("ab") >> Data(big, 8)).IsEmpty());
    // The remaining dashes show that a short source is not padded with zeros.
    EXPECT_EQ(MakeString(ConstData(big, 8)), "ab------");
}

TEST(ConstDataTest, CopyInClipsAndReturnsTheRestOfTheRange) {
    std::uint8_t room[5] = {'-', '-', '-', '-', '-'};
    // This direction returns the unwritten part of the destination, whereas >> returns the unread
    // part of the source.
    const Data rest = Data(room, 5) << ConstData("abc");
    EXPECT_EQ(rest.Start(), room + 3);
    EXPECT_EQ(rest.Size(), 2U);
    EXPECT_EQ(MakeString(ConstData(room, 5)), "abc--");
    // Only two bytes fit, so 'z' is dropped and the 'c' of the earlier copy remains in the third
    // place.
    EXPECT_TRUE((Data(room, 2) << ConstData("xyz")).IsEmpty());
    EXPECT_EQ(MakeString(ConstData(room, 5)), "xyc--");
}

TEST(ConstDataTest, OverlappingCopyIsSafe) {
    std::string text = "abcdef";
    auto bytes = reinterpret_cast<std::uint8_t*>(text.data());
    // The source is bytes 0 to 3 and the destination bytes 2 to 5. A plain forward loop would read
    // back its own output and give "ababab"; the copy has to behave like memmove.
    Data(bytes + 2, 4) << ConstData(bytes, 4);
    EXPECT_EQ(text, "ababcd");
}

} // namespace
