// Bit sets: reading and writing binary digits, single positions, the lowest and highest
// positions, shifts that must not lose positions, the set operators and the iteration over the
// positions of a set.
#include "relevance/types/numeric/BitSet.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using corevocabulary::BytesOf;
using corevocabulary::Literal;

namespace {

constexpr std::uint64_t allOnes = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t top = std::uint64_t{1} << 63;
constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// The word read from `text`, or nothing when the text has no set.
std::optional<std::uint64_t> Read(const std::string& text) {
    try {
        return StringAsBitSet(Literal(text)).Word();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

template <class F>
std::optional<std::uint64_t> Shifted(F shift, std::int64_t n, std::uint64_t word) {
    try {
        return shift(integer(n), Of{}, bit_set(word)).Word();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

std::vector<std::int64_t> OneBits(one_bit_iterator& iterator, std::uint64_t word) {
    std::vector<std::int64_t> positions;
    const bit_set set(word);
    try {
        positions.push_back(iterator.First(Of{}, set).Value());
        for (;;)
            positions.push_back(iterator.Next(Of{}, set).Value());
    } catch (const NoSuchObject&) {
    }
    return positions;
}

} // namespace

TEST(BitSet, ReadsBinaryDigitsMostSignificantFirst) {
    const std::string sixtyFourOnes(64, '1');
    struct Case {
        std::string text;
        std::optional<std::uint64_t> word;
    } const cases[] = {
        {"0000101", 5},
        {"1011", 11},
        {"", 0},
        {"0000", 0},
        {"1", 1},
        {sixtyFourOnes, allOnes},
        {"0" + sixtyFourOnes, allOnes},
        {std::string(100, '0') + "1" + std::string(63, '0'), top},
        {"1" + sixtyFourOnes, std::nullopt},
        {"102", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {"0x1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.word) << '"' << c.text << '"';
}

TEST(BitSet, WritesDigitsWithAndWithoutPadding) {
    EXPECT_EQ(BytesOf(BitSetAsString(bit_set(0))), "");
    EXPECT_EQ(BytesOf(BitSetAsString(bit_set(5))), "101");
    EXPECT_EQ(BytesOf(BitSetAsString(bit_set(1))), "1");
    EXPECT_EQ(BytesOf(BitSetAsString(bit_set(top))), "1" + std::string(63, '0'));
    EXPECT_EQ(BytesOf(BitSetAsString(bit_set(allOnes))), std::string(64, '1'));
    EXPECT_EQ(BytesOf(PaddedBitsString(bit_set(1))), std::string(63, '0') + "1");
    EXPECT_EQ(BytesOf(PaddedBitsString(bit_set(0))), std::string(64, '0'));
    EXPECT_EQ(BytesOf(PaddedBitsString(bit_set(top | 2))), "1" + std::string(61, '0') + "10");
    for (const std::uint64_t word :
         {std::uint64_t{0}, std::uint64_t{5}, top, allOnes, std::uint64_t{0x8000000100000001}}) {
        EXPECT_EQ(Read(BytesOf(BitSetAsString(bit_set(word)))), word) << word;
        EXPECT_EQ(Read(BytesOf(PaddedBitsString(bit_set(word)))), word) << word;
    }
}

TEST(BitSet, IntegerCastsKeepAllSixtyFourBits) {
    EXPECT_EQ(IntegerAsBitSet(integer(-1)).Word(), allOnes);
    EXPECT_EQ(BitSetAsInteger(IntegerAsBitSet(integer(-1))).Value(), -1);
    EXPECT_EQ(IntegerAsBitSet(integer(least)).Word(), top);
    EXPECT_EQ(BitSetAsInteger(bit_set(top)).Value(), least);
    EXPECT_EQ(BitSetAsInteger(bit_set(5)).Value(), 5);
}

TEST(BitSet, SinglePositionsAreZeroToSixtyThree) {
    EXPECT_EQ(NumberedBit(integer(0)).Word(), 1U);
    EXPECT_EQ(NumberedBit(integer(63)).Word(), top);
    EXPECT_TRUE(Bit(integer(2), Of{}, bit_set(5)));
    EXPECT_FALSE(Bit(integer(1), Of{}, bit_set(5)));
    EXPECT_TRUE(Bit(integer(63), Of{}, bit_set(top)));
    for (const std::int64_t n : {std::int64_t{-1}, std::int64_t{64}, least, greatest}) {
        EXPECT_THROW(NumberedBit(integer(n)), NoSuchObject) << n;
        EXPECT_THROW(Bit(integer(n), Of{}, bit_set(allOnes)), NoSuchObject) << n;
    }
}

TEST(BitSet, LowestAndHighestPositions) {
    EXPECT_EQ(LeastSignificantOneBit(bit_set(0b1010)).Value(), 1);
    EXPECT_EQ(MostSignificantOneBit(bit_set(0b1010)).Value(), 3);
    EXPECT_EQ(LeastSignificantOneBit(bit_set(top)).Value(), 63);
    EXPECT_EQ(MostSignificantOneBit(bit_set(1)).Value(), 0);
    EXPECT_THROW(LeastSignificantOneBit(bit_set(0)), NoSuchObject);
    EXPECT_THROW(MostSignificantOneBit(bit_set(0)), NoSuchObject);
}

TEST(BitSet, ShiftsMovePositionsAndRefuseToLoseHighOnes) {
    using Shift = bit_set (*)(const integer&, Of, const bit_set&);
    const Shift right = &RightShift;
    const Shift left = &LeftShift;
    struct Case {
        const char* name;
        Shift shift;
        std::int64_t n;
        std::uint64_t word;
        std::optional<std::uint64_t> result;
    } const cases[] = {
        {"right 1 of 0b110", right, 1, 0b110, 0b11},
        {"right 0", right, 0, 0b110, 0b110},
        {"right 2 drops low positions", right, 2, 0b111, 0b1},
        {"right 64 of bit 63", right, 64, top, 0},
        {"right 63 of bit 63", right, 63, top, 1},
        {"right greatest", right, greatest, allOnes, 0},
        {"right -1 of bit 62", right, -1, top >> 1, top},
        {"right -1 of bit 63", right, -1, top, std::nullopt},
        {"right -63 of bit 0", right, -63, 1, top},
        {"right -64 of bit 0", right, -64, 1, std::nullopt},
        {"right least of empty", right, least, 0, 0},
        {"right least of bit 0", right, least, 1, std::nullopt},
        {"left 1 of bit 63", left, 1, top, std::nullopt},
        {"left 1 of 0b11", left, 1, 0b11, 0b110},
        {"left 63 of bit 0", left, 63, 1, top},
        {"left 64 of bit 0", left, 64, 1, std::nullopt},
        {"left greatest of empty", left, greatest, 0, 0},
        {"left greatest of bit 0", left, greatest, 1, std::nullopt},
        {"left 0", left, 0, 0b101, 0b101},
        {"left -1", left, -1, 0b110, 0b11},
        {"left -63 of bit 63", left, -63, top, 1},
        {"left -64 of bit 63", left, -64, top, 0},
        {"left least", left, least, allOnes, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shifted(c.shift, c.n, c.word), c.result) << c.name;
}

TEST(BitSet, SetOperators) {
    const bit_set a(0b1100), b(0b1010);
    EXPECT_EQ((a + b).Word(), 0b1110U);
    EXPECT_EQ((a - b).Word(), 0b0100U);
    EXPECT_EQ((a * b).Word(), 0b1000U);
    EXPECT_TRUE(a == bit_set(0b1100));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(BitSetContains(a, bit_set(0b1000)));
    EXPECT_TRUE(BitSetContains(a, bit_set(0)));
    EXPECT_TRUE(BitSetContains(a, a));
    EXPECT_FALSE(BitSetContains(a, b));
    EXPECT_FALSE(BitSetContains(bit_set(0), bit_set(1)));
}

TEST(BitSet, OneBitsAscendAndTheIteratorStartsAfreshForEachSet) {
    one_bit_iterator iterator;
    EXPECT_EQ(OneBits(iterator, 0b1011), (std::vector<std::int64_t>{0, 1, 3}));
    EXPECT_EQ(OneBits(iterator, 0), std::vector<std::int64_t>{});
    EXPECT_EQ(OneBits(iterator, top), std::vector<std::int64_t>{63});
    EXPECT_EQ(OneBits(iterator, top | 1), (std::vector<std::int64_t>{0, 63}));
    std::vector<std::int64_t> everyPosition;
    for (std::int64_t n = 0; n < 64; ++n)
        everyPosition.push_back(n);
    EXPECT_EQ(OneBits(iterator, allOnes), everyPosition);
    EXPECT_EQ(OneBits(iterator, 0b100), std::vector<std::int64_t>{2});
}
