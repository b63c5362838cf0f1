// Mail-header, ISO 8601 and spreadsheet texts of dates, times of day, zones and wall-clock
// times, including what happens when a year or a zone is too wide for its text.
#include "foundation/text/timetext/TimeToText.h"

#include "foundation/text/timetext/TimeNames.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// A template, because each text function returns a string type of a different capacity.
template <class Text>
std::string S(const Text& text) {
    return MakeString(text.Bytes());
}

// `zone` is the offset in seconds, positive east of UTC. Values are passed on as given, which lets
// the tests below build dates with month 13 or a nine-digit year.
TimeObject At(unsigned char day, Month month, std::uint32_t year, std::uint8_t hour,
              std::uint8_t minute, std::uint8_t second, std::int32_t zone) {
    return TimeObject(DateRecord(day, month, year), TimeOfDay(hour, minute, second),
                      TimeZone(zone));
}

// 2003-01-03 10:20:30 -0500, the example of every form.
const TimeObject kSample = At(3, Month::January, 2003, 10, 20, 30, -5 * 3600);

// Takes the weekday from the code under test, so the wide-year cases check only layout and
// cutting, not the calendar.
std::string Weekday(const DateRecord& date) {
    return EncodingCast<std::string>(DayOfWeekToText(date.DayOfWeek()));
}

} // namespace

// One sample goes through each form, so the texts can be compared field by field.
TEST(TimeToText, TheFormsOfOneTime) {
    EXPECT_EQ(S(TimeToText(kSample)), "Fri, 03 Jan 2003 10:20:30 -0500");
    EXPECT_EQ(S(DateToText(kSample.date)), "Fri, 03 Jan 2003");
    EXPECT_EQ(S(DateToISO8601Text(kSample.date)), "2003-01-03");
    EXPECT_EQ(S(TimeOfDayToText(kSample.time)), "10:20:30");
    EXPECT_EQ(S(TimeZoneToText(kSample.zone)), "-0500");
    EXPECT_EQ(S(TimeToExcelText(kSample)), "2003-01-03 10:20:30");
    EXPECT_EQ(S(TimeToISO8601Text(kSample)), "2003-01-03T10:20:30-0500");
}

// Small years are padded to four digits, and year 0 is accepted. 9999 is the last year that fits
// each form without cutting.
TEST(TimeToText, DatesPadDayAndYear) {
    const struct {
        DateRecord date;
        const char* mail;
        const char* iso;
    } cases[] = {
        {DateRecord(1, Month::January, 5), "Sat, 01 Jan 0005", "0005-01-01"},
        {DateRecord(1, Month::January, 0), "Sat, 01 Jan 0000", "0000-01-01"},
        {DateRecord(29, Month::February, 2000), "Tue, 29 Feb 2000", "2000-02-29"},
        {DateRecord(1, Month::January, 1970), "Thu, 01 Jan 1970", "1970-01-01"},
        {DateRecord(31, Month::December, 9999), "Fri, 31 Dec 9999", "9999-12-31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(DateToText(c.date)), c.mail);
        EXPECT_EQ(S(DateToISO8601Text(c.date)), c.iso);
    }
}

TEST(TimeToText, TimesOfDay) {
    EXPECT_EQ(S(TimeOfDayToText(TimeOfDay())), "00:00:00");
    EXPECT_EQ(S(TimeOfDayToText(TimeOfDay(23, 59, 59))), "23:59:59");
    EXPECT_EQ(S(TimeOfDayToText(TimeOfDay(7, 5, 9))), "07:05:09");
}

// The least offset has a magnitude of 2147483648 seconds, which is 596523 whole hours; after the
// sign only four of those digits fit, giving "-5965". For 100 hours and 7 minutes the full text
// would be "+10007", one character too long.
TEST(TimeToText, ZonesShowWholeMinutes) {
    const struct {
        std::int32_t seconds;
        const char* expected;
    } cases[] = {
        {0, "+0000"},
        {3661, "+0101"}, // the remaining second is dropped
        {19800, "+0530"},
        {-5400, "-0130"},
        {-18000, "-0500"},
        {-59, "-0000"}, // negative, though less than a minute
        {14 * 3600, "+1400"},
        // 100 hours or more: the last minute digit is cut.
        {100 * 3600 + 7 * 60, "+1000"},
        {std::numeric_limits<std::int32_t>::min(), "-5965"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(TimeZoneToText(TimeZone(c.seconds))), c.expected) << c.seconds;
    }
}

TEST(TimeToText, InstantShownInAZone) {
    // 2003-01-03 15:20:30 UTC.
    const Instant at(1041607230LL * 1000000 + 999999);
    EXPECT_EQ(S(TimeToText(at, TimeZone(-5 * 3600))), "Fri, 03 Jan 2003 10:20:30 -0500");
    EXPECT_EQ(S(TimeToText(at, TimeZone())), "Fri, 03 Jan 2003 15:20:30 +0000");
    // One whole second before the epoch falls on the previous day and year, so date and clock must
    // both step back.
    EXPECT_EQ(S(TimeToText(Instant(-1000000), TimeZone())), "Wed, 31 Dec 1969 23:59:59 +0000");
}

// The cache shows what TimeToText shows in UTC, also after a change of second in either
// direction and within a second, whose sub-second parts it ignores as the wall clock does.
TEST(TimeToText, CachedGMTTextFollowsEverySecond) {
    // The product needs 64 bits, so the first factor is widened before multiplying.
    const std::int64_t second = std::int64_t(1041607230) * 1000000;
    const std::int64_t day = std::int64_t(86400) * 1000000;
    // The order matters, as each entry meets the cache left by the one before: the same second
    // again, the next one, a step back, then the last microsecond of the second before. -1000000
    // is second -1, while -1 and 0 both count as second 0. The last entry has the same clock time
    // as the first, one day later.
    const std::int64_t instants[] = {
        second, second + 999999, second + 1000000, second, second - 1, -1000000, -1,
        0,      second + day};
    GMTTextCache cache;
    for (const std::int64_t at : instants) {
        const std::string expected = S(TimeToText(Instant(at), TimeZone()));
        // The returned view is copied into a string at once, because the next call may overwrite
        // the text behind it.
        EXPECT_EQ(MakeString(cache.Text(Instant(at))), expected) << at;
    }
    // A literal pins the result, since the loop only compares the cache with TimeToText.
    EXPECT_EQ(MakeString(cache.Text(Instant(second))), "Fri, 03 Jan 2003 15:20:30 +0000");
}

TEST(TimeToText, InstantShownInThePinnedLocalZone) {
    // POSIX TZ strings count offsets west of UTC as positive, so "IST-5:30" lies east and prints
    // as "+0530"; 15:20:30 UTC becomes 20:50:30. The variable must be set before TimeZone::Local()
    // is called.
    Testing::ScopedEnvironment tz("TZ", "IST-5:30");
    const Instant at(1041607230LL * 1000000);
    EXPECT_EQ(S(TimeToText(at, TimeZone::Local())), "Fri, 03 Jan 2003 20:50:30 +0530");
    EXPECT_EQ(S(TimeToISO8601Text(TimeObject(at, TimeZone::Local()))), "2003-01-03T20:50:30+0530");
}

// The operators append at the current position, so the prefix stays and the time follows it.
TEST(TimeToText, StreamFormsMatchTheTexts) {
    std::uint8_t room[80];
    BufferMaster out(Data(room, room + sizeof room));
    out << ConstData("Date: ") << kSample;
    EXPECT_EQ(MakeString(out.Filled()), "Date: " + S(TimeToText(kSample)));
}

TEST(TimeToText, InvalidMonthThrowsWhenWritten) {
    // Building the record with month 13 does not throw; the month is refused only when its name or
    // number is looked up for printing.
    const TimeObject bad = At(1, static_cast<Month>(13), 2003, 0, 0, 0, 0);
    EXPECT_THROW(DateToText(bad.date), InvalidMonth);
    EXPECT_THROW(DateToISO8601Text(bad.date), InvalidMonth);
    EXPECT_THROW(TimeToText(bad), InvalidMonth);
    EXPECT_THROW(TimeToExcelText(bad), InvalidMonth);
    EXPECT_THROW(TimeToISO8601Text(bad), InvalidMonth);
}

// Years beyond 9999 cut a piece of several digits at the end of the room, or throw DataOverflow
// when a separator finds the room full.
TEST(TimeToText, WideYearsAreCutOrOverflow) {
    // One digit too many costs each form something different: the mail date loses the last year
    // digit, the ISO date its last day digit, and the full mail text the last zone digit.
    const TimeObject fiveDigits = At(1, Month::January, 12345, 10, 20, 30, 0);
    const std::string day = Weekday(fiveDigits.date);
    EXPECT_EQ(S(DateToText(fiveDigits.date)), day + ", 01 Jan 1234");
    EXPECT_EQ(S(DateToISO8601Text(fiveDigits.date)), "12345-01-0");
    EXPECT_EQ(S(TimeToText(fiveDigits)), day + ", 01 Jan 12345 10:20:30 +000");
    // Only the date part is cut here; the time after it stays whole.
    EXPECT_EQ(S(TimeToExcelText(fiveDigits)), "12345-01-0 10:20:30");
    EXPECT_EQ(S(TimeToISO8601Text(fiveDigits)), "12345-01-0T10:20:30+0000");

    // Eight year digits bring the text to 30 characters before the zone, so the sign takes the
    // last place and the four zone digits are dropped.
    const TimeObject eightDigits = At(1, Month::January, 12345678, 0, 0, 0, 0);
    const std::string text = S(TimeToText(eightDigits));
    EXPECT_EQ(text, Weekday(eightDigits.date) + ", 01 Jan 12345678 00:00:00 +");

    // Seven digits, a hyphen and the month fill the ten places of the date, so the second hyphen
    // finds no room. The two longer forms fail the same way, as they compose the date in that same
    // room.
    const TimeObject sevenDigits = At(1, Month::January, 1234567, 0, 0, 0, 0);
    EXPECT_THROW(DateToISO8601Text(sevenDigits.date), DataOverflow);
    EXPECT_THROW(TimeToExcelText(sevenDigits), DataOverflow);
    EXPECT_THROW(TimeToISO8601Text(sevenDigits), DataOverflow);

    // With nine digits the 31 places are full before the sign, which throws where digits would
    // have been cut.
    const TimeObject nineDigits = At(1, Month::January, 123456789, 0, 0, 0, 0);
    EXPECT_THROW(TimeToText(nineDigits), DataOverflow);
}

TEST(TimeToText, WideZonesAreCut) {
    // 100 hours and 7 minutes need six characters, "+10007". The mail form has five left and loses
    // the 7; the ISO form has six left and shows the zone in full.
    const TimeObject farEast = At(3, Month::January, 2003, 10, 20, 30, 100 * 3600 + 7 * 60);
    EXPECT_EQ(S(TimeToText(farEast)), "Fri, 03 Jan 2003 10:20:30 +1000");
    EXPECT_EQ(S(TimeToISO8601Text(farEast)), "2003-01-03T10:20:30+10007");
}
