// Tests of the search over separate ranges: the listed cases, and every occurrence found at
// every way of cutting a text into two or three pieces, compared with a plain scan.
#include "foundation/core/search/MatchLoop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The end offsets, in the whole text, of every occurrence (overlapping ones included).
std::vector<std::size_t> PlainScan(std::string_view text, std::string_view pattern) {
    std::vector<std::size_t> ends;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos;
         at = text.find(pattern, at + 1))
        ends.push_back(at + pattern.size());
    return ends;
}

// The same through a MatchLoop fed the pieces in order, collecting every match with operator++.
std::vector<std::size_t> LoopScan(const std::vector<std::string_view>& pieces,
                                  std::string_view pattern) {
    PatternMatcher matcher{ConstData(pattern)};
    MatchLoop loop(matcher);
    std::vector<std::size_t> ends;
    std::size_t offset = 0;
    for (std::string_view piece : pieces) {
        for (loop.Continue(ConstData(piece)); loop.Found(); ++loop)
            ends.push_back(offset + loop.MatchEnd());
        offset += piece.size();
    }
    return ends;
}

// Pseudo-random text over a small alphabet, so that partial matches are frequent.
std::string SampleText(std::size_t length, std::string_view alphabet, std::uint32_t seed) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245U + 12345U;
        text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
    }
    return text;
}

TEST(MatchLoopTest, MatchSpanningTwoRangesEndsInTheSecond) {
    PatternMatcher matcher(ConstData("abc"));
    MatchLoop loop(matcher, ConstData("xxab"));
    EXPECT_FALSE(loop.Found());
    loop.Continue(ConstData("cyy"));
    ASSERT_TRUE(loop.Found());
    EXPECT_EQ(loop.MatchEnd(), 1U);
    ++loop;
    EXPECT_FALSE(loop.Found());
}

TEST(MatchLoopTest, InterruptedPatternDoesNotMatchAndEmptyRangesChangeNothing) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_TRUE(LoopScan(Pieces{"ab", "x", "c"}, "abc").empty());
    EXPECT_EQ(LoopScan(Pieces{"a", "", "b", "", "", "c"}, "abc"), std::vector<std::size_t>{3});
    EXPECT_EQ(LoopScan(Pieces{"", "abc", ""}, "abc"), std::vector<std::size_t>{3});
}

TEST(MatchLoopTest, OverlappingOccurrencesAreAllFound) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(LoopScan(Pieces{"aaa"}, "aa"), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(LoopScan(Pieces{"a", "a", "a"}, "aa"), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(LoopScan(Pieces{"abababa"}, "aba"), (std::vector<std::size_t>{3, 5, 7}));
}

TEST(MatchLoopTest, StartForgetsTheEarlierText) {
    PatternMatcher matcher(ConstData("abc"));
    MatchLoop loop(matcher, ConstData("ab"));
    loop.Start(ConstData("c"));
    EXPECT_FALSE(loop.Found());
    loop.Continue(ConstData("abc"));
    EXPECT_TRUE(loop.Found());
}

TEST(MatchLoopTest, EveryOccurrenceAtEveryCutIntoTwoOrThreePieces) {
    const std::string_view patterns[] = {"a", "ab", "aa", "aab", "abab", "abba", "baaab", "abcab"};
    for (std::string_view pattern : patterns) {
        for (std::uint32_t seed : {1U, 2U, 3U}) {
            const std::string text = SampleText(24, "abc", seed);
            const std::string_view view(text);
            const std::vector<std::size_t> expected = PlainScan(view, pattern);
            for (std::size_t i = 0; i <= view.size(); ++i) {
                for (std::size_t j = i; j <= view.size(); ++j) {
                    const std::vector<std::string_view> pieces = {
                        view.substr(0, i), view.substr(i, j - i), view.substr(j)};
                    ASSERT_EQ(LoopScan(pieces, pattern), expected)
                        << "pattern " << pattern << " text " << text << " cuts " << i << ',' << j;
                }
            }
        }
    }
}

TEST(MatchLoopTest, PatternLongerThan255BytesIsFoundAcrossEveryCut) {
    // Distinct bytes near the front make the capped skips matter.
    std::string pattern = "xz" + std::string(298, 'y') + "w";
    const std::string text = "yyy" + std::string(300, 'y') + pattern + "yy" + pattern;
    const std::string_view view(text);
    const std::vector<std::size_t> expected = PlainScan(view, pattern);
    ASSERT_EQ(expected.size(), 2U);
    for (std::size_t cut = 0; cut <= view.size(); ++cut)
        ASSERT_EQ(LoopScan({view.substr(0, cut), view.substr(cut)}, pattern), expected) << cut;
}

TEST(MatchLoopTest, IdleAndPatternlessLoopsFindNothing) {
    PatternMatcher matcher(ConstData("ab"));
    MatchLoop idle(matcher);
    EXPECT_FALSE(idle.Found());
    ++idle;
    EXPECT_FALSE(idle.Found());

    PatternMatcher noPattern;
    MatchLoop loop(noPattern, ConstData("anything"));
    EXPECT_FALSE(loop.Found());
    ++loop;
    EXPECT_FALSE(loop.Found());
}

TEST(MatchLoopTest, RopeContains) {
    struct Case {
        std::vector<std::string_view> pieces;
        std::string_view pattern;
        bool expected;
    };
    const Case cases[] = {
        {{"xxab", "cyy"}, "abc", true},
        {{"ab", "x", "c"}, "abc", false},
        {{"", ""}, "", true},
        {{}, "a", false},
        {{"hello ", "wor", "ld"}, "o world", true},
        {{"hello ", "wor", "ld"}, "worlds", false},
    };
    for (const Case& c : cases) {
        std::vector<ConstData> pieces;
        for (std::string_view piece : c.pieces)
            pieces.emplace_back(piece);
        const ConstDataRopeReference rope(pieces.data(), pieces.data() + pieces.size());
        EXPECT_EQ(RopeContains(rope, ConstData(c.pattern)), c.expected) << c.pattern;
    }
}

} // namespace
