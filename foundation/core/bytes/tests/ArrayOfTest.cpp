// Tests of the typed array windows used as transcoding staging.
#include "foundation/core/bytes/ArrayOf.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

TEST(ArrayOfTest, CopyReturnsTheNumberOfUnitsCopied) {
    std::array<std::uint16_t, 3> target{};
    const std::array<std::uint16_t, 5> source = {1, 2, 3, 4, 5};
    ArrayOf<std::uint16_t> array(target.data(), target.data() + target.size());
    // The target has room for 3 of the 5 units, so the smaller count comes back and 4 and 5 are
    // dropped without an exception.
    EXPECT_EQ(array << ConstArrayOf<std::uint16_t>(source.data(), source.data() + 5), 3U);
    EXPECT_EQ(target, (std::array<std::uint16_t, 3>{1, 2, 3}));
    // A plain array has no cursor, so a second copy starts at the first element again. It replaces
    // the 1 with another 1 and must leave the 2 and 3 behind it alone.
    EXPECT_EQ(array << ConstArrayOf<std::uint16_t>(source.data(), source.data() + 1), 1U);
    EXPECT_EQ(target, (std::array<std::uint16_t, 3>{1, 2, 3}));
}

TEST(ArrayOfTest, BufferOfFillsFromAReadWindowInSteps) {
    std::array<std::uint32_t, 4> storage{};
    BufferOf<std::uint32_t> out(ArrayOf<std::uint32_t>(storage.data(), storage.data() + 4));
    const std::array<std::uint32_t, 3> first = {10, 20, 30};
    ConstBufferOf<std::uint32_t> in(ConstArrayOf<std::uint32_t>(first.data(), first.data() + 3));
    out << in;
    EXPECT_EQ(out.Count(), 3U);
    EXPECT_TRUE(in.IsEmpty());

    const std::array<std::uint32_t, 3> second = {40, 50, 60};
    ConstBufferOf<std::uint32_t> more(
        ConstArrayOf<std::uint32_t>(second.data(), second.data() + 3));
    // One slot is left, so only 40 moves. Both windows advance by the same count, which leaves 50
    // and 60 unread.
    out << more;
    EXPECT_EQ(out.Count(), 4U);
    EXPECT_TRUE(out.IsFull());
    EXPECT_EQ(more.Unread().Count(), 2U);
    // Get consumes a unit, so it has to follow the check of the unread count.
    EXPECT_EQ(more.Get(), 50U);
    EXPECT_EQ(std::vector<std::uint32_t>(out.Filled().begin(), out.Filled().end()),
              (std::vector<std::uint32_t>{10, 20, 30, 40}));
}

TEST(ArrayOfTest, PutThrowsOnAFullArray) {
    std::array<std::uint8_t, 1> storage{};
    BufferOf<std::uint8_t> out(ArrayOf<std::uint8_t>(storage.data(), storage.data() + 1));
    out.Put(7);
    // A refused Put must change neither the count nor the stored 7.
    EXPECT_THROW(out.Put(8), DataOverflow);
    EXPECT_EQ(out.Count(), 1U);
    EXPECT_EQ(storage[0], 7);
    out.Clear();
    EXPECT_EQ(out.Count(), 0U);
}

} // namespace
