// Tests of the text order of version strings: digit runs as numbers, extra leading zeros first,
// other bytes as unsigned bytes; every pair is checked both ways round.
#include "foundation/text/versions/LinuxCompareVersions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

struct OrderCase {
    const char* a;
    const char* b;
    int sign; // of LinuxCompareVersions(a, b)
};

class TextOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(TextOrder, OrdersBothWaysRound) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(Sign(LinuxCompareVersions(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(LinuxCompareVersions(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
}

const OrderCase orders[] = {
    {"", "", 0},
    {"1.2.3", "1.2.3", 0},
    {"1.05", "1.5", -1}, // more leading zeros sort first
    {"1.9", "1.10", -1}, // numbers, not bytes
    {"00", "0", -1},
    {"0", "1", -1},
    {"00", "1", -1},
    {"10", "9", 1},
    {"1.0", "1.00", 1},
    {"1.2", "1.2a", -1},
    {"10.0", "10.0a", -1},
    {"1a", "12", -1},
    {"abc", "abd", -1},
    {"", "0", -1},
    {"1.2", "1.2.0", -1}, // a prefix is less
    {"2.6.32", "2.6.9", 1},
    {"1.01", "1.010", -1},
    {"1.00", "1.0a", -1}, // inside a run of zeros, another zero sorts first
    {"1.20", "1.3", 1},
    {"1.3b", "1.3a", 1},
    {"1.2-3", "1.2.3", -1}, // '-' below '.'
    {"\xff", "a", 1},       // bytes are unsigned
};
INSTANTIATE_TEST_SUITE_P(Pairs, TextOrder, testing::ValuesIn(orders));

TEST(LinuxCompareVersions, SamePointerIsEqual) {
    const char* text = "1.2b";
    EXPECT_EQ(LinuxCompareVersions(text, text), 0);
}

TEST(LinuxCompareVersions, StopsAtTheFirstNul) {
    const std::string a("1.2\0x", 5);
    const std::string b("1.2\0y", 5);
    EXPECT_EQ(LinuxCompareVersions(a.c_str(), b.c_str()), 0);
}

} // namespace
