// Frequencies: the unit frequencies, the text form, and arithmetic that gives no value instead
// of wrapping, with floored division.
#include "relevance/types/numeric/Hertz.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

using corevocabulary::BytesOf;

namespace {

constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// Turns NoSuchObject into an empty optional, so one table can hold both counts and cases without a
// value. The arithmetic must run inside `make`: written as a plain argument it would throw before
// the try block is entered.
std::optional<std::int64_t> CountOf(const std::function<hertz()>& make) {
    try {
        return make().Hertz();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

} // namespace

TEST(Hertz, UnitsAndTextForm) {
    EXPECT_EQ(hertz_of().Hertz(), 1);
    EXPECT_EQ(kilohz_of().Hertz(), 1000);
    EXPECT_EQ(megahz_of().Hertz(), 1000000);
    EXPECT_EQ(gigahz_of().Hertz(), 1000000000);
    EXPECT_EQ(BytesOf(AsString(gigahz_of())), "1000000000 hertz");
    EXPECT_EQ(BytesOf(AsString(hertz(0))), "0 hertz");
    EXPECT_EQ(BytesOf(AsString(-kilohz_of())), "-1000 hertz");
    // The magnitude of the least count, 9223372036854775808, does not fit in a signed 64-bit
    // integer, so text made by negating the count first would overflow here.
    EXPECT_EQ(BytesOf(AsString(least_hertz_of())), "-9223372036854775808 hertz");
    EXPECT_EQ(BytesOf(AsString(greatest_hertz_of())), "9223372036854775807 hertz");
}

// The mod rows fix the sign rule: a nonzero remainder takes the sign of the divisor. -1000 / 300
// floors to -4, leaving -1000 + 1200 = 200; 1000 / -300 also floors to -4, leaving 1000 - 1200 =
// -200.
TEST(Hertz, ArithmeticGivesNoValueInsteadOfWrapping) {
    const hertz top(greatest), bottom(least), khz = kilohz_of(), hz = hertz_of();
    struct Case {
        const char* name;
        std::function<hertz()> make;
        // Empty means that `make` must throw NoSuchObject. Zero is a real answer: least mod -1 hz
        // expects 0, although least / -1 has no value.
        std::optional<std::int64_t> count;
    } const cases[] = {
        {"hz * 3", [&] { return hz * integer(3); }, 3},
        {"3 * hz", [&] { return integer(3) * hz; }, 3},
        {"khz mod 300 hz", [&] { return khz % hertz(300); }, 100},
        {"-khz mod 300 hz", [&] { return -khz % hertz(300); }, 200},
        {"khz mod -300 hz", [&] { return khz % hertz(-300); }, -200},
        {"-1 hz / 2", [&] { return -hz / integer(2); }, -1},
        {"khz / 3", [&] { return khz / integer(3); }, 333},
        {"khz - hz", [&] { return khz - hz; }, 999},
        {"greatest + hz", [&] { return top + hz; }, std::nullopt},
        {"least - hz", [&] { return bottom - hz; }, std::nullopt},
        {"-least", [&] { return -bottom; }, std::nullopt},
        {"|least|", [&] { return absolute_value_of(bottom); }, std::nullopt},
        {"|-khz|", [&] { return absolute_value_of(-khz); }, 1000},
        {"greatest * 2", [&] { return top * integer(2); }, std::nullopt},
        {"2 * least", [&] { return integer(2) * bottom; }, std::nullopt},
        {"khz mod 0 hz", [&] { return khz % hertz(0); }, std::nullopt},
        {"khz / 0", [&] { return khz / integer(0); }, std::nullopt},
        {"least / -1", [&] { return bottom / integer(-1); }, std::nullopt},
        {"least mod -1 hz", [&] { return bottom % hertz(-1); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountOf(c.make), c.count) << c.name;
}

TEST(Hertz, RatiosAndComparisons) {
    EXPECT_EQ((megahz_of() / kilohz_of()).Value(), 1000);
    // -7 / 2 is -3.5, which floors to -4; truncation would give -3.
    EXPECT_EQ((-hertz(7) / hertz(2)).Value(), -4);
    EXPECT_THROW(megahz_of() / hertz(0), NoSuchObject);
    // The quotient would be 9223372036854775808, one more than the greatest integer.
    EXPECT_THROW(least_hertz_of() / -hertz_of(), NoSuchObject);
    EXPECT_TRUE(kilohz_of() < megahz_of());
    EXPECT_FALSE(megahz_of() < kilohz_of());
    EXPECT_TRUE(kilohz_of() <= kilohz_of());
    EXPECT_TRUE(hertz(1000) == kilohz_of());
    // Negating the greatest count gives least + 1, which still fits, so the two differ by one.
    EXPECT_TRUE(least_hertz_of() < -greatest_hertz_of());
}
