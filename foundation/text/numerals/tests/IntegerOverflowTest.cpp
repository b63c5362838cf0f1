// Tests of the overflow predicates: tables at the 32- and 64-bit limits, and every pair of 8-bit
// operands checked against the exact result computed in int.
#include "foundation/text/numerals/IntegerOverflow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using U64 = std::uint64_t;
using I64 = std::int64_t;
using U32 = std::uint32_t;
using I32 = std::int32_t;

// Compares the answers of overflow predicates with results known in advance. Most tests build a
// table of named rows, so the predicates run while the table is being built, and one checker then
// reports each mismatch by name. The tables probe wide types at the values where an answer flips,
// because trying every operand is out of reach there. The 8-bit test instead walks all 65536
// operand pairs and derives the expected answer from int arithmetic, which holds each exact
// result.
constexpr U64 u64Max = std::numeric_limits<U64>::max();
constexpr I64 i64Max = std::numeric_limits<I64>::max();
constexpr I64 i64Min = std::numeric_limits<I64>::min();
constexpr U32 u32Max = std::numeric_limits<U32>::max();
constexpr I32 i32Max = std::numeric_limits<I32>::max();
constexpr I32 i32Min = std::numeric_limits<I32>::min();

// `actual` is already the predicate's answer when the row is built, so a failure can show two
// booleans but not the operands. The name therefore has to spell the operation out.
struct Case {
    const char* name;
    bool actual;
    bool expected;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row of a table.
// The reported source position is the same for all of them, which leaves the name as the only way
// to find the row.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Operands of opposite sign cannot overflow a sum: max + min is -1 and fits, while max + 1 and min
// + -1 each miss by one. Both operand orders appear because a check may pick its bound from the
// sign of just one operand.
TEST(IntegerOverflowTest, AddAtTheLimits) {
    Check({
        {"u64 max + 0", CanAdd(u64Max, 0), true},
        {"u64 max + 1", CanAdd(u64Max, 1), false},
        {"u64 (max - 1) + 1", CanAdd(u64Max - 1, 1), true},
        {"u64 1 + max", CanAdd(U64{1}, u64Max), false},
        {"i64 max + 1", CanAdd(i64Max, 1), false},
        {"i64 max + 0", CanAdd(i64Max, 0), true},
        {"i64 max + min", CanAdd(i64Max, i64Min), true},
        {"i64 min + -1", CanAdd(i64Min, -1), false},
        {"i64 -1 + min", CanAdd(I64{-1}, i64Min), false},
        {"i64 min + max", CanAdd(i64Min, i64Max), true},
        {"i64 1 + max", CanAdd(I64{1}, i64Max), false},
        {"i64 -1 + max", CanAdd(I64{-1}, i64Max), true},
        {"long long max + 1", CanAdd(std::numeric_limits<long long>::max(), 1), false},
        {"u32 max + 1", CanAdd(u32Max, 1), false},
        {"i32 min + min", CanAdd(i32Min, i32Min), false},
    });
}

// A signed type has one more negative value than positive ones, so the limits are lopsided. 0 -
// min would be 2^63 and does not fit, but -1 - min is 2^63 - 1, exactly the maximum. In the other
// direction -1 - max is exactly the minimum, and -2 - max falls one below it.
TEST(IntegerOverflowTest, SubtractAtTheLimits) {
    Check({
        {"u64 0 - 1", CanSubtract(U64{0}, 1), false},
        {"u64 max - max", CanSubtract(u64Max, u64Max), true},
        {"i64 min - 1", CanSubtract(i64Min, 1), false},
        {"i64 min - 0", CanSubtract(i64Min, 0), true},
        {"i64 0 - min", CanSubtract(I64{0}, i64Min), false},
        {"i64 -1 - min", CanSubtract(I64{-1}, i64Min), true},
        {"i64 max - -1", CanSubtract(i64Max, -1), false},
        {"i64 0 - max", CanSubtract(I64{0}, i64Max), true},
        {"i64 -2 - max", CanSubtract(I64{-2}, i64Max), false},
        {"i64 -1 - max", CanSubtract(I64{-1}, i64Max), true},
        {"i64 max - min", CanSubtract(i64Max, i64Min), false},
        {"i32 min - 1", CanSubtract(i32Min, 1), false},
    });
}

// A signed product of magnitude 2^63 fits only when it is negative, so 2^31 and 2^32 pass with one
// minus sign and fail with none or two. 3037000499 is the largest integer whose square stays
// within 2^63 - 1; the next one already exceeds it. For u32, 65535 * 65537 is exactly 2^32 - 1.
TEST(IntegerOverflowTest, MultiplyAtTheLimits) {
    // The shift is done in 64 bits, since shifting a 32-bit int by 32 is undefined.
    constexpr U64 twoTo32 = U64{1} << 32;
    // The rows pairing -1 with the minimum matter to a check that works by division: min / -1
    // overflows by itself and can trap on common processors, so the test could crash there instead
    // of reporting a wrong answer.
    Check({
        {"u64 max * 1", CanMultiply(u64Max, 1), true},
        {"u64 max * 2", CanMultiply(u64Max, 2), false},
        {"u64 0 * max", CanMultiply(U64{0}, u64Max), true},
        {"u64 2^32 * 2^32", CanMultiply(twoTo32, twoTo32), false},
        {"u64 2^32 * (2^32 - 1)", CanMultiply(twoTo32, twoTo32 - 1), true},
        {"i64 -1 * min", CanMultiply(I64{-1}, i64Min), false},
        {"i64 min * -1", CanMultiply(i64Min, -1), false},
        {"i64 min * 1", CanMultiply(i64Min, 1), true},
        {"i64 -1 * max", CanMultiply(I64{-1}, i64Max), true},
        {"i64 2^31 * 2^32", CanMultiply(I64{1} << 31, I64{1} << 32), false},
        {"i64 -2^31 * 2^32", CanMultiply(-(I64{1} << 31), I64{1} << 32), true},
        {"i64 2^31 * -2^32", CanMultiply(I64{1} << 31, -(I64{1} << 32)), true},
        {"i64 -2^31 * -2^32", CanMultiply(-(I64{1} << 31), -(I64{1} << 32)), false},
        {"i64 3037000499^2", CanMultiply(I64{3037000499}, I64{3037000499}), true},
        {"i64 3037000500^2", CanMultiply(I64{3037000500}, I64{3037000500}), false},
        {"i64 -3037000500^2", CanMultiply(I64{-3037000500}, I64{-3037000500}), false},
        {"i64 min * 0", CanMultiply(i64Min, 0), true},
        {"i64 min * 2", CanMultiply(i64Min, 2), false},
        {"i32 -1 * min", CanMultiply(I32{-1}, i32Min), false},
        {"u32 65536 * 65536", CanMultiply(U32{65536}, U32{65536}), false},
        {"u32 65535 * 65537", CanMultiply(U32{65535}, U32{65537}), true},
    });
}

// The sense is the reverse of the Can... predicates for sums: true means that one more would not
// fit. Of the signed char rows, 127 is true and 126, which still has room for 1, is false.
TEST(IntegerOverflowTest, OverflowWithAdd) {
    Check({
        {"signed char 127", CanOverflowWithAdd(std::int8_t{127}), true},
        {"signed char 126", CanOverflowWithAdd(std::int8_t{126}), false},
        {"u32 max", CanOverflowWithAdd(u32Max), true},
        {"u64 max - 1", CanOverflowWithAdd(u64Max - 1), false},
        {"i64 max", CanOverflowWithAdd(i64Max), true},
    });
}

// The suffix names the type the result must fit, not the type of the operands, and the letters in
// parentheses give the operand order. For example, -1 + 2^31 is 2147483647 and fits I32, while 0 +
// 2^31 is one too many.
TEST(IntegerOverflowTest, MixedSignAtTheLimits) {
    // One above the I32 maximum and equal to the magnitude of its minimum, so signed results tip
    // over here in both directions.
    constexpr U32 twoTo31 = U32{1} << 31;
    // U64{i64Max} compiles because i64Max is a constant whose value fits; braces would reject the
    // same conversion of a run-time value. Several rows land exactly on a limit: i32 min + u32 max
    // is 2147483647, and u32 max - 1 - max is 2147483647 too, whereas u32 max - max is 2147483648
    // and fails.
    Check({
        {"AddSigned -1 + 2^31", CanAddSigned(I32{-1}, twoTo31), true},
        {"AddSigned 0 + 2^31", CanAddSigned(I32{0}, twoTo31), false},
        {"AddSigned min + u32 max", CanAddSigned(i32Min, u32Max), true},
        {"AddSigned 64 min + u64 max", CanAddSigned(i64Min, u64Max), true},
        {"AddSigned 64 1 + 2^63 - 1", CanAddSigned(I64{1}, U64{i64Max}), false},
        {"AddUnsigned -1 + 0", CanAddUnsigned(I32{-1}, U32{0}), false},
        {"AddUnsigned -1 + 1", CanAddUnsigned(I32{-1}, U32{1}), true},
        {"AddUnsigned max + 2^31", CanAddUnsigned(i32Max, twoTo31), true},
        {"AddUnsigned max + 2^31 + 1", CanAddUnsigned(i32Max, twoTo31 + 1), false},
        {"AddUnsigned min + 2^31", CanAddUnsigned(i32Min, twoTo31), true},
        {"AddUnsigned min + 2^31 - 1", CanAddUnsigned(i32Min, twoTo31 - 1), false},
        {"SubtractSigned(S,U) 0 - 2^31", CanSubtractSigned(I32{0}, twoTo31), true},
        {"SubtractSigned(S,U) 0 - (2^31 + 1)", CanSubtractSigned(I32{0}, twoTo31 + 1), false},
        {"SubtractSigned(S,U) max - u32 max", CanSubtractSigned(i32Max, u32Max), true},
        {"SubtractSigned(S,U) -1 - 2^31", CanSubtractSigned(I32{-1}, twoTo31), false},
        {"SubtractSigned(U,S) 2^31 - 1", CanSubtractSigned(twoTo31, I32{1}), true},
        {"SubtractSigned(U,S) 2^31 - 0", CanSubtractSigned(twoTo31, I32{0}), false},
        {"SubtractSigned(U,S) 0 - max", CanSubtractSigned(U32{0}, i32Max), true},
        {"SubtractSigned(U,S) 0 - min", CanSubtractSigned(U32{0}, i32Min), false},
        {"SubtractSigned(U,S) 0 - -max", CanSubtractSigned(U32{0}, -i32Max), true},
        {"SubtractSigned(U,S) 1 - -max", CanSubtractSigned(U32{1}, -i32Max), false},
        {"SubtractSigned(U,S) u32 max - max", CanSubtractSigned(u32Max, i32Max), false},
        {"SubtractSigned(U,S) u32 max - 1 - max", CanSubtractSigned(u32Max - 1, i32Max), true},
        {"SubtractSigned(U,S) 64 2^63 - 1", CanSubtractSigned(U64{1} << 63, I64{1}), true},
        {"SubtractSigned(U,U) 2^31 - 1", CanSubtractSigned(twoTo31, U32{1}), true},
        {"SubtractSigned(U,U) 0 - 2^31", CanSubtractSigned(U32{0}, twoTo31), true},
        {"SubtractSigned(U,U) 0 - (2^31 + 1)", CanSubtractSigned(U32{0}, twoTo31 + 1), false},
        {"SubtractSigned(U,U) u32 max - 0", CanSubtractSigned(u32Max, U32{0}), false},
        {"SubtractSigned(U,U) 64 0 - 2^63", CanSubtractSigned(U64{0}, U64{1} << 63), true},
        {"SubtractUnsigned(S,U) 5 - 5", CanSubtractUnsigned(I32{5}, U32{5}), true},
        {"SubtractUnsigned(S,U) 5 - 6", CanSubtractUnsigned(I32{5}, U32{6}), false},
        {"SubtractUnsigned(S,U) -1 - 0", CanSubtractUnsigned(I32{-1}, U32{0}), false},
        {"SubtractUnsigned(U,S) 0 - -1", CanSubtractUnsigned(U32{0}, I32{-1}), true},
        {"SubtractUnsigned(U,S) u32 max - -1", CanSubtractUnsigned(u32Max, I32{-1}), false},
        {"SubtractUnsigned(U,S) 5 - 6", CanSubtractUnsigned(U32{5}, I32{6}), false},
        {"SubtractUnsigned(U,S) 2^31 - 1 - min", CanSubtractUnsigned(twoTo31 - 1, i32Min), true},
        {"SubtractUnsigned(U,S) 2^31 - min", CanSubtractUnsigned(twoTo31, i32Min), false},
        {"SubtractUnsigned(U,S) 64 0 - min", CanSubtractUnsigned(U64{0}, i64Min), true},
    });
}

// Whether `exact` lies in the range of T.
template <class T>
bool Fits(int exact) {
    // T must be narrower than int. Its limits then promote to int and a negative `exact` stays
    // negative; with a 32-bit unsigned T, -1 would be converted to 4294967295 and appear to fit.
    return exact >= std::numeric_limits<T>::min() && exact <= std::numeric_limits<T>::max();
}

// Every predicate over every pair of 8-bit operands, against the exact result in int.
TEST(IntegerOverflowTest, EveryEightBitPair) {
    using S = std::int8_t;
    using U = std::uint8_t;
    // The counters are int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            // Each bit pattern is read once as unsigned and once as signed, so one pair of
            // counters drives all the operand mixes: x = 200 gives ua = 200 and sa = -56.
            const U ua = static_cast<U>(x), ub = static_cast<U>(y);
            const S sa = static_cast<S>(ua), sb = static_cast<S>(ub);
            // The assertions below compare only booleans, so this is what puts the operands into a
            // failure message.
            SCOPED_TRACE(testing::Message() << "x=" << x << " y=" << y);
            // ASSERT_EQ leaves the test at the first wrong pair, where a broken predicate could
            // otherwise print thousands of failures. The operands promote to int before the
            // arithmetic, so 255 + 255 reaches Fits as 510, not as a wrapped 254.
            ASSERT_EQ(CanAdd(ua, ub), Fits<U>(ua + ub));
            ASSERT_EQ(CanSubtract(ua, ub), Fits<U>(ua - ub));
            ASSERT_EQ(CanMultiply(ua, ub), Fits<U>(ua * ub));
            ASSERT_EQ(CanAdd(sa, sb), Fits<S>(sa + sb));
            ASSERT_EQ(CanSubtract(sa, sb), Fits<S>(sa - sb));
            ASSERT_EQ(CanMultiply(sa, sb), Fits<S>(sa * sb));
            // With x = 255 and y = 128, sa is -1 and ub is 128, so the sum 127 fits both S and U.
            ASSERT_EQ(CanAddSigned(sa, ub), Fits<S>(sa + ub));
            ASSERT_EQ(CanAddUnsigned(sa, ub), Fits<U>(sa + ub));
            ASSERT_EQ(CanSubtractSigned(sa, ub), Fits<S>(sa - ub));
            ASSERT_EQ(CanSubtractSigned(ua, sb), Fits<S>(ua - sb));
            // Two unsigned operands with a signed result: 0 - 128 is -128 and fits, 128 - 0 does
            // not.
            ASSERT_EQ(CanSubtractSigned(ua, ub), Fits<S>(ua - ub));
            ASSERT_EQ(CanSubtractUnsigned(sa, ub), Fits<U>(sa - ub));
            ASSERT_EQ(CanSubtractUnsigned(ua, sb), Fits<U>(ua - sb));
        }
    }
}

// 16-bit operands promote to int, where a careless product could overflow: spot checks.
TEST(IntegerOverflowTest, SixteenBitProductsAtTheLimits) {
    using U16 = std::uint16_t;
    using I16 = std::int16_t;
    // 65535 * 65535 is 4294836225, more than a 32-bit int holds, so multiplying two promoted U16
    // values directly would be undefined signed overflow. The other rows straddle the limits: 255
    // * 257 is 65535 and fits, 256 * 256 is one more and does not.
    Check({
        {"u16 255 * 257", CanMultiply(U16{255}, U16{257}), true},
        {"u16 256 * 256", CanMultiply(U16{256}, U16{256}), false},
        {"u16 max * max", CanMultiply(U16{65535}, U16{65535}), false},
        {"i16 -1 * min", CanMultiply(I16{-1}, I16{-32768}), false},
        {"i16 -128 * 256", CanMultiply(I16{-128}, I16{256}), true},
        {"i16 128 * 256", CanMultiply(I16{128}, I16{256}), false},
        {"AddUnsigned i16 -1 + u16 max", CanAddUnsigned(I16{-1}, U16{65535}), true},
        {"SubtractSigned u16 0 - u16 max", CanSubtractSigned(U16{0}, U16{65535}), false},
    });
}

} // namespace
