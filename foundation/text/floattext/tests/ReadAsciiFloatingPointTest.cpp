// Reading decimal text: values, the resolution the text expressed, the overflow and underflow
// flags, the words for non-finite values and the rejection of malformed text.
#include "foundation/text/floattext/ReadAsciiFloatingPoint.h"

#include "foundation/text/floattext/FloatingPointText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

ReadAsciiFloatingPoint_Result Read(const std::string& text) {
    return ReadAsciiFloatingPoint(ConstData(text));
}

} // namespace

TEST(ReadAsciiFloatingPoint, ValuesAndResolutions) {
    const struct {
        const char* text;
        double value;
        double resolution;
    } cases[] = {
        {"1200", 1200, 100},
        {"1200.0", 1200, 0.1},
        {"12e3", 12000, 1000},
        {"-.5", -0.5, 0.1},
        {"1 000", 1000, 1000},
        {"0", 0, 1},
        {"7", 7, 1},
        {"5.", 5, 1},
        {"  +7", 7, 1},
        {"- 7", -7, 1},
        {"1.5E2", 150, 10},
        {"2.5e-3", 0.0025, 1e-4},
        {"1e 5", 1e5, 1e5},
        {"0.3", 0.3, 0.1}, // the double nearest to 0.3, not 3 × 0.1
        {"0.1", 0.1, 0.1},
        {"123456.789", 123456.789, 0.001},
        // The resolution is never finer than the spacing of doubles at the value.
        {"12345678901234567890", 12345678901234567890.0, 2048},
        {"1.0e-320", 1e-320, std::numeric_limits<double>::min()},
    };
    for (const auto& c : cases) {
        const auto result = Read(c.text);
        EXPECT_EQ(result.value, c.value) << c.text;
        EXPECT_DOUBLE_EQ(result.resolution, c.resolution) << c.text;
    }
}

TEST(ReadAsciiFloatingPoint, NegativeZeroKeepsItsSign) {
    const auto result = Read("-0");
    EXPECT_EQ(result.value, 0.0);
    EXPECT_TRUE(std::signbit(result.value));
}

TEST(ReadAsciiFloatingPoint, OverflowAndUnderflowStatus) {
    const struct {
        const char* text;
        double value;
        std::uint32_t status;
    } cases[] = {
        {"1e999", kInfinity, 9},
        {"-1e999", -kInfinity, 9},
        {"1e99999999999999999999", kInfinity, 9},
        {"1e-999", 0, 5},
        {"1e-99999999999999999999", 0, 5},
        {"1e-310", 1e-310, 5}, // subnormal
        {"0e999", 0, 0},       // zero digits underflow nothing, and are not NaN
        {"0.000e-999", 0, 0},
        {"1e308", 1e308, 0},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min(), 0},
    };
    for (const auto& c : cases) {
        const auto result = Read(c.text);
        EXPECT_EQ(result.value, c.value) << c.text;
        EXPECT_EQ(result.status, c.status) << c.text;
    }
}

TEST(ReadAsciiFloatingPoint, Words) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"-inf", -kInfinity},      {"+Infinity", kInfinity}, {"inf", kInfinity},
        {" INFINITY ", kInfinity}, {"- inf ", -kInfinity},   {"+infinity", kInfinity},
    };
    for (const auto& c : cases) {
        const auto result = Read(c.text);
        EXPECT_EQ(result.value, c.value) << c.text;
        EXPECT_EQ(result.resolution, 1.0) << c.text;
        EXPECT_EQ(result.status, 0u) << c.text;
    }
    for (const char* nan : {"nan", " NaN ", "NAN"}) {
        EXPECT_TRUE(std::isnan(Read(nan).value)) << nan;
    }
}

TEST(ReadAsciiFloatingPoint, MalformedTextIsRejected) {
    const char* cases[] = {
        "",     " ",        "1e",    ".",      "abc",   "-",     "+",    "1e+",
        "1e-",  "e5",       "1.2.3", "1..2",   "1-",    "--1",   "+-1",  "1e5x",
        "0x10", "1,5",      "\t1",   "1\n",    "1e5.0", "1e--5", "-nan", "+nan",
        "nan1", "infinite", "in f",  "- -inf", "1 inf", "n",     "1.5f", "١",
    };
    for (const char* text : cases) {
        EXPECT_THROW(Read(text), NotAFloatingPoint) << '"' << text << '"';
    }
}

TEST(ReadAsciiFloatingPoint, WrittenTextsReadBack) {
    for (double value : {2.5, -0.125, 1e-7, 123456.5, 1e300, -4.5e-3}) {
        const auto text = MakeAsciiFloatingPoint(value);
        EXPECT_EQ(Read(MakeString(text.Bytes())).value, value) << MakeString(text.Bytes());
    }
    for (double value : {kInfinity, -kInfinity}) {
        EXPECT_EQ(ReadAsciiFloatingPoint(NonfiniteText(value).Bytes()).value, value);
    }
    EXPECT_TRUE(std::isnan(ReadAsciiFloatingPoint(NonfiniteText(NAN).Bytes()).value));
}
