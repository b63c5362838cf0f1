// Numbers rendered for display: plain ASCII digits, no grouping, handed over as UTF-8.
#include "foundation/text/formatted/UnixFormattedNumber.h"

#include "foundation/text/formatted/tests/FormattedTestSupport.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using FormattedTest::Text;
using UnixPlatform::FormattedNumber;

// Checks the three kinds of input to FormattedNumber: unsigned integers, ready-made ASCII text and
// floating-point values with a resolution. Ascii views the bytes of a string as they are, even
// those outside ASCII, which lets the refusal test supply them. The view borrows from its
// argument, so the calls below use it within the same expression.
UStringRef<USAscii> Ascii(const std::string& text) {
    auto begin = reinterpret_cast<const USAscii::Unit*>(text.data());
    return UStringRef<USAscii>(begin, begin + text.size());
}

TEST(FormattedNumber, UnsignedIntegersAreBareDigits) {
    // Covers zero, which still needs one digit, and the largest 64-bit value.
    const struct {
        unsigned long long value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {1000000, "1000000"},
        {std::numeric_limits<unsigned long long>::max(), "18446744073709551615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(FormattedNumber(c.value)), c.expected);
}

TEST(FormattedNumber, TextComesBackUnchangedWhateverThePresentation) {
    // The presentation has no effect here, even with all bits set; the separators, the sign and an
    // empty text come through as given.
    for (const std::uint32_t presentation : {0u, 1u, 3u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Text(FormattedNumber(Ascii("1234.50"), presentation)), "1234.50");
        EXPECT_EQ(Text(FormattedNumber(Ascii("-1,000"), presentation)), "-1,000");
        EXPECT_EQ(Text(FormattedNumber(Ascii(""), presentation)), "");
    }
}

TEST(FormattedNumber, TextWithANonAsciiByteIsRefused) {
    EXPECT_THROW(FormattedNumber(Ascii("12\x80"), 0), InvalidTextEncoding);
    // These two bytes are valid UTF-8, but the input is declared as ASCII, so they are refused as
    // well.
    EXPECT_THROW(FormattedNumber(Ascii("\xC3\xA9"), 0), InvalidTextEncoding);
}

TEST(FormattedNumber, FloatingPointShowsTheDigitsTheResolutionJustifies) {
    // A resolution of 0.01 keeps two decimals, so 2.456 rounds to 2.46. A resolution of 1 rounds
    // 2.4 to 2, yet the text still ends in ".0".
    const struct {
        long double value;
        long double resolution;
        const char* expected;
    } cases[] = {
        {2.456L, 0.01L, "2.46"},
        {-2.456L, 0.01L, "-2.46"},
        {0.0L, 1.0L, "0.0"},
        {2.4L, 1.0L, "2.0"},
        {1e30L, 1e29L, "1.0e+30"},
        {std::numeric_limits<long double>::infinity(), 1.0L, "+infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(FormattedNumber(c.value, c.resolution)), c.expected)
            << static_cast<double>(c.value);
}

} // namespace
