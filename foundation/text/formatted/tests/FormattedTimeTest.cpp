// Months, weekdays, dates, times of day, zone offsets, time stamps and local times as display
// text, and the rewording of their names and arrangements by override sets.
#include "foundation/text/formatted/FormattedTime.h"
#include "foundation/text/formatted/UnixFormattedTime.h"

#include "foundation/text/format/FormatErrors.h"
#include "foundation/text/formatted/tests/FormattedTestSupport.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using FormattedTest::GlobalOverrides;
using FormattedTest::Text;

// Month values count from 1 and the array from 0, so month 1 is checked against names[0] and month
// 12 against names[11].
TEST(FormattedMonth, NamesEveryMonth) {
    const char* const names[] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};
    for (std::uint32_t number = 1; number <= 12; ++number)
        EXPECT_EQ(Text(Formatted(static_cast<Month>(number))), names[number - 1]);
}

// Zero and 13 sit just outside the range 1 to 12, and 0xFFFFFFFF is the largest 32-bit value. Text
// is not called here, so the exception has to come from Formatted itself.
TEST(FormattedMonth, RefusesAMonthOutsideTheYear) {
    for (const std::uint32_t number : {0u, 13u, 0xFFFFFFFFu})
        EXPECT_THROW(Formatted(static_cast<Month>(number)), CantFormatMonth) << number;
}

TEST(FormattedDayOfWeek, NamesEveryDayLongAndShort) {
    const struct {
        int day;
        const char* full;
        const char* abbreviated;
    } cases[] = {
        {0, "Sunday", "Sun"},
        {1, "Monday", "Mon"},
        {2, "Tuesday", "Tue"},
        {3, "Wednesday", "Wed"},
        {4, "Thursday", "Thu"},
        {5, "Friday", "Fri"},
        {6, "Saturday", "Sat"},
        // Values outside Sunday to Saturday are shown, not refused.
        {7, "???", "???"},
        {-1, "???", "???"},
    };
    for (const auto& c : cases) {
        // The cast lets 7 and -1 through as DayOfWeek values that name no day.
        const auto day = static_cast<DayOfWeek>(c.day);
        EXPECT_EQ(Text(UnixPlatform::FormattedLongDayOfWeek(day)), c.full) << c.day;
        EXPECT_EQ(Text(UnixPlatform::FormattedShortDayOfWeek(day)), c.abbreviated) << c.day;
        // Formatted on a weekday gives the long form; the short one has to be asked for by name.
        EXPECT_EQ(Text(Formatted(day)), c.full) << c.day;
    }
}

// The offset is split into hours, minutes and seconds, two digits each, after one sign that zero
// shares with the positive offsets. So 45296 = 12 * 3600 + 34 * 60 + 56 gives "+123456". The
// smallest 32-bit value has a magnitude, 2147483648, that does not fit its own signed type; it
// still has to come out as 596523 hours, 14 minutes and 8 seconds.
TEST(FormattedTimeZone, SignAndSixDigits) {
    const struct {
        std::int32_t seconds;
        const char* expected;
    } cases[] = {
        {0, "+000000"},
        {19800, "+053000"},
        {-28800, "-080000"},
        {1, "+000001"},
        {-1, "-000001"},
        {45296, "+123456"},
        {86399, "+235959"},
        {-50400, "-140000"},
        // Beyond 99 hours the leading hours take as many digits as they need.
        {360000, "+1000000"},
        {std::numeric_limits<std::int32_t>::min(), "-5965231408"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(FormattedTimeZone(TimeZone(c.seconds))), c.expected) << c.seconds;
        EXPECT_EQ(Text(Formatted(TimeZone(c.seconds))), c.expected) << c.seconds;
    }
}

TEST(FormattedDateAndTime, MailHeaderForms) {
    // The weekday is not passed in, so it is worked out from the date. One-digit days are padded
    // to two.
    EXPECT_EQ(Text(Formatted(DateRecord(3, Month::January, 2003))), "Fri, 03 Jan 2003");
    EXPECT_EQ(Text(Formatted(DateRecord(29, Month::February, 2000))), "Tue, 29 Feb 2000");
    EXPECT_EQ(Text(Formatted(TimeOfDay(10, 20, 30))), "10:20:30");
    EXPECT_EQ(Text(Formatted(TimeOfDay())), "00:00:00");
}

TEST(FormattedDateAndTime, LongYearsKeepEveryDigit) {
    EXPECT_EQ(Text(Formatted(DateRecord(1, Month::January, 10000))), "Sat, 01 Jan 10000");
    // The weekday, day and month with their separators, as in "Fri, 03 Jan ", take 12 characters,
    // so substr(12) leaves the year alone and the weekday goes unchecked.
    EXPECT_EQ(Text(Formatted(DateRecord(3, Month::January, 12345))).substr(12), "12345");
    EXPECT_EQ(Text(Formatted(DateRecord(1, Month::January, 4294967295u))).substr(12), "4294967295");
}

TEST(FormattedDateAndTime, InvalidFieldsAreReportedOrShown) {
    // A bad month inside a date raises InvalidMonth, not the CantFormatMonth that a month on its
    // own raises.
    EXPECT_THROW(Formatted(DateRecord(1, static_cast<Month>(13), 2003)), InvalidMonth);
    // Two digits are a minimum width: 255 is written whole, neither cut nor refused.
    EXPECT_EQ(Text(Formatted(TimeOfDay(255, 255, 255))), "255:255:255");
}

TEST(FormattedTimeObject, DateTimeAndZone) {
    const TimeObject time(DateRecord(3, Month::January, 2003), TimeOfDay(10, 20, 30),
                          TimeZone(-18000));
    // The zone is appended and not applied: the time stays 10:20:30 beside an offset of -18000
    // seconds, which is five hours west.
    EXPECT_EQ(Text(Formatted(time)), "Fri, 03 Jan 2003 10:20:30 -050000");
    EXPECT_EQ(Text(Formatted(TimeObject())), "Thu, 01 Jan 1970 00:00:00 +000000");
}

TEST(FormattedLocalTime, ShowsTheWallClockWithoutZone) {
    Testing::ScopedEnvironment zone("TZ", "UTC");
    const TimeObject utc(DateRecord(3, Month::January, 2003), TimeOfDay(10, 20, 30), TimeZone());
    // With TZ at UTC the wall clock equals the fields the instant was made from. The negative
    // instant below is -1.5 seconds in microseconds; cut to -1 it shows 23:59:59, where rounding
    // down to -2 would show 23:59:58.
    EXPECT_EQ(Text(UnixPlatform::FormattedLocalTime(Instant(utc))), "Fri, 03 Jan 2003 10:20:30");
    // Half a second before 1970 drops the half second towards zero.
    EXPECT_EQ(Text(UnixPlatform::FormattedLocalTime(Instant(-1500000))),
              "Wed, 31 Dec 1969 23:59:59");
}

TEST(FormattedLocalTime, UsesTheOffsetInForceAtTheInstant) {
    // US Eastern time, spelt out so that no zone database is needed: -5 h in winter, -4 h in
    // summer.
    Testing::ScopedEnvironment zone("TZ", "EST5EDT,M3.2.0,M11.1.0");
    // The two instants are an hour apart in UTC time of day so that both land on the same wall
    // clock: 15:20:30 less five hours and 14:20:30 less four are each 10:20:30. An offset fixed
    // for the whole year would fail one of them.
    const TimeObject winter(DateRecord(3, Month::January, 2003), TimeOfDay(15, 20, 30), TimeZone());
    const TimeObject summer(DateRecord(4, Month::July, 2003), TimeOfDay(14, 20, 30), TimeZone());
    EXPECT_EQ(Text(UnixPlatform::FormattedLocalTime(Instant(winter))), "Fri, 03 Jan 2003 10:20:30");
    EXPECT_EQ(Text(UnixPlatform::FormattedLocalTime(Instant(summer))), "Fri, 04 Jul 2003 10:20:30");
}

TEST(FormattedTimeOverrides, RewordNamesAndArrangements) {
    // Each line holds the built-in text, a tab and its replacement. The set is passed to none of
    // the calls below, yet applies to them all.
    const GlobalOverrides german("March\tM\xC3\xA4rz\n"
                                 "Sunday\tSonntag\n"
                                 "Sun\tSo\n"
                                 "???\tunbekannt\n"
                                 "{date} {time} {time_zone}\t{time} {time_zone} ({date})\n"
                                 "{date} {time}\t{time}, {date}\n");
    EXPECT_EQ(Text(Formatted(Month::March)), "M\xC3\xA4rz");
    // Text without an entry keeps its built-in wording.
    EXPECT_EQ(Text(Formatted(Month::April)), "April");
    // Long and short names are looked up separately, so "Sunday" and "Sun" each need their own
    // entry.
    EXPECT_EQ(Text(Formatted(DayOfWeek::Sunday)), "Sonntag");
    EXPECT_EQ(Text(UnixPlatform::FormattedShortDayOfWeek(DayOfWeek::Sunday)), "So");
    EXPECT_EQ(Text(UnixPlatform::FormattedLongDayOfWeek(DayOfWeek::Monday)), "Monday");
    EXPECT_EQ(Text(Formatted(static_cast<DayOfWeek>(9))), "unbekannt");

    const TimeObject time(DateRecord(3, Month::January, 2003), TimeOfDay(10, 20, 30),
                          TimeZone(3600));
    // Only the outer arrangement changes; the text put in for {date} keeps its usual form.
    EXPECT_EQ(Text(Formatted(time)), "10:20:30 +010000 (Fri, 03 Jan 2003)");
    Testing::ScopedEnvironment zone("TZ", "UTC");
    // The form without a zone has its own entry, "{date} {time}", and does not follow the one with
    // {time_zone}.
    EXPECT_EQ(Text(UnixPlatform::FormattedLocalTime(Instant(0))), "00:00:00, Thu, 01 Jan 1970");
}

TEST(FormattedTimeOverrides, RearrangedZoneDigits) {
    // The entry's key is the whole pattern for offsets with a plus sign. Its replacement may leave
    // placeholders out, here the seconds: 19800 is 5 h 30 min, giving "UTC+05:30". A negative
    // offset does not match this key and keeps its six digits.
    const GlobalOverrides colons(
        "+{hoursEastTens}{hoursOnes}{minutesTens}{minutesOnes}{secondsTens}{secondsOnes}\t"
        "UTC+{hoursEastTens}{hoursOnes}:{minutesTens}{minutesOnes}\n");
    EXPECT_EQ(Text(FormattedTimeZone(TimeZone(19800))), "UTC+05:30");
    EXPECT_EQ(Text(FormattedTimeZone(TimeZone(-28800))), "-080000");
}

TEST(FormattedTimeOverrides, AnOverrideNamingAnUnknownPlaceholderFails) {
    // {date} is known in this arrangement but {weekday} is not, and that one name makes the
    // formatting throw instead of showing the rest.
    const GlobalOverrides broken("{date} {time} {time_zone}\t{date} {weekday}\n");
    EXPECT_THROW(Formatted(TimeObject()), UndefinedFormatVariable);
}

} // namespace
