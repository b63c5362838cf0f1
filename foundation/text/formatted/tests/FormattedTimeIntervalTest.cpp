// Time intervals in the short ("1 day, 00:00:01") and long ("1 minute, 1 second") display forms,
// and their rewording by override sets.
#include "foundation/text/formatted/FormattedTimeInterval.h"

#include "foundation/text/format/FormatErrors.h"
#include "foundation/text/formatted/tests/FormattedTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

using FormattedTest::GlobalOverrides;
using FormattedTest::Text;
using FormattedTest::View;

// Runs a table of intervals through the short form, the long form and Formatted, then checks how
// override sets change the wording. The table expects the default wording, so it relies on no
// override being linked into the global context while it runs. The override tests link their sets
// through objects with a limited lifetime, either into the global context or into a local one
// passed to MakeString.
constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
// Has no positive counterpart in 64 signed bits, so it tests that the magnitude is formed without
// overflow.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct IntervalCase {
    std::int64_t microseconds;
    const char* shortForm;
    const char* longForm;
};

void PrintTo(const IntervalCase& c, std::ostream* out) {
    *out << c.microseconds << " us";
}

class IntervalForms : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalForms, ShortAndLong) {
    const TimeInterval interval(GetParam().microseconds);
    EXPECT_EQ(Text(FormattedShortTimeInterval(interval)), GetParam().shortForm);
    EXPECT_EQ(Text(FormattedLongTimeInterval(interval)), GetParam().longForm);
    // Formatted picks the ObjectFormatter for TimeInterval, which gives the short form.
    EXPECT_EQ(Text(Formatted(interval)), GetParam().shortForm);
}

// The rows cover singular and plural, one and two digits, and gaps between units: 5 hours and 20
// seconds skips the minutes in the long form but shows them as 00 in the short one. kMin and kMax
// differ in magnitude by one microsecond, which is dropped, so their texts differ only in the
// sign.
INSTANTIATE_TEST_SUITE_P(
    Intervals, IntervalForms,
    ::testing::Values(
        IntervalCase{0, "0 days", "0 seconds"}, IntervalCase{kSecond, "00:00:01", "1 second"},
        IntervalCase{61 * kSecond, "00:01:01", "1 minute, 1 second"},
        IntervalCase{kHour, "01:00:00", "1 hour"},
        IntervalCase{45 * kMinute, "00:45:00", "45 minutes"}, IntervalCase{kDay, "1 day", "1 day"},
        IntervalCase{3 * kDay, "3 days", "3 days"},
        IntervalCase{kHour + 2 * kMinute + 3 * kSecond, "01:02:03", "1 hour, 2 minutes, 3 seconds"},
        IntervalCase{kDay + kSecond, "1 day, 00:00:01", "1 day, 1 second"},
        IntervalCase{2 * kDay + 2 * kHour, "2 days, 02:00:00", "2 days, 2 hours"},
        IntervalCase{2 * kDay + 10 * kHour, "2 days, 10:00:00", "2 days, 10 hours"},
        IntervalCase{kDay + kHour + kMinute + kSecond, "1 day, 01:01:01",
                     "1 day, 1 hour, 1 minute, 1 second"},
        IntervalCase{12 * kDay + 23 * kHour + 59 * kMinute + 59 * kSecond, "12 days, 23:59:59",
                     "12 days, 23 hours, 59 minutes, 59 seconds"},
        IntervalCase{kDay + 10 * kMinute, "1 day, 00:10:00", "1 day, 10 minutes"},
        IntervalCase{5 * kHour + 20 * kSecond, "05:00:20", "5 hours, 20 seconds"},
        IntervalCase{-90 * kSecond, "-00:01:30", "-1 minute, 30 seconds"},
        IntervalCase{-10 * kSecond, "-00:00:10", "-10 seconds"},
        IntervalCase{-kDay, "-1 day", "-1 day"},
        // Microseconds are dropped, never rounded up; a negative remnant keeps its sign.
        IntervalCase{kSecond / 2, "0 days", "0 seconds"},
        IntervalCase{-kSecond / 2, "-0 days", "-0 seconds"},
        IntervalCase{2 * kSecond - 1, "00:00:01", "1 second"},
        // The extremes: the most negative interval's magnitude is exact.
        IntervalCase{kMax, "106751991 days, 04:00:54", "106751991 days, 4 hours, 54 seconds"},
        IntervalCase{kMin, "-106751991 days, 04:00:54", "-106751991 days, 4 hours, 54 seconds"}));

TEST(FormattedTimeIntervalOverrides, RewordSignUnitsAndArrangements) {
    // Each line holds a key, a tab and the new wording. A key must match the default pattern
    // exactly, placeholders included. The trailing space in "minus " belongs to the wording.
    const GlobalOverrides words("-\tminus \n"
                                "1 minute\tone minute\n"
                                "{sign}{minutes}, {seconds}\t{sign}{minutes} and {seconds}\n"
                                "{seconds10}{seconds1} seconds\t{seconds10}{seconds1} s\n"
                                "{sign}{days} days\t{days} days ago\n");
    // Overrides apply at two levels: "1 minute" becomes "one minute", "1 second" keeps its
    // default, and the arrangement then joins the two with "and".
    EXPECT_EQ(Text(FormattedLongTimeInterval(TimeInterval(61 * kSecond))),
              "one minute and 1 second");
    // Ten seconds uses the two-digit wording, and the arrangement "{sign}{seconds}" is not
    // overridden.
    EXPECT_EQ(Text(FormattedLongTimeInterval(TimeInterval(-10 * kSecond))), "minus 10 s");
    EXPECT_EQ(Text(FormattedShortTimeInterval(TimeInterval(-90 * kSecond))), "minus 00:01:30");
    // An override may leave a value out.
    EXPECT_EQ(Text(FormattedShortTimeInterval(TimeInterval(-3 * kDay))), "3 days ago");
}

TEST(FormattedTimeIntervalOverrides, AnOverrideNamingAnUnknownPlaceholderFails) {
    // Linking the set does not throw; the unknown name is met only when this pattern is rendered.
    const GlobalOverrides broken("{sign}0 seconds\t{sign}{nothing}\n");
    // A zero interval selects "{sign}0 seconds", which binds the sign and nothing else.
    EXPECT_THROW(FormattedLongTimeInterval(TimeInterval()), UndefinedFormatVariable);
    // The short form looks up a different key, so the broken wording does not touch it.
    EXPECT_EQ(Text(FormattedShortTimeInterval(TimeInterval())), "0 days");
}

TEST(MakeString, UsesTheContextItIsGiven) {
    // The order of these locals matters: the scope is destroyed first, while the set, the context
    // and the text they use still exist.
    const std::string text = "-\t\xE2\x88\x92\n{sign}{hours}\t{hours} ({sign})\n";
    const FormatOverrideSet set(View(text), U8("local"));
    FormatOverrideContext context;
    const FormatOverrideScope scope(set, context);
    // The override places the sign after the hours, which works because placeholders are matched
    // by name once the values are bound to the key.
    EXPECT_EQ(Text(MakeString(TimeIntervalForm::Long, true, 3 * kHour, context)),
              "3 hours (\xE2\x88\x92)");
    // The expected text is split into two literals because a hex escape would otherwise take in
    // the digits "03" that follow it.
    EXPECT_EQ(Text(MakeString(TimeIntervalForm::Short, true, 3 * kHour, context)), "\xE2\x88\x92"
                                                                                   "03:00:00");
    // The global context is untouched.
    EXPECT_EQ(Text(FormattedLongTimeInterval(TimeInterval(-3 * kHour))), "-3 hours");
}

} // namespace
