// Rounding integers and frequencies to significant digits, including the carry into a new digit
// and the values whose rounding leaves the integer range.
#include "relevance/types/numeric/SignificantDigits.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// Turns a thrown NoSuchObject into an empty optional, so one table can list results and refusals
// side by side; an exception of another type passes through and fails the test.
std::optional<std::int64_t> Rounded(std::uint64_t n, std::int64_t v) {
    try {
        return SigDigitsI_of(n, integer(v)).Value();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

} // namespace

// Worked rows: 1250 to two digits keeps 12, drops a 5 first and becomes 1300, while 996 carries
// from 99 to 100 and gives 1000. With zero digits the leading digit is itself the first dropped,
// so 678 gives 1000 and 123 gives 0. At 18 digits, greatest would become 9223372036854775810,
// which is past the range.
TEST(SignificantDigits, RoundsHalfAwayFromZeroOnTheFirstDroppedDigit) {
    struct Case {
        std::uint64_t n;
        std::int64_t v;
        std::optional<std::int64_t> result;
    } const cases[] = {
        {2, 1250, 1300},
        {2, 1249, 1200},
        {2, -1250, -1300},
        {2, -1249, -1200},
        {2, 996, 1000},
        {1, 96, 100},
        {5, 1234, 1234},
        {4, 1234, 1234},
        {3, 1234, 1230},
        {0, 678, 1000},
        {0, 123, 0},
        {0, -678, -1000},
        {0, 0, 0},
        {1, 0, 0},
        {1, 7, 7},
        {1, -7, -7},
        {4294967295, 12345, 12345},
        {4294967296, 12345, std::nullopt},
        {std::numeric_limits<std::uint64_t>::max(), 1, std::nullopt},
        // Near the ends of the range.
        {19, greatest, greatest},
        {2, greatest, 9200000000000000000},
        {18, greatest, std::nullopt},
        {17, greatest, 9223372036854775800},
        {1, -greatest, -9000000000000000000},
        {18, 9223372036854775805, std::nullopt},
        {18, 9223372036854775804, 9223372036854775800},
        {0, 5000000000000000000, std::nullopt},
        {0, 4999999999999999999, 0},
        {19, least, std::nullopt},
        {1, least, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rounded(c.n, c.v), c.result) << "significant digits " << c.n << " of " << c.v;
}

TEST(SignificantDigits, FrequenciesRoundTheirCountOfHertz) {
    EXPECT_EQ(SigDigitsH_of(2, hertz(2394567890)).Hertz(), 2400000000);
    EXPECT_EQ(SigDigitsH_of(3, hertz(-1255)).Hertz(), -1260);
    // The value 1 would fit however it is rounded; it is the digit count that is refused, just
    // above the accepted 4294967295.
    EXPECT_THROW(SigDigitsH_of(4294967296, hertz(1)), NoSuchObject);
    // The leading 5 is dropped and rounds up to 10000000000000000000, more than 64 signed bits
    // hold.
    EXPECT_THROW(SigDigitsH_of(0, hertz(5000000000000000000)), NoSuchObject);
}
