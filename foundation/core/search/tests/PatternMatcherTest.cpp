// Tests of the Horspool skip table.
#include "foundation/core/search/PatternMatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PatternMatcherTest, SkipIsTheDistanceToTheRightmostEarlierOccurrence) {
    PatternMatcher matcher(ConstData("abcab"));
    EXPECT_EQ(matcher.Skip('a'), 1U); // index 3
    EXPECT_EQ(matcher.Skip('b'), 3U); // index 1: the last position does not count
    EXPECT_EQ(matcher.Skip('c'), 2U);
    EXPECT_EQ(matcher.Skip('z'), 5U);
    EXPECT_EQ(MakeString(matcher.Target()), "abcab");
}

TEST(PatternMatcherTest, SkipsOfLongPatternsAreCappedAt255) {
    // 'x' occurs only at the front, 299 positions before the last one.
    const std::string pattern = "x" + std::string(299, 'y');
    PatternMatcher matcher{ConstData(pattern)};
    EXPECT_EQ(matcher.Skip('x'), 255U);
    EXPECT_EQ(matcher.Skip('q'), 255U);
    EXPECT_EQ(matcher.Skip('y'), 1U);
}

TEST(PatternMatcherTest, EmptyPatternIsRejected) {
    PatternMatcher matcher;
    EXPECT_THROW(matcher.SetTarget(ConstData()), EmptySearchPattern);
    matcher.SetTarget(ConstData("q"));
    EXPECT_THROW(matcher.SetTarget(ConstData("")), EmptySearchPattern);
    // A failed SetTarget keeps the earlier pattern.
    EXPECT_EQ(MakeString(matcher.Target()), "q");
    EXPECT_EQ(matcher.Skip('q'), 1U);
}

} // namespace
