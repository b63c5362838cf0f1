// Tests of ropes: measuring, copying into short ranges and windows, joining.
#include "foundation/core/bytes/ConstDataRope.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(ConstDataRopeTest, LengthAndStringOfThePieces) {
    // The empty middle piece still takes one of the three slots but adds nothing to the length: 2
    // + 0 + 3 = 5.
    const ConstDataRope<3> rope = ConstDataRope<1>("ab") + ConstData() + "cde";
    EXPECT_EQ(TotalLength(rope), 5U);
    EXPECT_EQ(MakeString(rope), "abcde");
    EXPECT_EQ(TotalLength(ConstDataRopeReference()), 0U);
    EXPECT_EQ(MakeString(ConstDataRopeReference()), "");
}

TEST(ConstDataRopeTest, PiecesAreViewsInOrder) {
    const std::string first = "one";
    const ConstDataRope<2> rope(ConstDataRope<1>(ConstData(first)), "two");
    const ConstDataRopeReference pieces = rope;
    ASSERT_EQ(pieces.end() - pieces.begin(), 2);
    // Comparing addresses shows that the rope refers to the bytes of `first` instead of copying
    // them, so `first` has to outlive the rope.
    EXPECT_EQ(pieces.begin()[0].Start(), reinterpret_cast<const std::uint8_t*>(first.data()));
    EXPECT_EQ(pieces.begin()[1], ConstData("two"));
}

TEST(ConstDataRopeTest, WritingIntoAShortWindowDropsTheRest) {
    const auto rope = ConstDataRope<1>("ab") + "cd" + "ef";
    EXPECT_EQ(TotalLength(rope), 6U);
    std::array<std::uint8_t, 6> storage = {'-', '-', '-', '-', '-', '-'};
    // The window covers five of the six bytes. The copy takes "ab", "cd" and then only 'e'; the
    // last '-' shows that nothing was written past the window.
    Buffer out(Data(storage.data(), 5));
    out << rope;
    EXPECT_TRUE(out.IsFull());
    EXPECT_EQ(std::string(storage.begin(), storage.end()), "abcde-");
}

TEST(ConstDataRopeTest, CopyingIntoARangeReturnsWhatIsLeft) {
    const auto rope = ConstDataRope<1>("ab") + ConstData() + "cde";
    std::array<std::uint8_t, 3> small{};
    // The copy runs on across pieces: "ab", nothing from the empty piece, then 'c' of "cde", which
    // fills the range.
    EXPECT_TRUE((Data(small.data(), small.size()) << rope).IsEmpty());
    EXPECT_EQ(std::string(small.begin(), small.end()), "abc");

    std::array<std::uint8_t, 8> large{};
    const Data rest = Data(large.data(), large.size()) << rope;
    // Five bytes were written, so the returned range starts at offset 5 and has 8 - 5 = 3 bytes
    // left.
    EXPECT_EQ(rest.Start(), large.data() + 5);
    EXPECT_EQ(rest.Size(), 3U);
}

} // namespace
