// Building text: concatenation, Join and Replace, including the single allocation where the
// final length is known.
#include "foundation/text/textops/TextBuilding.h"

#include "foundation/text/textops/tests/TextOpsTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

template <class E>
class TextBuilding : public ::testing::Test {};
TYPED_TEST_SUITE(TextBuilding, UnicodeEncodings);

TYPED_TEST(TextBuilding, ConcatenationIsAllocatedOnce) {
    const Text<TypeParam> ab("ab"), cd("cd");
    EXPECT_EQ(Narrow((ab.Ref() + cd.Ref()).Ref()), "abcd");
    EXPECT_TRUE((UStringRef<TypeParam>() + UStringRef<TypeParam>()).IsEmpty());

    const Text<TypeParam> forty(std::string(40, 'x')), fifty(std::string(50, 'y'));
    const AutoUString<TypeParam> joined = forty.Ref() + fifty.Ref();
    EXPECT_EQ(Narrow(joined.Ref()), std::string(40, 'x') + std::string(50, 'y'));
    EXPECT_EQ(joined.CapacityInUnits(), 90u);
}

TYPED_TEST(TextBuilding, JoinVectors) {
    using Ref = UStringRef<TypeParam>;
    const Text<TypeParam> a("a"), b("b"), c("c"), sep(", ");
    EXPECT_TRUE(Join(std::vector<Ref>{}, sep.Ref()).IsEmpty());
    EXPECT_EQ(Narrow(Join(std::vector<Ref>{a.Ref()}, sep.Ref()).Ref()), "a");
    EXPECT_EQ(Narrow(Join(std::vector<Ref>{a.Ref(), b.Ref(), c.Ref()}, sep.Ref()).Ref()),
              "a, b, c");
    EXPECT_EQ(Narrow(Join(std::vector<Ref>{Ref(), a.Ref(), Ref()}, sep.Ref()).Ref()), ", a, ");

    std::vector<CopiedUString<TypeParam>> copies;
    copies.emplace_back(b.Ref());
    copies.emplace_back(a.Ref());
    EXPECT_EQ(Narrow(Join(copies, Text<TypeParam>("").Ref()).Ref()), "ba");
}

TYPED_TEST(TextBuilding, JoinSetsInAscendingOrder) {
    using Ref = UStringRef<TypeParam>;
    const Text<TypeParam> a("a"), b("b"), comma(",");
    EXPECT_EQ(Narrow(Join(std::set<Ref>{b.Ref(), a.Ref()}, comma.Ref()).Ref()), "a,b");

    std::set<CopiedUString<TypeParam>> copies;
    copies.emplace(b.Ref());
    copies.emplace(a.Ref());
    copies.emplace(b.Ref());
    EXPECT_EQ(Narrow(Join(copies, comma.Ref()).Ref()), "a,b");
}

TYPED_TEST(TextBuilding, JoinIsAllocatedOnce) {
    using Ref = UStringRef<TypeParam>;
    const Text<TypeParam> piece(std::string(30, 'p')), sep("--");
    const AutoUString<TypeParam> joined =
        Join(std::vector<Ref>{piece.Ref(), piece.Ref(), piece.Ref()}, sep.Ref());
    EXPECT_EQ(joined.SizeInUnits(), 94u);
    EXPECT_EQ(joined.CapacityInUnits(), 94u);
}

TYPED_TEST(TextBuilding, Replace) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    } const cases[] = {
        {"aaa", "aa", "b", "ba"},      {"abc", "", "x", "abc"},  {"a-b-c", "-", "+", "a+b+c"},
        {"abab", "ab", "", ""},        {"xyz", "q", "r", "xyz"}, {"", "a", "b", ""},
        {"aXbX", "X", "XX", "aXXbXX"}, {"abc", "abc", "", ""},   {"ab", "abc", "x", "ab"},
    };
    for (const Case& c : cases) {
        const Text<TypeParam> text(c.text), pattern(c.pattern), replacement(c.replacement);
        EXPECT_EQ(Narrow(Replace(text.Ref(), pattern.Ref(), replacement.Ref()).Ref()), c.expected)
            << '"' << c.text << "\": \"" << c.pattern << "\" -> \"" << c.replacement << '"';
    }
}

TEST(TextBuilding, ReplaceGrowsBeyondItsFirstStorage) {
    std::string text, expected;
    for (int i = 0; i < 200; ++i) {
        text += "a.";
        expected += "a<dot>";
    }
    EXPECT_EQ(Narrow(Replace(Text<UTF8>(text).Ref(), U8("."), U8("<dot>")).Ref()), expected);
}

} // namespace
