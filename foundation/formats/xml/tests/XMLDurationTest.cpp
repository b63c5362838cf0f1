// XMLDurationParser on accepted and rejected texts, and TimeIntervalToXMLDurationHelper.
#include "foundation/formats/xml/TimeIntervalToXMLDuration.h"
#include "foundation/formats/xml/XMLDateTimeErrors.h"
#include "foundation/formats/xml/XMLDurationParser.h"
#include "foundation/formats/xml/tests/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using Part = std::optional<std::uint32_t>;

// Keeps an absent part distinct from a part that is 0, which the tables below rely on.
Part PartOf(const NullOr<std::uint32_t>& part) {
    return part ? Part(*part) : std::nullopt;
}

const std::string invalidText = "Could not convert XMLDuration to TimeInterval";
const std::string overflowText =
    "Could not convert XMLDuration to TimeInterval due to integer overflow.";
const std::string precisionText =
    "Could not convert XMLDuration to TimeInterval: cannot handle more than microsecond precision.";

// The message of the failure of `text`, or "accepted".
std::string Failure(const std::string& text) {
    // Only XMLDurationError is turned into text; an exception of another type leaves the function
    // and fails the test. Each call uses a new parser, so one text cannot affect the next.
    try {
        XMLDurationParser parser;
        parser.ParseDuration(text);
        return "accepted";
    } catch (const XMLDurationError& error) {
        return Str(error.uwhat());
    }
}

} // namespace

// A text and the parts it must give. An empty part means that the text does not name the unit,
// while 0 means that it names it with a zero.
struct AcceptedDuration {
    std::string text;
    bool negative;
    Part days, hours, minutes, seconds, microseconds;
};

class AcceptedDurations : public testing::TestWithParam<AcceptedDuration> {};

TEST_P(AcceptedDurations, GiveTheirParts) {
    const AcceptedDuration& c = GetParam();
    XMLDurationParser parser;
    parser.ParseDuration(c.text);
    EXPECT_EQ(parser.IsNegative(), c.negative);
    EXPECT_EQ(PartOf(parser.Days()), c.days);
    EXPECT_EQ(PartOf(parser.Hours()), c.hours);
    EXPECT_EQ(PartOf(parser.Minutes()), c.minutes);
    EXPECT_EQ(PartOf(parser.Seconds()), c.seconds);
    EXPECT_EQ(PartOf(parser.Microseconds()), c.microseconds);
}

// A fraction is scaled to microseconds by its place: ".25" gives 250000 and ".000001" gives 1.
// ".000000" gives 0, but a text without a fraction gives no microseconds part. 4294967295 is the
// largest 32-bit value, and leading zeros in a whole number do not count towards overflow. The
// sign is kept apart, so "-PT5S" still has 5 seconds.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedDurations,
    testing::Values(AcceptedDuration{"P1D", false, 1, {}, {}, {}, {}},
                    AcceptedDuration{"PT1H30M", false, {}, 1, 30, {}, {}},
                    AcceptedDuration{"-PT5S", true, {}, {}, {}, 5, {}},
                    AcceptedDuration{"PT0S", false, {}, {}, {}, 0, {}},
                    AcceptedDuration{"P2DT3H4M5.25S", false, 2, 3, 4, 5, 250000},
                    AcceptedDuration{"PT1.000001S", false, {}, {}, {}, 1, 1},
                    AcceptedDuration{"PT0.999999S", false, {}, {}, {}, 0, 999999},
                    AcceptedDuration{"PT4294967295S", false, {}, {}, {}, 4294967295u, {}},
                    AcceptedDuration{"PT00000000000000000000001S", false, {}, {}, {}, 1, {}},
                    AcceptedDuration{"PT1.000000S", false, {}, {}, {}, 1, 0},
                    AcceptedDuration{"P0DT1M", false, 0, {}, 1, {}, {}}));

// Units must come in falling order, each at most once, and every number needs its unit. A "T"
// needs a time part after it, and "M" is accepted only after the "T", so "P1M" fails. A fraction
// needs digits on both sides of the point and the "S". Small letters and outer blanks are refused.
TEST(XMLDurationParser, RejectedTexts) {
    for (const char* text :
         {"",     "P",      "PT",    "P1DT",   "PT1H2", "PT.5S", "P1Y",   "PT1M1H", "PT1H1H",
          " P1D", "P1D ",   "P1M",   "1D",     "P-1D",  "--P1D", "PT1S2", "PT1.S",  "PT1.5",
          "P1DD", "PT1H1D", "P1D1D", "PT1S1S", "p1d",   "P1T1H", "PD",    "PTS",    "P1DT1H.5S"})
        EXPECT_EQ(Failure(text), invalidText) << text;
}

TEST(XMLDurationParser, OverflowAndPrecision) {
    // One more than the largest 32-bit value.
    EXPECT_EQ(Failure("PT4294967296S"), overflowText);
    EXPECT_EQ(Failure("P99999999999D"), overflowText);
    EXPECT_EQ(Failure("PT1.1234567S"), precisionText);
    // Leading zeros in a fraction count as digits.
    EXPECT_EQ(Failure("PT1.0000000000000000000000000000000000000000000000000000000000000000001S"),
              precisionText);
    // The number of digits decides, not the value: this fraction is zero and is still refused.
    EXPECT_EQ(Failure("PT1.00000000000000000000S"), precisionText);
}

// The helper takes the whole units out of `remaining` and appends their count: 90 minutes in units
// of 60 give "1H" and leave 30 minutes.
TEST(TimeIntervalToXMLDurationHelper, AppendsWholeUnits) {
    AutoUString<UTF8> out;
    TimeInterval remaining = TimeInterval::Minute() * 90;
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute() * 60, U8("H"));
    EXPECT_EQ(Str(out), "1H");
    EXPECT_EQ(remaining, TimeInterval::Minute() * 30);

    // Less than one unit appends nothing, not "0H", so `out` still holds the "1H" from before.
    remaining = TimeInterval::Minute() * 59;
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute() * 60, U8("H"));
    EXPECT_EQ(Str(out), "1H");
    EXPECT_EQ(remaining, TimeInterval::Minute() * 59);
}

// The caller writes "P" and "T" itself and goes from the largest unit down, as each call leaves
// its remainder for the next. The 184 minutes become 3 hours and 4 minutes.
TEST(TimeIntervalToXMLDurationHelper, BuildsAWholeDuration) {
    AutoUString<UTF8> out = MakeUString(U8("P"));
    TimeInterval remaining =
        TimeInterval::Day() * 2 + TimeInterval::Minute() * 184 + TimeInterval::Second() * 5;
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Day(), U8("D"));
    out += U8("T");
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute() * 60, U8("H"));
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute(), U8("M"));
    EXPECT_EQ(Str(out), "P2DT3H4M");
    EXPECT_EQ(remaining, TimeInterval::Second() * 5);
}

TEST(TimeIntervalToXMLDurationHelper, LargeCountsAndOddUnits) {
    AutoUString<UTF8> out;
    // More minutes than 32 bits hold are written whole.
    TimeInterval remaining = TimeInterval::Greatest();
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute(), U8("M"));
    // 9223372036854775807 microseconds divided by 60000000 gives 153722867280 whole minutes, and
    // 54775807 microseconds are left over.
    EXPECT_EQ(Str(out), "153722867280M");
    EXPECT_EQ(remaining, TimeInterval(std::int64_t{9223372036854775807} % 60000000));

    // Negative intervals and units that are not positive write nothing.
    out = AutoUString<UTF8>();
    remaining = TimeInterval::Minute() * -5;
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute(), U8("M"));
    remaining = TimeInterval::Minute();
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Zero(), U8("M"));
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute() * -1, U8("M"));
    // `out` is only appended to, so one check at the end covers all three calls. The check of
    // `remaining` covers the last two, as it was set anew after the first.
    EXPECT_EQ(Str(out), "");
    EXPECT_EQ(remaining, TimeInterval::Minute());
}

// The texts are C strings, so they are compared by content and not by pointer.
TEST(XMLDateTimeErrors, TextIsTheClassName) {
    EXPECT_STREQ(InvalidDateTimeString().what(), "InvalidDateTimeString");
    EXPECT_STREQ(InvalidDateTimeNegativeYear().what(), "InvalidDateTimeNegativeYear");
}
