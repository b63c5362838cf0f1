// Tests of Numeral: digits in every radix, signs, padding, the length-prefixed form and copies.
#include "foundation/text/numerals/Numeral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// The text of `numeral` after padding it to `pad` digits.
std::string Padded(Numeral numeral, std::uint32_t pad = 0) {
    // The parameter is a copy, so padding here leaves the caller's numeral as it was.
    numeral.PadTo(pad);
    return MakeString(numeral.Text());
}

// The texts are owned strings because the numerals in the table are temporaries, gone by the time
// the rows are compared.
struct TextCase {
    const char* name;
    std::string actual;
    std::string expected;
};

// The padding width counts digits and leaves out the sign, so -5 padded to 3 has four characters.
// The minimum of each signed type is listed because its magnitude does not fit that type: -128 has
// no positive int8_t counterpart.
TEST(NumeralTest, DigitsSignsAndPadding) {
    // Worked values: 48 is 6 * 7 + 6, hence "66" in radix 7, and 2^60 is 32^12, hence a one and
    // twelve zeros in radix 32.
    const std::vector<TextCase> cases = {
        {"zero", Padded(Numeral(0U, 10)), "0"},
        {"255 hex", Padded(Numeral(255U, 16)), "ff"},
        {"-5 padded to 3", Padded(Numeral(-5, 10), 3), "-005"},
        {"most negative 32-bit", Padded(Numeral(std::numeric_limits<std::int32_t>::min(), 10)),
         "-2147483648"},
        {"most negative 64-bit", Padded(Numeral(std::numeric_limits<std::int64_t>::min(), 10)),
         "-9223372036854775808"},
        {"most negative long long", Padded(Numeral(std::numeric_limits<long long>::min(), 10)),
         "-9223372036854775808"},
        {"64-bit max binary", Padded(Numeral(std::numeric_limits<std::uint64_t>::max(), 2)),
         std::string(64, '1')},
        {"64-bit max decimal", Padded(Numeral(std::numeric_limits<std::uint64_t>::max(), 10)),
         "18446744073709551615"},
        {"32-bit max octal", Padded(Numeral(std::numeric_limits<std::uint32_t>::max(), 8)),
         "37777777777"},
        {"radix 36 top digit", Padded(Numeral(35U, 36)), "z"},
        {"radix 36 carries", Padded(Numeral(36U, 36)), "10"},
        {"radix 7", Padded(Numeral(48U, 7)), "66"},
        {"radix 32 (mask path)", Padded(Numeral(std::uint64_t{1} << 60, 32)), "1000000000000"},
        {"unsigned char", Padded(Numeral(std::uint8_t{255}, 2)), "11111111"},
        {"signed char minimum", Padded(Numeral(std::int8_t{-128}, 10)), "-128"},
        {"short minimum", Padded(Numeral(std::int16_t{-32768}, 16)), "-8000"},
        {"unsigned short", Padded(Numeral(std::uint16_t{65535}, 10)), "65535"},
        {"positive shows no sign", Padded(Numeral(42, 10)), "42"},
        {"padding below the digit count changes nothing", Padded(Numeral(12345U, 10), 3), "12345"},
        {"zero padded to the limit", Padded(Numeral(0U, 10), 64), std::string(64, '0')},
        {"negative padded to the limit", Padded(Numeral(-1, 10), 64),
         "-" + std::string(63, '0') + "1"},
        {"64 binary digits need no room for padding",
         Padded(Numeral(std::numeric_limits<std::uint64_t>::max(), 2), 64), std::string(64, '1')},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Zero has a sign character of its own, a space. The largest unsigned value must give '+', which
// fails if it is ever read as a signed number, where it would be -1.
TEST(NumeralTest, SignAndDigitCharacters) {
    EXPECT_EQ(Numeral::Sign(-1), '-');
    EXPECT_EQ(Numeral::Sign(std::numeric_limits<std::int64_t>::min()), '-');
    EXPECT_EQ(Numeral::Sign(0), ' ');
    EXPECT_EQ(Numeral::Sign(0ULL), ' ');
    EXPECT_EQ(Numeral::Sign(7U), '+');
    EXPECT_EQ(Numeral::Sign(std::numeric_limits<std::uint64_t>::max()), '+');
    // SignCharacter reports '+' for a positive number although the text of such a number shows no
    // sign.
    EXPECT_EQ(Numeral(-3).SignCharacter(), '-');
    EXPECT_EQ(Numeral(0).SignCharacter(), ' ');
    EXPECT_EQ(Numeral(3U).SignCharacter(), '+');

    EXPECT_EQ(Numeral::Digit(0), '0');
    EXPECT_EQ(Numeral::Digit(9), '9');
    EXPECT_EQ(Numeral::Digit(10), 'a');
    EXPECT_EQ(Numeral::Digit(35), 'z');
}

TEST(NumeralTest, RejectsRadixOutsideTwoToThirtySix) {
    // Repeated division by 0 or 1 could never finish producing digits, and above 36 the digits
    // would run past 'z'.
    for (std::uint32_t radix : {0U, 1U, 37U, 1000U})
        EXPECT_THROW(Numeral(5U, radix), NumeralRadixOutOfRange) << radix;
    EXPECT_NO_THROW(Numeral(5U, 2));
    EXPECT_NO_THROW(Numeral(5U, 36));
}

// A rejected PadTo must leave the earlier padding in place: the text keeps its five digits, and
// DigitCount leaves out the minus sign.
TEST(NumeralTest, PaddingBeyondTheAreaThrowsAndKeepsTheText) {
    Numeral numeral(-42, 10);
    numeral.PadTo(5);
    EXPECT_THROW(numeral.PadTo(65), NumeralPaddingTooLong);
    EXPECT_EQ(MakeString(numeral.Text()), "-00042");
    EXPECT_EQ(numeral.DigitCount(), 5U);
}

TEST(NumeralTest, LengthPrefixedTextCountsTheSign) {
    // The loop variable is a copy because elements of an initializer list are const and PadTo
    // changes the numeral.
    for (Numeral numeral : {Numeral(-907, 10), Numeral(907U, 10)}) {
        numeral.PadTo(6);
        const auto* prefixed = static_cast<const std::uint8_t*>(numeral);
        const std::string text = MakeString(numeral.Text());
        // The first byte counts the characters after it, so "-000907" gives 7 and "000907" gives
        // 6.
        ASSERT_EQ(prefixed[0], text.size());
        EXPECT_EQ(std::string(prefixed + 1, prefixed + 1 + prefixed[0]), text);
    }
}

TEST(NumeralTest, CopiesOwnTheirText) {
    // A copy must not point into the original's digit area.
    auto make = [] { return std::vector<Numeral>{Numeral(-123456, 10)}; };
    // The vector is destroyed at the end of this statement, so `copy` outlives the numeral it was
    // made from.
    const Numeral copy = make().front();
    EXPECT_EQ(MakeString(copy.Text()), "-123456");
    EXPECT_EQ(static_cast<const std::uint8_t*>(copy)[0], 7);
}

TEST(NumeralTest, StringCopies) {
    // Both encodings store these characters as the same single bytes, so one expected text serves
    // for both.
    const Numeral numeral(-255, 16);
    const AutoUString<USAscii> ascii = numeral.MakeUSAsciiString();
    const AutoUString<UTF8> utf8 = numeral.MakeAutoUTF8String();
    EXPECT_EQ(std::string(ascii.begin(), ascii.end()), "-ff");
    EXPECT_EQ(std::string(utf8.begin(), utf8.end()), "-ff");
}

} // namespace
