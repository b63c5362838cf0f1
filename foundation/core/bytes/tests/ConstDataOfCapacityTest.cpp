// Tests of the fixed-capacity byte copy.
#include "foundation/core/bytes/ConstDataOfCapacity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ConstDataOfCapacityTest, AcceptsUpToItsCapacity) {
    const ConstDataOfCapacity<10> ten(ConstData("0123456789"));
    EXPECT_EQ(ten.Length(), 10U);
    EXPECT_EQ(ten.Bytes(), ConstData("0123456789"));
    EXPECT_STREQ(ten.CString(), "0123456789");
    // Eleven bytes are one over the capacity, and the constructor throws rather than storing a
    // cut-off copy.
    EXPECT_THROW(ConstDataOfCapacity<10>(ConstData("0123456789A")), ConstDataCapacityExceeded);
}

TEST(ConstDataOfCapacityTest, DefaultAndEmptyHoldNothingButTheTerminator) {
    const ConstDataOfCapacity<5> none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_STREQ(none.CString(), "");
    const std::uint8_t bytes[] = {1, 2};
    // The start lies two bytes behind the end. Such a range counts as empty, so nothing is copied
    // from it.
    const ConstDataOfCapacity<5> inverted(ConstData(bytes + 2, bytes));
    EXPECT_EQ(inverted.Length(), 0U);
}

TEST(ConstDataOfCapacityTest, TwoZeroBytesFollowTheData) {
    const ConstDataOfCapacity<8> copy(ConstData("abc"));
    // memcmp is used because a C string comparison would stop at the first zero and never see the
    // second.
    EXPECT_EQ(std::memcmp(copy.CString(), "abc\0\0", 5), 0);
    // A full copy still has both zeros, so the storage needs two bytes beyond the capacity of 3.
    const ConstDataOfCapacity<3> full(ConstData("xyz"));
    EXPECT_EQ(std::memcmp(full.CString(), "xyz\0\0", 5), 0);
}

TEST(ConstDataOfCapacityTest, BuiltFromARope) {
    const ConstDataOfCapacity<6> joined(ConstDataRope<1>("ab") + "cd" + "ef");
    EXPECT_EQ(MakeString(joined), "abcdef");
    // Each piece would fit alone; the total of 2 + 2 + 2 = 6 bytes is what exceeds 5.
    EXPECT_THROW(ConstDataOfCapacity<5>(ConstDataRope<1>("ab") + "cd" + "ef"),
                 ConstDataCapacityExceeded);
}

TEST(ConstDataOfCapacityTest, CopiesOwnTheirBytes) {
    std::string source = "name";
    // The braces matter: with parentheses this line would declare a function taking a ConstData
    // named source.
    USAsciiStringOfCapacity<8> text{ConstData(source)};
    source[0] = 'N';
    USAsciiStringOfCapacity<8> copy = text;
    EXPECT_EQ(MakeString(copy), "name");
}

} // namespace
