// Floating-point values: the flags each operation captures (and only those), the thresholds of
// the arithmetic, rounding and conversion to integers, the significance phrases, the order of
// "unique values", and the texts that are not numbers.
#include "relevance/types/numeric/FloatingPoint.h"

#include "foundation/text/floattext/FloatingPointText.h"
#include "foundation/text/floattext/ReadAsciiFloatingPoint.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/CoreVocabulary.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

using corevocabulary::BytesOf;
using corevocabulary::Literal;

namespace {

constexpr std::uint32_t inexact = FloatingPointFlag::inexact;
constexpr std::uint32_t divisionByZero = FloatingPointFlag::divisionByZero;
constexpr std::uint32_t underflow = FloatingPointFlag::underflow;
constexpr std::uint32_t overflow = FloatingPointFlag::overflow;
constexpr std::uint32_t invalid = FloatingPointFlag::invalid;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

floating_point Plain(double value, double threshold = 1e-15) {
    return floating_point(value, threshold, 0);
}

std::optional<std::int64_t> IntegerOf(const std::function<integer()>& make) {
    try {
        return make().Value();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

} // namespace

TEST(FloatingPointFlags, PlatformBitsMapOntoTheValueBits) {
    const struct {
        int platform;
        std::uint32_t flag;
    } cases[] = {
        {FE_INEXACT, inexact},   {FE_DIVBYZERO, divisionByZero}, {FE_UNDERFLOW, underflow},
        {FE_OVERFLOW, overflow}, {FE_INVALID, invalid},
    };
    for (const auto& c : cases) {
        std::feclearexcept(FE_ALL_EXCEPT);
        std::feraiseexcept(c.platform);
        EXPECT_EQ(RaisedFloatingPointFlags(), c.flag) << c.platform;
    }
    std::feraiseexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(RaisedFloatingPointFlags(), 0x1Fu);
    std::feclearexcept(FE_ALL_EXCEPT);
}

// Each operation records what it raised itself: flags left in the environment by earlier work
// are cleared first, and the operands' flags are ORed in.
TEST(FloatingPointFlags, EachOperationRecordsWhatItRaised) {
    const struct {
        const char* name;
        std::function<floating_point()> make;
        std::uint32_t flags;
    } cases[] = {
        {"1 / 0", [] { return Plain(1) / Plain(0); }, divisionByZero},
        {"-1 / 0", [] { return Plain(-1) / Plain(0); }, divisionByZero},
        {"0 / 0", [] { return Plain(0) / Plain(0); }, invalid},
        {"inf - inf", [] { return Plain(infinity) - Plain(infinity); }, invalid},
        {"1 + 2", [] { return Plain(1) + Plain(2); }, 0},
        {"1 / 3", [] { return Plain(1) / Plain(3); }, inexact},
        {"1e308 * 10", [] { return Plain(1e308) * Plain(10); }, overflow | inexact},
        {"1e-308 / 1e10", [] { return Plain(1e-308) / Plain(1e10); }, underflow | inexact},
        {"(1 / 0) + 1", [] { return (Plain(1) / Plain(0)) + Plain(1); }, divisionByZero},
        {"1 / integer 0", [] { return Plain(1) / integer(0); }, divisionByZero},
        {"integer 0 / 0", [] { return integer(0) / Plain(0); }, invalid},
        {"2^53+1 + 0", [] { return integer((1LL << 53) + 1) + Plain(0); }, inexact},
        {"0 - (2^53+1)", [] { return Plain(0) - integer((1LL << 53) + 1); }, inexact},
        {"3 * 0.5", [] { return integer(3) * Plain(0.5); }, 0},
        {"sqrt -1", [] { return FloatingSqrt(Plain(-1)); }, invalid},
        {"sqrt 4", [] { return FloatingSqrt(Plain(4)); }, 0},
        {"sqrt 2", [] { return FloatingSqrt(Plain(2)); }, inexact},
        {"inexact operand", [] { return floating_point(1, 1e-15, inexact) + Plain(1); }, inexact},
        {"-inexact", [] { return -floating_point(1, 1e-15, inexact | overflow); },
         inexact | overflow},
        {"integer 2^53+1", [] { return asFloatingPoint(integer((1LL << 53) + 1)); }, inexact},
        {"integer 2^53", [] { return asFloatingPoint(integer(1LL << 53)); }, 0},
    };
    for (const auto& c : cases) {
        std::feraiseexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(c.make().Flags(), c.flags) << c.name;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(FloatingPointFlags, CaptureUsesTheCallingThreadsEnvironment) {
    std::feraiseexcept(FE_ALL_EXCEPT);
    std::uint32_t exact = 0xFF, divided = 0;
    std::thread other([&] {
        exact = (Plain(1) + Plain(2)).Flags();
        divided = (Plain(1) / Plain(0)).Flags();
    });
    other.join();
    EXPECT_EQ(exact, 0u);
    EXPECT_EQ(divided, divisionByZero);
    // The other thread's operations left this thread's flags alone.
    EXPECT_EQ(RaisedFloatingPointFlags(), 0x1Fu);
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(FloatingPoint, ValuesFromDoublesTakeTheEnvironmentsFlags) {
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(MakeFloatingPoint(2.0).Flags(), 0u);
    std::feraiseexcept(FE_OVERFLOW);
    const floating_point made = MakeFloatingPoint(2.0);
    EXPECT_EQ(made.Flags(), overflow);
    EXPECT_EQ(made.Threshold(), DefaultThreshold());
    std::feclearexcept(FE_ALL_EXCEPT);
    const floating_point start;
    EXPECT_EQ(start.Value(), 0.0);
    EXPECT_EQ(start.Threshold(), DBL_MIN);
    EXPECT_EQ(start.Flags(), 0u);
}

TEST(FloatingPoint, ArithmeticPropagatesThresholds) {
    const floating_point x(6, 0.3, 0), y(2, 0.4, 0);
    const struct {
        const char* name;
        floating_point result;
        double value;
        double threshold;
    } cases[] = {
        {"x + y", x + y, 8, std::hypot(0.3, 0.4)},
        {"x - y", x - y, 4, std::hypot(0.3, 0.4)},
        {"x * y", x * y, 12, std::hypot(std::hypot(0.3 * 2, 0.4 * 6), 0.3 * 0.4)},
        {"x / y", x / y, 3, std::hypot(std::hypot(0.3 * 2, 0.4 * 6), 0.3 * 0.4) / 2 / 2},
        {"-x", -x, -6, 0.3},
        {"3 + x", integer(3) + x, 9, 0.3},
        {"3 - x", integer(3) - x, -3, 0.3},
        {"x - 3", x - integer(3), 3, 0.3},
        {"3 * x", integer(3) * x, 18, 0.9},
        {"-3 * x", integer(-3) * x, -18, 0.9},
        {"x * -3", x * integer(-3), -18, 0.9},
        {"12 / x", integer(12) / x, 2, 12 * 0.3 / 6 / 6},
        {"x / -3", x / integer(-3), -2, 0.1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.result.Value(), c.value) << c.name;
        EXPECT_DOUBLE_EQ(c.result.Threshold(), c.threshold) << c.name;
        EXPECT_GE(c.result.Threshold(), 0) << c.name;
    }
    const floating_point root = FloatingSqrt(floating_point(4, 0.1, 0));
    EXPECT_DOUBLE_EQ(root.Value(), 2);
    EXPECT_DOUBLE_EQ(root.Threshold(), std::hypot(std::hypot(0.1 * 2, 1e-15 * 4), 0.1 * 1e-15));
    EXPECT_TRUE(std::signbit((-Plain(0)).Value()));
    EXPECT_TRUE(std::isnan((-Plain(quietNaN)).Value()));
}

TEST(FloatingPoint, ComparisonsLookAtTheValuesOnly) {
    const floating_point nan = Plain(0) / Plain(0);
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < Plain(1));
    EXPECT_FALSE(Plain(1) <= nan);
    EXPECT_TRUE(floating_point(2, 5, inexact) == Plain(2));
    EXPECT_TRUE(integer(2) == asFloatingPoint(Literal("2.0")));
    // The integer rounds to the double first.
    EXPECT_TRUE(integer((1LL << 53) + 1) == asFloatingPoint(Literal("9007199254740992")));
    EXPECT_TRUE(Plain(1.5) < integer(2));
    EXPECT_TRUE(integer(2) <= Plain(2));
    EXPECT_FALSE(integer(3) < Plain(2));
}

TEST(FloatingPoint, UniqueValuesOrderPutsEveryNaNLastAndTogether) {
    const RelevanceLess<floating_point> less;
    const floating_point nan = Plain(quietNaN), otherNaN = -Plain(quietNaN);
    EXPECT_TRUE(less(Plain(infinity), nan));
    EXPECT_TRUE(less(Plain(-1), nan));
    EXPECT_FALSE(less(nan, Plain(infinity)));
    EXPECT_FALSE(less(nan, otherNaN));
    EXPECT_FALSE(less(otherNaN, nan));
    EXPECT_TRUE(less(Plain(1), Plain(2)));
    EXPECT_FALSE(less(Plain(2), Plain(2)));
}

TEST(FloatingPoint, RoundingToIntegers) {
    const struct {
        double value;
        std::int64_t rounded;
    } cases[] = {
        {2.5, 2},
        {3.5, 3},
        {3.7, 4},
        {-3.7, -4},
        {-2.5, -3},
        {-0.3, 0},
        {0.5, 0},
        {-0.5, -1},
        {1.5, 1},
        {-1.5, -2},
        {0.0, 0},
        {1e300, greatest},
        {-1e300, least},
        {infinity, greatest},
        {-infinity, least},
        {quietNaN, greatest},
        {9223372036854775808.0, greatest},
        {-9223372036854775808.0, least},
        {4503599627370497.0, 4503599627370497},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asRoundedInteger(Plain(c.value)).Value(), c.rounded) << c.value;
}

TEST(FloatingPoint, FloorCeilingAndConversionGiveNoValueOutsideTheRange) {
    const struct {
        const char* name;
        std::function<integer()> make;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"floor -0.5", [] { return IntegerFloor(Plain(-0.5)); }, -1},
        {"ceiling -0.5", [] { return IntegerCeiling(Plain(-0.5)); }, 0},
        {"floor 2.7", [] { return IntegerFloor(Plain(2.7)); }, 2},
        {"ceiling 2.1", [] { return IntegerCeiling(Plain(2.1)); }, 3},
        {"floor 1e300", [] { return IntegerFloor(Plain(1e300)); }, std::nullopt},
        {"floor NaN", [] { return IntegerFloor(Plain(quietNaN)); }, std::nullopt},
        {"ceiling -inf", [] { return IntegerCeiling(Plain(-infinity)); }, std::nullopt},
        {"2^63", [] { return ConvertToInteger(9223372036854775808.0); }, greatest},
        {"-2^63", [] { return ConvertToInteger(-9223372036854775808.0); }, least},
        {"above 2^63", [] { return ConvertToInteger(9223372036854777856.0); }, std::nullopt},
        {"below -2^63", [] { return ConvertToInteger(-9223372036854777856.0); }, std::nullopt},
        {"-2.9", [] { return ConvertToInteger(-2.9); }, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntegerOf(c.make), c.value) << c.name;
}

TEST(FloatingPoint, SignificancePhrases) {
    const floating_point three = asFloatingPoint(integer(3));
    EXPECT_EQ(significance_threshold(three).Value(), 1e-15);
    EXPECT_DOUBLE_EQ(significance_threshold(three).Threshold(), 1e-17);
    EXPECT_EQ(absolute_significance(three).Value(), -15);
    EXPECT_EQ(absolute_significance(three).Threshold(), 0.01);

    const floating_point x(250, 0.5, inexact);
    EXPECT_DOUBLE_EQ(more_digits(2, x).Threshold(), 0.005);
    EXPECT_DOUBLE_EQ(fewer_digits(2, x).Threshold(), 50);
    EXPECT_DOUBLE_EQ(absolute_significance(3, x).Threshold(), 1000);
    EXPECT_DOUBLE_EQ(relative_significance(1, x).Threshold(), 25);
    EXPECT_EQ(more_digits(2, x).Value(), 250);
    EXPECT_EQ(more_digits(2, x).Flags(), inexact);
    EXPECT_NO_THROW(more_digits(2147483647, x));
    EXPECT_THROW(more_digits(2147483648, x), NoSuchObject);
    EXPECT_THROW(fewer_digits(2147483648, x), NoSuchObject);
    EXPECT_THROW(absolute_significance(2147483648, x), NoSuchObject);
    EXPECT_THROW(relative_significance(2147483648, x), NoSuchObject);

    // Only the phrase's own computation is recorded.
    EXPECT_DOUBLE_EQ(relative_significance(x).Value(), std::log10(250.0) - std::log10(0.5));
    EXPECT_EQ(relative_significance(x).Flags(), inexact);
    const floating_point zeroThreshold(1, 0, overflow);
    EXPECT_EQ(absolute_significance(zeroThreshold).Flags(), divisionByZero);
    EXPECT_EQ(significance_threshold(x).Flags(), 0u);
}

TEST(FloatingPoint, Aggregates) {
    floating_point_aggregate aggregate;
    aggregate.InitializeSum();
    EXPECT_EQ(aggregate.FirstFinal().Value(), 0);
    EXPECT_EQ(aggregate.FirstFinal().Threshold(), DBL_MIN);
    aggregate.Add(Of{}, asFloatingPoint(Literal("0.1")));
    aggregate.Add(Of{}, asFloatingPoint(Literal("0.2")));
    EXPECT_DOUBLE_EQ(aggregate.FirstFinal().Value(), 0.30000000000000004);
    EXPECT_EQ(aggregate.FirstFinal().Flags() & inexact, inexact);
    EXPECT_THROW(aggregate.NextFinal(), NoSuchObject);
    aggregate.InitializeProduct();
    EXPECT_EQ(aggregate.FirstFinal().Value(), 1);
    aggregate.Multiply(Of{}, Plain(3));
    aggregate.Multiply(Of{}, Plain(0.5));
    EXPECT_EQ(aggregate.FirstFinal().Value(), 1.5);
}

TEST(FloatingPoint, TextForms) {
    EXPECT_EQ(BytesOf(asString(Plain(1) / Plain(0))), "+infinity");
    EXPECT_EQ(BytesOf(asString(Plain(0) / Plain(0))), "NaN");
    EXPECT_EQ(BytesOf(asString(asFloatingPoint(Literal("2.50")))), "2.50");
    EXPECT_THROW(asStandardNotation(Plain(1e16)), TooLargeForStandardNotation);
    EXPECT_EQ(BytesOf(asStandardNotation(asFloatingPoint(Literal("12.5")))), "12.5");
    EXPECT_EQ(BytesOf(asScientificNotation(asFloatingPoint(Literal("1.50e30")))), "1.50e+30");
}

// Reading is the same in every locale: the decimal point is always ".".
TEST(FloatingPoint, TextsThatAreNotNumbersAreRefusedInEveryLocale) {
    const char* const malformed[] = {
        "",     "   ", "abc", "1.2.3", "1e",    "1e+",  "--1",       "+-1",          "1,5",
        "0x10", "1 a", ".",   "e5",    "inf x", "nanx", "1\xC3\xA9", "\xEF\xBC\x91",
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        const Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        for (const char* text : malformed)
            EXPECT_THROW(asFloatingPoint(Literal(text)), NotAFloatingPoint)
                << '"' << text << "\" in " << locale;
        const floating_point read = asFloatingPoint(Literal("-1.25e2"));
        EXPECT_EQ(read.Value(), -125) << locale;
        EXPECT_EQ(read.Flags(), 0u) << locale;
        EXPECT_TRUE(std::isinf(asFloatingPoint(Literal("-infinity")).Value())) << locale;
        EXPECT_EQ(asFloatingPoint(Literal("1e999")).Flags() & overflow, overflow) << locale;
        EXPECT_EQ(asFloatingPoint(Literal("1e-320")).Flags() & underflow, underflow) << locale;
    }
}
