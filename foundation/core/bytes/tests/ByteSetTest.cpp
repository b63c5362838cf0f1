// Tests of ByteSet: its word layout, membership over ranges and the set algebra.
#include "foundation/core/bytes/ByteSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ByteSetTest, BitLayout) {
    ByteSet set;
    set.Add(0);
    set.Add(33);
    set.Add(255);
    // Byte b is bit b % 32 of word b / 32. So 33 sets bit 1 of word 1 (0x2), and 255 sets bit 31
    // of word 7 (0x80000000).
    const ByteSet::Words expected = {0x1, 0x2, 0, 0, 0, 0, 0, 0x80000000};
    EXPECT_EQ(set.GetWords(), expected);
    EXPECT_TRUE(set.Contains(33));
    EXPECT_FALSE(set.Contains(32));
    set.Remove(33);
    EXPECT_FALSE(set.Contains(33));
    // Both ends of a range are included, even at 255, the highest byte.
    EXPECT_EQ(ByteSet::Range(0, 255), ByteSet::All());
    EXPECT_EQ(ByteSet::Of("ab"), ByteSet::Range('a', 'b'));
}

TEST(ByteSetTest, ContainsAllAndAnyOverRanges) {
    // Over an empty range ContainsAll is true even for the empty set, and ContainsAny is false
    // even for the full one.
    EXPECT_TRUE(ByteSet::None().ContainsAll(ConstData()));
    EXPECT_FALSE(ByteSet::All().ContainsAny(ConstData()));
    const ByteSet digits = ByteSet::Range('0', '9');
    EXPECT_TRUE(digits.ContainsAll("0123"));
    EXPECT_FALSE(digits.ContainsAll("01a3"));
    EXPECT_TRUE(digits.ContainsAny("ab3"));
    EXPECT_FALSE(digits.ContainsAny("abc"));
    EXPECT_TRUE(ByteSet::All().ContainsAll("\xFF\x00"));
}

TEST(ByteSetTest, Algebra) {
    // The samples include the empty and full sets, two ranges that overlap in m-z, and single
    // bytes on both sides of word edges, such as 0x1F and 0x20. The last one passes its length
    // because its first byte is zero and would end a C string.
    const std::vector<ByteSet> sets = {
        ByteSet(),
        ByteSet::All(),
        ByteSet::Range('a', 'z'),
        ByteSet::Range('m', 0xFF),
        ByteSet::Of(std::string_view("\x00\x1F\x20\x7F\x80", 5)),
    };
    // Every ordered pair is tried, including a set with itself, since difference and Complement
    // depend on the order.
    for (const ByteSet& a : sets) {
        for (const ByteSet& b : sets) {
            EXPECT_EQ(a - b, a & ~b);
            EXPECT_EQ(a ^ b, (a | b) - (a & b));
            EXPECT_EQ(a <= b, (a & b) == a);
            EXPECT_TRUE((a & b) <= a);
            EXPECT_TRUE(a <= (a | b));
            ByteSet complemented = a;
            // Complement keeps what b has and the set lacks, the reverse of -=. With a-z
            // complemented in 'm'-0xFF, 0x7B-0xFF remains.
            complemented.Complement(b);
            EXPECT_EQ(complemented, b - a);
            for (int byte = 0; byte < 256; ++byte) {
                const auto c = static_cast<std::uint8_t>(byte);
                EXPECT_EQ(complemented.Contains(c), b.Contains(c) && !a.Contains(c));
                EXPECT_EQ((a | b).Contains(c), a.Contains(c) || b.Contains(c));
            }
        }
    }
}

TEST(ByteSetTest, InPlaceOperations) {
    // Each step works on the result of the one before, so their order matters.
    ByteSet set = ByteSet::Range('a', 'c');
    set |= ByteSet::Of("x");
    EXPECT_EQ(set, ByteSet::Of("abcx"));
    // Removing 'z', which is not in the set, has no effect.
    set -= ByteSet::Of("bz");
    EXPECT_EQ(set, ByteSet::Of("acx"));
    set &= ByteSet::Of("cxy");
    EXPECT_EQ(set, ByteSet::Of("cx"));
    // 'x' is in both sets and drops out; 'y' is in one and comes in.
    set ^= ByteSet::Of("xy");
    EXPECT_EQ(set, ByteSet::Of("cy"));
    set.ChangeAll();
    EXPECT_EQ(set, ~ByteSet::Of("cy"));
    set.AddAll();
    EXPECT_EQ(set, ByteSet::All());
    set.RemoveAll();
    EXPECT_EQ(set, ByteSet::None());
}

TEST(ByteSetTest, ConstantSetsAreBuiltAtCompileTime) {
    // As a constexpr value this builds only while Range, the union and the complement can run at
    // compile time; the static assertions then check membership during the build.
    constexpr ByteSet letters = ByteSet::Range('a', 'z') | ByteSet::Range('A', 'Z');
    static_assert(letters.Contains('q') && !letters.Contains('0'));
    static_assert((~letters).Contains('0'));
    EXPECT_NE(letters, ByteSet());
}

} // namespace
