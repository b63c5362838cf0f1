// Integers rendered by Formatted as plain decimal text.
#include "foundation/text/format/ObjectFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

template <class T>
std::string F(T value) {
    return EncodingCast<std::string>(Formatted(value).Ref());
}

TEST(Formatted, SignedIntegers) {
    EXPECT_EQ(F(-5L), "-5");
    EXPECT_EQ(F(0L), "0");
    EXPECT_EQ(F(42LL), "42");
    EXPECT_EQ(F(std::numeric_limits<long long>::min()), "-9223372036854775808");
    EXPECT_EQ(F(std::numeric_limits<long>::max()), "9223372036854775807");
    EXPECT_EQ(F(std::int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(F(short{-7}), "-7");
}

TEST(Formatted, UnsignedIntegers) {
    EXPECT_EQ(F(0ULL), "0");
    EXPECT_EQ(F(std::numeric_limits<unsigned long long>::max()), "18446744073709551615");
    EXPECT_EQ(F(std::uint32_t{4294967295U}), "4294967295");
    EXPECT_EQ(F(std::uint64_t{1000}), "1000");
}

} // namespace
