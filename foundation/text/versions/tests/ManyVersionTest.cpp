// Tests of version equality, order, dominance, conflict and part-wise maximum and minimum, on
// full 128-part versions and on views of different lengths.
#include "foundation/text/versions/ManyVersion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Parts = std::vector<std::uint32_t>;

Parts Meaningful(ConstManyVersionRef version) {
    const ConstManyVersionRef trimmed = WithoutTrailingZeroes(version);
    return Parts(trimmed.begin(), trimmed.end());
}

ConstManyVersionRef View(const Parts& parts) {
    return ConstManyVersionRef(parts.data(), parts.data() + parts.size());
}

// The expected answers of every relation for one ordered pair.
struct RelationCase {
    Parts a;
    Parts b;
    bool equal;
    bool lessOrEqual;
    bool dominates;
    bool strictlyDominates;
    bool conflicts;
};

void CheckRelations(const RelationCase& c, ConstManyVersionRef a, ConstManyVersionRef b) {
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(a <= b, c.lessOrEqual);
    EXPECT_EQ(Dominates(a, b), c.dominates);
    EXPECT_EQ(StrictlyDominates(a, b), c.strictlyDominates);
    EXPECT_EQ(Conflicts(a, b), c.conflicts);
}

std::string Describe(const Parts& a, const Parts& b) {
    std::string text;
    for (auto part : a)
        text += std::to_string(part) + ",";
    text += " vs ";
    for (auto part : b)
        text += std::to_string(part) + ",";
    return text;
}

const std::vector<RelationCase> relationCases = {
    // a, b, ==, <=, dominates, strictly dominates, conflicts
    {{1, 2}, {1, 2, 0}, true, true, true, false, false},
    {{1, 2}, {1, 3}, false, true, false, false, false},
    {{1, 3}, {1, 2}, false, false, true, true, false},
    {{1, 3}, {1, 2, 5}, false, false, false, false, true},
    {{1, 2, 5}, {1, 3}, false, true, false, false, true},
    {{2, 1}, {1, 1}, false, false, true, true, false},
    {{1, 1}, {1, 1}, true, true, true, false, false},
    {{2, 0}, {1, 1}, false, false, false, false, true},
    {{1, 1}, {2, 0}, false, true, false, false, true},
    {{0, 0, 1}, {0, 1}, false, true, false, false, true},
    {{}, {}, true, true, true, false, false},
    {{}, {0, 0, 3}, false, true, false, false, false},
    {{0, 0, 3}, {}, false, false, true, true, false},
};

TEST(ManyVersionTest, RelationsOfFullVersions) {
    for (const RelationCase& c : relationCases) {
        SCOPED_TRACE(Describe(c.a, c.b));
        CheckRelations(c, ManyVersion(View(c.a)), ManyVersion(View(c.b)));
    }
}

TEST(ManyVersionTest, RelationsOfViewsOfTheirOwnLength) {
    // The same answers when each view ends with its last listed part: missing parts are zeros.
    for (const RelationCase& c : relationCases) {
        SCOPED_TRACE(Describe(c.a, c.b));
        CheckRelations(c, View(c.a), View(c.b));
    }
}

TEST(ManyVersionTest, LongerViewWithTrailingZeroesIsNotStrictlyNewer) {
    const Parts longer = {1, 1, 0};
    const Parts shorter = {1, 1};
    EXPECT_TRUE(View(longer) == View(shorter));
    EXPECT_FALSE(StrictlyDominates(View(longer), View(shorter)));
    EXPECT_FALSE(StrictlyDominates(View(shorter), View(longer)));
    EXPECT_TRUE(StrictlyDominates(View({1, 1, 3}), View(shorter)));
}

TEST(ManyVersionTest, SupAndInf) {
    EXPECT_EQ(Meaningful(Sup(ManyVersion{1, 5}, ManyVersion{2, 3})), (Parts{2, 5}));
    EXPECT_EQ(Meaningful(Inf(ManyVersion{1, 5}, ManyVersion{2, 3})), (Parts{1, 3}));
    EXPECT_EQ(Meaningful(Sup(ManyVersion{}, ManyVersion{0, 4})), (Parts{0, 4}));
    EXPECT_EQ(Meaningful(Inf(ManyVersion{}, ManyVersion{0, 4})), Parts{});

    // Views of different lengths: a missing part is 0, so the minimum there is 0.
    const Parts longer = {1, 5, 7};
    const Parts shorter = {2};
    EXPECT_EQ(Meaningful(Sup(View(longer), View(shorter))), (Parts{2, 5, 7}));
    EXPECT_EQ(Meaningful(Sup(View(shorter), View(longer))), (Parts{2, 5, 7}));
    EXPECT_EQ(Meaningful(Inf(View(longer), View(shorter))), (Parts{1}));
}

TEST(ManyVersionTest, SupWritesAtMost128Parts) {
    ManyVersionOfSize<130> wide;
    wide[127] = 1;
    wide[129] = 2;
    const ManyVersion sup = Sup(wide, ManyVersion{3});
    EXPECT_EQ(sup[0], 3U);
    EXPECT_EQ(sup[127], 1U);
}

TEST(ManyVersionTest, WithoutTrailingZeroes) {
    EXPECT_EQ(WithoutTrailingZeroes(ManyVersion{1, 0, 2, 0, 0}).size(), 3U);
    EXPECT_TRUE(WithoutTrailingZeroes(ManyVersion{}).empty());
    EXPECT_TRUE(WithoutTrailingZeroes(ConstManyVersionRef()).empty());
}

TEST(ManyVersionTest, ConstructionRefusesMoreThanItsParts) {
    EXPECT_THROW((ManyVersionOfSize<2>{1, 2, 3}), RequiredValueWouldOverflow);
    const Parts three = {1, 2, 3};
    EXPECT_THROW(ManyVersionOfSize<2>(View(three)), RequiredValueWouldOverflow);
    const Parts zeroTail = {1, 2, 0};
    EXPECT_EQ(Meaningful(ManyVersionOfSize<2>(View(zeroTail))), (Parts{1, 2}));
}

// Over every version of three parts from 0 to 2, the relations must agree with their meaning:
// the order is total and agrees with equality, dominance is the part-wise order, conflict is
// "neither dominates", and Sup and Inf bound both operands.
TEST(ManyVersionTest, RelationsAgreeWithTheirMeaningOnAllSmallVersions) {
    std::vector<ManyVersion> versions;
    for (std::uint32_t x = 0; x < 3; ++x)
        for (std::uint32_t y = 0; y < 3; ++y)
            for (std::uint32_t z = 0; z < 3; ++z)
                versions.push_back(ManyVersion{x, y, z});
    for (const ManyVersion& a : versions) {
        for (const ManyVersion& b : versions) {
            SCOPED_TRACE(Describe(Meaningful(a), Meaningful(b)));
            bool partWise = true;
            for (std::size_t i = 0; i < 3; ++i)
                partWise = partWise && a[i] >= b[i];
            ASSERT_EQ(Dominates(a, b), partWise);
            ASSERT_TRUE(a <= b || b <= a);
            ASSERT_EQ(a == b, (a <= b) && (b <= a));
            ASSERT_EQ(StrictlyDominates(a, b), Dominates(a, b) && !(a == b));
            ASSERT_EQ(Conflicts(a, b), !Dominates(a, b) && !Dominates(b, a));
            if (Dominates(a, b)) {
                ASSERT_TRUE(b <= a);
            }
            const ManyVersion sup = Sup(a, b);
            const ManyVersion inf = Inf(a, b);
            ASSERT_TRUE(Dominates(sup, a) && Dominates(sup, b));
            ASSERT_TRUE(Dominates(a, inf) && Dominates(b, inf));
        }
    }
}

} // namespace
