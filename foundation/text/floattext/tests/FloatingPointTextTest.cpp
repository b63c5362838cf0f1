// The floating-point writers: digits chosen by resolution, rounding, the two notations, the
// words for non-finite values and the 24-character limit over the whole double range.
#include "foundation/text/floattext/FloatingPointText.h"

#include "foundation/text/floattext/ReadAsciiFloatingPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>

namespace {

std::string S(const FloatingPointText& text) {
    return MakeString(text.Bytes());
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One writer call with a resolution and the text it must give.
struct WriterCase {
    double value;
    double resolution;
    const char* expected;
};

template <class Writer>
void ExpectTexts(Writer write, std::span<const WriterCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(S(write(c.value, c.resolution)), c.expected) << c.value << " to " << c.resolution;
    }
}

// Writer functions are overloaded; these pick the two-argument forms.
FloatingPointText General(double value, double resolution) {
    return MakeAsciiFloatingPoint(value, resolution);
}

} // namespace

TEST(FloatingPointText, ShortestFormAtFullPrecision) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {2.5, "2.5"},
        {100.0, "100"},
        {1.0, "1"},
        {0.0, "0"},
        {-0.0, "0"},
        {-2.5, "-2.5"},
        {1e-20, "0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.33333333333333"}, // fourteen places below 1
        {-2.0 / 3, "-0.66666666666667"},
        {2.0 / 3 + 1, "1.66666666666667"},
        {999999999999999.0, "999999999999999"},
        {123456789012345.0, "123456789012345"},
        {0.000123, "0.000123"},
        {kInfinity, "+infinity"},
        {-kInfinity, "-infinity"},
        {kNaN, "NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(MakeAsciiFloatingPoint(c.value)), c.expected) << c.value;
    }
}

TEST(FloatingPointText, DigitsFollowTheResolution) {
    const WriterCase cases[] = {
        {2.456, 0.01, "2.46"},
        // The rounded fraction carries into the integer.
        {2.999, 0.01, "3.00"},
        // No fraction digits are shown: the integer is rounded to the nearest, an exact half
        // going down as it does for fraction digits.
        {2.4, 1.0, "2.0"},
        {2.6, 1.0, "3.0"},
        {2.5, 1.0, "2.0"},
        {-2.4, 1.0, "-2.0"},
        {0.6, 1.0, "1.0"},
        {1.0000001, 1.0, "1.0"},
        {99.01, 1.0, "99.0"},
        {99.51, 1.0, "100.0"},
        {1200.0, 100.0, "1200.0"},
        {-2.456, 0.001, "-2.456"},
        {0.04, 0.1, "0.0"},
        {1e-20, 0.001, "0.000"},
    };
    ExpectTexts(General, cases);
}

TEST(FloatingPointText, StandardNotation) {
    const WriterCase cases[] = {
        // An exact half rounds down.
        {0.125, 0.01, "0.12"},
        {0.375, 0.01, "0.37"},
        {0.376, 0.01, "0.38"},
        {-1e-20, 0.001, "-0.000"},
        // Fifteen significant digits reach 10^-14 at most ...
        {1e-20, 1e-30, "0.00000000000000"},
        {1e-40, 1e-40, "0.00000000000000"},
        // ... but a value that rounds to nothing gets as many zeros as the position asks, up to 15.
        {1e-40, 1e-30, "0.000000000000000"},
        {0.0, 1.0, "0.0"},
        // Rounding to nothing comes before the size check.
        {1e16, 1e17, "0"},
        {kInfinity, 1.0, "+infinity"},
    };
    ExpectTexts(StandardNotation, cases);
}

TEST(FloatingPointText, StandardNotationRefusesLargeValues) {
    for (double value : {1e15, -1e15, 1e16, 1.5e22, 1e23, 1e300}) {
        EXPECT_THROW(StandardNotation(value, 0.001), TooLargeForStandardNotation) << value;
    }
    // Just below 10^15, where log10 already gives 15.
    EXPECT_EQ(S(StandardNotation(999999999999999.0, 1.0)), "999999999999999.0");
    EXPECT_EQ(S(StandardNotation(999999999999999.9, 0.1)), "1000000000000000.0");
}

TEST(FloatingPointText, ScientificNotation) {
    const WriterCase cases[] = {
        {1.5e30, 1e14, "1.50000000000000e+30"},
        {0.00025, 1e-7, "2.500e-4"},
        {-1234.0, 1.0, "-1.234e+3"},
        // An exponent of 0 is not written.
        {1.0, 0.1, "1.0"},
        {0.0, 1.0, "0.0"},
        {-kInfinity, 1.0, "-infinity"},
    };
    ExpectTexts(ScientificNotation, cases);
}

// Standard notation cannot write 10^15 to 10^23; the general writer uses scientific notation
// there, as it does above, so that its callers never get TooLargeForStandardNotation.
TEST(FloatingPointText, LargeValuesBelow1e23AreWrittenInScientificNotation) {
    // Texts with an exponent keep their trailing zeros.
    EXPECT_EQ(S(MakeAsciiFloatingPoint(1e16)), "1.0e+16");
    EXPECT_EQ(S(MakeAsciiFloatingPoint(1e16, 0.001)), "1.0e+16");
    EXPECT_EQ(S(MakeAsciiFloatingPoint(-1.5e15)), "-1.50000000000000e+15");
    EXPECT_EQ(S(MakeAsciiFloatingPoint(1.25e20, 1e19)), "1.2e+20");
    for (double value : {1e15, 1e16, -2.5e17, 123456789012345678.0, 9.99e22, 1e23, 1.7e308}) {
        const std::string text = S(MakeAsciiFloatingPoint(value));
        EXPECT_NE(text.find('e'), std::string::npos) << text;
        EXPECT_LE(text.size(), 24u);
        const double back = ReadAsciiFloatingPoint(ConstData(text)).value;
        EXPECT_NEAR(back, value, std::fabs(value) * 1e-14) << text;
    }
    // Values with an exact short decimal form come back exactly.
    for (double value : {1e15, 1e16, 1e22, -2.5e17}) {
        const auto text = MakeAsciiFloatingPoint(value);
        EXPECT_EQ(ReadAsciiFloatingPoint(text.Bytes()).value, value) << S(text);
    }
}

// Scaling by a power of ten is off by an ulp or two; that error is no fraction to raise the last
// digit with: 6e120 read with its resolution of 10^120 is written "6.0e+120", not "7.0e+120".
TEST(FloatingPointText, ScalingErrorsDoNotRaiseTheLastDigit) {
    for (const char* text : {"6e120", "3e300", "7e-200", "-9e150", "25e40", "1.5e-100"}) {
        const ReadAsciiFloatingPoint_Result read = ReadAsciiFloatingPoint(ConstData(text));
        const std::string written = S(MakeAsciiFloatingPoint(read.value, read.resolution));
        const ReadAsciiFloatingPoint_Result back = ReadAsciiFloatingPoint(ConstData(written));
        EXPECT_LE(std::fabs(back.value - read.value), back.resolution) << text << " as " << written;
    }
    EXPECT_EQ(S(MakeAsciiFloatingPoint(ReadAsciiFloatingPoint(ConstData("6e120")).value, 1e120)),
              "6.0e+120");
    // A fraction that is really there still counts: it rounds to the nearest step.
    EXPECT_EQ(S(ScientificNotation(6.6e120, 1e120)), "7.0e+120");
    EXPECT_EQ(S(ScientificNotation(6.4e120, 1e120)), "6.0e+120");
}

TEST(FloatingPointText, FineResolutionsSwitchToScientificNotation) {
    // The last digit would stand at 10^-23 or further right.
    EXPECT_EQ(S(MakeAsciiFloatingPoint(1e-10, 1e-30)), "1.0e-10");
    EXPECT_EQ(S(MakeAsciiFloatingPoint(1.5e-10, 1e-30)), "1.50000000000000e-10");
    EXPECT_EQ(S(MakeAsciiFloatingPoint(1e-10)), "0.0000000001");
}

// Every double with every kind of resolution gives a text of at most 24 characters (the
// capacity would throw otherwise) that reads back to the value within fifteen digits.
TEST(FloatingPointText, EveryMagnitudeFitsAndReadsBack) {
    const double resolutions[] = {0.0, 1e-15, 1e-300, 1.0, 1e300, -1.0, kInfinity, kNaN};
    const double mantissas[] = {1.0, 1.2345678901234567, 9.999999999999999, 5.5};
    for (int exponent = -330; exponent <= 308; ++exponent) {
        for (double mantissa : mantissas) {
            for (double sign : {1.0, -1.0}) {
                const double value = sign * mantissa * std::pow(10.0, exponent);
                if (!std::isfinite(value)) continue;
                for (double resolution : resolutions) {
                    ASSERT_NO_THROW(MakeAsciiFloatingPoint(value, resolution))
                        << value << " to " << resolution;
                    ASSERT_NO_THROW(ScientificNotation(value, resolution));
                }
                const auto text = MakeAsciiFloatingPoint(value);
                const double back = ReadAsciiFloatingPoint(text.Bytes()).value;
                // Fourteen places below 1, fifteen significant digits above.
                EXPECT_NEAR(back, value, std::max(5.01e-15, std::fabs(value) * 1e-14)) << S(text);
            }
        }
    }
    for (double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                         std::numeric_limits<double>::denorm_min()}) {
        EXPECT_NO_THROW(MakeAsciiFloatingPoint(value, 0.0)) << value;
        EXPECT_NO_THROW(MakeAsciiFloatingPoint(-value, 0.0)) << value;
    }
}

TEST(FloatingPointText, PrecisionSteps) {
    EXPECT_EQ(Resolution(1.0), std::ldexp(1.0, -53)); // the gap below 1 is half the gap above
    EXPECT_EQ(Resolution(-2.0), std::ldexp(1.0, -52));
    EXPECT_EQ(Resolution(0.0), std::numeric_limits<double>::min());
    EXPECT_EQ(LastSignificantDigit(2.5, 0.01), -2);
    EXPECT_EQ(LastSignificantDigit(2.5, 0.0095), -2); // 0.0095 / 0.95 is one hundredth
    EXPECT_EQ(LastSignificantDigit(2.5, 1.0), 0);
    EXPECT_EQ(LastSignificantDigit(1e20, 0.0), 4); // the double's own spacing (16384) wins
    EXPECT_EQ(MaxSignificance(), 1 / 1e15);
}
