// Tests of the ASCII integer writers and the strict, throwing and defaulting readers.
#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// One row of the writer table. `actual` is computed while the table is being built, so all the
// writers have run before the first comparison, and an exception from one of them would end the
// test without comparing any row.
struct WriteCase {
    const char* name;
    std::string actual;
    std::string expected;
};

// The returned string owns its characters, so the writer's temporary result may be gone by the
// time the row is compared.
template <std::uint32_t N>
std::string Str(const USAsciiStringOfCapacity<N>& text) {
    return MakeString(text.Bytes());
}

// The rows cover padding, the empty text for zero, and the extremes of each width. The signed rows
// show that the minimum leaves the sign out: -7 with a minimum of 3 is "-007", four characters,
// and with 10 it fills all 11 characters of the 32-bit signed capacity.
TEST(AsciiNumeralsTest, Writers) {
    const std::vector<WriteCase> cases = {
        {"decimal padded", Str(MakeAsciiDecimalNumeral(7, 3)), "007"},
        {"signed padded", Str(MakeAsciiSignedDecimalNumeral(-7, 3)), "-007"},
        {"hex", Str(MakeAsciiHexNumeral(255, 1)), "ff"},
        {"zero with no minimum", Str(MakeAsciiDecimalNumeral(0, 0)), ""},
        {"signed zero with no minimum", Str(MakeAsciiSignedDecimalNumeral64(0, 0)), ""},
        {"zero with minimum 1", Str(MakeAsciiDecimalNumeral(0, 1)), "0"},
        {"default minimum", Str(MakeAsciiDecimalNumeral(0)), "0"},
        {"minimum below the digit count", Str(MakeAsciiDecimalNumeral(12345, 2)), "12345"},
        {"hex lower case, full width", Str(MakeAsciiHexNumeral(0xABCDEF01U, 0)), "abcdef01"},
        {"32-bit max", Str(MakeAsciiDecimalNumeral(4294967295U, 10)), "4294967295"},
        {"32-bit most negative",
         Str(MakeAsciiSignedDecimalNumeral(std::numeric_limits<std::int32_t>::min(), 10)),
         "-2147483648"},
        {"signed fills its capacity", Str(MakeAsciiSignedDecimalNumeral(-7, 10)), "-0000000007"},
        {"64-bit max", Str(MakeAsciiDecimalNumeral64(std::numeric_limits<std::uint64_t>::max())),
         "18446744073709551615"},
        {"64-bit hex max", Str(MakeAsciiHexNumeral64(std::numeric_limits<std::uint64_t>::max())),
         "ffffffffffffffff"},
        {"64-bit most negative",
         Str(MakeAsciiSignedDecimalNumeral64(std::numeric_limits<std::int64_t>::min())),
         "-9223372036854775808"},
        {"64-bit padded", Str(MakeAsciiDecimalNumeral64(42, 20)), "00000000000000000042"},
    };
    // EXPECT_EQ does not stop the loop, so one run reports each wrong row, identified by its name.
    for (const WriteCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// The exception has to be the same whichever step refuses the minimum: the copy into the smaller
// 32-bit capacity, the copy out of Numeral, or the test made before Numeral is asked to pad.
TEST(AsciiNumeralsTest, MinimumBeyondTheCapacityThrows) {
    // Eleven digits fit the 64-bit writer's 20, so it is the copy down to 10 that throws.
    EXPECT_THROW(MakeAsciiDecimalNumeral(7, 11), ConstDataCapacityExceeded);
    EXPECT_THROW(MakeAsciiHexNumeral(7, 9), ConstDataCapacityExceeded);
    EXPECT_THROW(MakeAsciiSignedDecimalNumeral(-7, 11), ConstDataCapacityExceeded);
    // Numeral can pad to 21 digits, so the failure comes from copying them into a capacity of 20.
    EXPECT_THROW(MakeAsciiDecimalNumeral64(7, 21), ConstDataCapacityExceeded);
    // This is beyond Numeral's own 64 digits. Without the earlier test in the writer,
    // NumeralPaddingTooLong would escape instead.
    EXPECT_THROW(MakeAsciiDecimalNumeral64(7, 1000), ConstDataCapacityExceeded);
    // A zero value takes the shortcut to empty text only when the minimum is 0 as well, so this
    // call still reaches the limit test.
    EXPECT_THROW(MakeAsciiHexNumeral64(0, 0xFFFFFFFF), ConstDataCapacityExceeded);
}

// The result of a Try reader on `text` into T, and the output value afterwards; the output
// starts as `initial`.
template <class T>
struct TryOutcome {
    ReadNumeralResult::Value result;
    // After a failed read this must still equal `initial`; CheckReads relies on it to detect a
    // reader that writes too early.
    T value;
};

template <class T>
TryOutcome<T> TryDecimal(const std::string& text, T initial) {
    T value = initial;
    const auto result = TryReadAsciiDecimalNumeral(ConstData(text), value);
    return {result, value};
}

// T must be unsigned here, because the hexadecimal reader has no signed form.
template <class T>
TryOutcome<T> TryHex(const std::string& text, T initial) {
    T value = initial;
    const auto result = TryReadAsciiHexNumeral(ConstData(text), value);
    return {result, value};
}

struct ReadCase {
    // Converted to std::string up to its terminating zero, so a row cannot hold text with a zero
    // byte inside it.
    const char* text;
    ReadNumeralResult::Value result;
    // The expected value on success, as text so that one table serves every type.
    const char* value;
};

// Runs `read` over the cases; on failure the output must still be the sentinel.
template <class T>
void CheckReads(const char* reader, const std::vector<ReadCase>& cases,
                const std::function<TryOutcome<T>(const std::string&, T)>& read) {
    // It fits each integer type tested and differs from 0 and from the partial values of the
    // failing rows, such as 12 for "12a", so a reader that clears its output or stores an
    // unfinished value is noticed.
    constexpr T sentinel = 77;
    for (const ReadCase& c : cases) {
        // Many rows share the assertions below, so the trace adds the reader's name and the input
        // to a failure message.
        SCOPED_TRACE(testing::Message() << reader << " \"" << c.text << '"');
        // Declared outside the macro because the statement given to ASSERT_NO_THROW runs in a
        // scope of its own, while the checks below still need the outcome.
        TryOutcome<T> outcome{};
        // A throw ends this call of CheckReads and skips its remaining rows; the calling test then
        // carries on with its next statement.
        ASSERT_NO_THROW(outcome = read(c.text, sentinel));
        EXPECT_EQ(outcome.result, c.result);
        // The branch follows the expected result, not the actual one. std::to_string gives the
        // plain form without '+' or leading zeros, so "00012" is listed with the value "12" and
        // "-0" with "0".
        if (c.result == ReadNumeralResult::Success)
            EXPECT_EQ(std::to_string(outcome.value), c.value);
        else
            EXPECT_EQ(outcome.value, sentinel);
    }
}

constexpr auto ok = ReadNumeralResult::Success;
constexpr auto bad = ReadNumeralResult::NotNumeral;
constexpr auto big = ReadNumeralResult::TooLarge;

// Bad input that every decimal reader rejects as not a numeral.
const std::vector<ReadCase> notNumerals = {
    {"", bad, ""},    {"-", bad, ""},   {"+", bad, ""},   {" 5", bad, ""},  {"5 ", bad, ""},
    {"1 2", bad, ""}, {" ", bad, ""},   {"12a", bad, ""}, {"abc", bad, ""}, {"0x10", bad, ""},
    {"1.5", bad, ""}, {"--5", bad, ""}, {"+-5", bad, ""}, {"5-", bad, ""},  {"\xff", bad, ""},
};

// `cases` is taken by value, so the shared list is copied and stays unchanged for the other tests;
// its rows come first in the result.
std::vector<ReadCase> With(std::vector<ReadCase> cases, const std::vector<ReadCase>& more) {
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// The rows just above the maximum fail at different steps. 18446744073709551616 overflows when its
// last digit is added, while 18446744073709551620 already overflows when 1844674407370955162 is
// multiplied by 10. The long run of leading zeros passes because the value stays 0 until the first
// other digit.
TEST(AsciiNumeralsTest, TryReadUnsigned64) {
    CheckReads<std::uint64_t>(
        "u64",
        With(notNumerals,
             {
                 {"00012", ok, "12"},
                 {"0", ok, "0"},
                 {"18446744073709551615", ok, "18446744073709551615"},
                 {"000000000000000000000000018446744073709551615", ok, "18446744073709551615"},
                 {"18446744073709551616", big, ""},
                 {"18446744073709551620", big, ""},
                 {"184467440737095516150", big, ""},
                 {"99999999999999999999", big, ""},
                 // The overflow is found before the bad byte that follows it.
                 {"184467440737095516150x", big, ""},
                 {"+5", bad, ""},
                 {"-5", bad, ""},
             }),
        TryDecimal<std::uint64_t>);
}

// Two limits are involved. -9223372036854775809 has a magnitude that fits 64 unsigned bits and is
// refused by the signed range test, whereas -18446744073709551616 overflows earlier, while its
// digits are read.
TEST(AsciiNumeralsTest, TryReadSigned64) {
    CheckReads<std::int64_t>("i64",
                             With(notNumerals,
                                  {
                                      {"-9223372036854775808", ok, "-9223372036854775808"},
                                      {"9223372036854775807", ok, "9223372036854775807"},
                                      {"+9223372036854775807", ok, "9223372036854775807"},
                                      {"+5", ok, "5"},
                                      {"-0", ok, "0"},
                                      {"-007", ok, "-7"},
                                      {"9223372036854775808", big, ""},
                                      {"+9223372036854775808", big, ""},
                                      {"-9223372036854775809", big, ""},
                                      {"-18446744073709551616", big, ""},
                                  }),
                             TryDecimal<std::int64_t>);
}

// 4294967296 and the signed values one past each end are read correctly in 64 bits and become
// TooLarge only in Narrow. 18446744073709551616 fails before that, and its result code has to pass
// through Narrow unchanged.
TEST(AsciiNumeralsTest, TryRead32BitRanges) {
    CheckReads<std::uint32_t>("u32",
                              With(notNumerals,
                                   {
                                       {"4294967295", ok, "4294967295"},
                                       {"4294967296", big, ""},
                                       {"18446744073709551616", big, ""},
                                   }),
                              TryDecimal<std::uint32_t>);
    CheckReads<std::int32_t>("i32",
                             With(notNumerals,
                                  {
                                      {"2147483647", ok, "2147483647"},
                                      {"-2147483648", ok, "-2147483648"},
                                      {"2147483648", big, ""},
                                      {"-2147483649", big, ""},
                                  }),
                             TryDecimal<std::int32_t>);
}

TEST(AsciiNumeralsTest, TryReadHex) {
    // The decimal list of bad input cannot be reused here, since "12a" and "abc" are valid
    // hexadecimal. "fF" mixes the letter cases: 15 * 16 + 15 = 255.
    const std::vector<ReadCase> hexCommon = {
        {"fF", ok, "255"}, {"0", ok, "0"},  {"", bad, ""},   {"g", bad, ""},
        {"0x1", bad, ""},  {" a", bad, ""}, {"-1", bad, ""}, {"+1", bad, ""},
    };
    // The first sixteen digits of 10000000000000000 give 2^60, and multiplying by 16 for the
    // seventeenth would reach 2^64. That happens before the 'z' of the last row is looked at.
    CheckReads<std::uint64_t>("hex u64",
                              With(hexCommon,
                                   {
                                       {"FFFFFFFFFFFFFFFF", ok, "18446744073709551615"},
                                       {"10000000000000000", big, ""},
                                       {"10000000000000000z", big, ""},
                                   }),
                              TryHex<std::uint64_t>);
    // 100000000 is 2^32, which the 64-bit stage accepts and Narrow refuses.
    CheckReads<std::uint32_t>("hex u32",
                              With(hexCommon,
                                   {
                                       {"ffffffff", ok, "4294967295"},
                                       {"100000000", big, ""},
                                   }),
                              TryHex<std::uint32_t>);
}

// Each of the six throwing readers is tried with a valid text, a text that is not a numeral and a
// value just outside its range, because each one is a separate choice of type and radix.
TEST(AsciiNumeralsTest, ThrowingReadersMapTheResultToExceptions) {
    EXPECT_EQ(ReadAsciiDecimalNumeral(ConstData("4294967295")), 4294967295U);
    EXPECT_EQ(ReadAsciiHexNumeral(ConstData("Ab")), 0xABU);
    EXPECT_EQ(ReadAsciiSignedDecimalNumeral(ConstData("-12")), -12);
    EXPECT_EQ(ReadAsciiDecimalNumeral64(ConstData("18446744073709551615")),
              std::numeric_limits<std::uint64_t>::max());
    // This value takes 40 bits, so a reader that passed through 32 bits would fail here.
    EXPECT_EQ(ReadAsciiHexNumeral64(ConstData("ffffffffff")), 0xFFFFFFFFFFULL);
    EXPECT_EQ(ReadAsciiSignedDecimalNumeral64(ConstData("-9223372036854775808")),
              std::numeric_limits<std::int64_t>::min());

    EXPECT_THROW(ReadAsciiDecimalNumeral(ConstData("")), NotANumeral);
    EXPECT_THROW(ReadAsciiDecimalNumeral(ConstData("4294967296")), NumeralTooLarge);
    EXPECT_THROW(ReadAsciiHexNumeral(ConstData("x")), NotANumeral);
    EXPECT_THROW(ReadAsciiHexNumeral(ConstData("100000000")), NumeralTooLarge);
    EXPECT_THROW(ReadAsciiSignedDecimalNumeral(ConstData("-")), NotANumeral);
    EXPECT_THROW(ReadAsciiSignedDecimalNumeral(ConstData("-2147483649")), NumeralTooLarge);
    // 'e' is a digit in radix 16 only, so this also shows that the decimal reader does not accept
    // the hexadecimal set.
    EXPECT_THROW(ReadAsciiDecimalNumeral64(ConstData("1e3")), NotANumeral);
    EXPECT_THROW(ReadAsciiDecimalNumeral64(ConstData("18446744073709551616")), NumeralTooLarge);
    EXPECT_THROW(ReadAsciiHexNumeral64(ConstData(" 1")), NotANumeral);
    EXPECT_THROW(ReadAsciiHexNumeral64(ConstData("10000000000000000")), NumeralTooLarge);
    EXPECT_THROW(ReadAsciiSignedDecimalNumeral64(ConstData("+")), NotANumeral);
    EXPECT_THROW(ReadAsciiSignedDecimalNumeral64(ConstData("9223372036854775808")),
                 NumeralTooLarge);
}

// Each fallback differs from what a truncated or partial read would give: 4294967296 cut to 32
// bits would be 0, and "5 " read up to the space would be 5.
TEST(AsciiNumeralsTest, ReadersWithDefault) {
    EXPECT_EQ(ReadAsciiDecimalNumeral32WithDefault(ConstData("12"), 9), 12U);
    EXPECT_EQ(ReadAsciiDecimalNumeral32WithDefault(ConstData("4294967296"), 9), 9U);
    EXPECT_EQ(ReadAsciiDecimalNumeral32WithDefault(ConstData(""), 9), 9U);
    EXPECT_EQ(ReadAsciiDecimalNumeral64WithDefault(ConstData("18446744073709551615"), 9),
              std::numeric_limits<std::uint64_t>::max());
    // The unsigned readers take no sign, so the result is the fallback and not a wrapped maximum.
    EXPECT_EQ(ReadAsciiDecimalNumeral64WithDefault(ConstData("-1"), 9), 9U);
    EXPECT_EQ(ReadAsciiSignedDecimalNumeral32WithDefault(ConstData("-5"), 9), -5);
    EXPECT_EQ(ReadAsciiSignedDecimalNumeral32WithDefault(ConstData("2147483648"), -9), -9);
    // A zero that was read successfully must be returned as it is, not mistaken for a failure.
    EXPECT_EQ(ReadAsciiSignedDecimalNumeral64WithDefault(ConstData("+0"), 9), 0);
    EXPECT_EQ(ReadAsciiSignedDecimalNumeral64WithDefault(ConstData("5 "), -9), -9);
}

} // namespace
