// Weekday and month names: the tables, the exact-match reader and the range checks.
#include "foundation/text/timetext/TimeNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copying into a string makes the comparisons check content and length, not addresses.
std::string Text(const UStringRef<UTF8>& name) {
    return EncodingCast<std::string>(name);
}

} // namespace

// The names are spelled out again here, so a swapped or misspelled entry in the tables under test
// shows up as a difference.
TEST(TimeNames, WeekdayTables) {
    const char* abbreviations[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                           "Thursday", "Friday", "Saturday"};
    for (int day = 0; day < 7; ++day) {
        // The cast relies on the enum running from Sunday = 0 to Saturday = 6, the same order as
        // the arrays above.
        const auto weekday = static_cast<DayOfWeek>(day);
        EXPECT_EQ(Text(DayOfWeekToText(weekday)), abbreviations[day]);
        EXPECT_EQ(Text(FullNameOfDayOfWeek(weekday)), names[day]);
        // Every abbreviation reads back as its own day.
        EXPECT_EQ(TextToDayOfWeek(DayOfWeekToText(weekday)), weekday);
    }
}

TEST(TimeNames, MonthTables) {
    const char* abbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    const char* numbers[] = {"01", "02", "03", "04", "05", "06",
                             "07", "08", "09", "10", "11", "12"};
    // Months count from 1 but the arrays from 0, hence `month - 1` below.
    for (unsigned month = 1; month <= 12; ++month) {
        const auto m = static_cast<Month>(month);
        EXPECT_EQ(Text(MonthToText(m)), abbreviations[month - 1]);
        EXPECT_EQ(Text(FullNameOfMonth(m)), names[month - 1]);
        EXPECT_EQ(Text(MonthToTwoDigits(m)), numbers[month - 1]);
    }
}

// "Sat" and "Mon" prove real matches, since neither is the fallback day. The others each miss by
// one trait: letter case, extra letters, a missing letter, no text at all, a trailing space.
TEST(TimeNames, TextToDayOfWeekMatchesExactlyOrGivesSunday) {
    const struct {
        const char* text;
        DayOfWeek expected;
    } cases[] = {
        {"Sat", DayOfWeek::Saturday},  {"Mon", DayOfWeek::Monday}, {"sat", DayOfWeek::Sunday},
        {"Monday", DayOfWeek::Sunday}, {"Sa", DayOfWeek::Sunday},  {"", DayOfWeek::Sunday},
        {"Sat ", DayOfWeek::Sunday},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToDayOfWeek(EncodingCast<UStringRef<UTF8>>(c.text)), c.expected)
            << '"' << c.text << '"';
    }
}

TEST(TimeNames, ValuesOutsideTheTablesThrow) {
    // 7 is the first value past Saturday, and -1 checks that a value below Sunday is refused too.
    EXPECT_THROW(DayOfWeekToText(static_cast<DayOfWeek>(7)), InvalidDay);
    EXPECT_THROW(FullNameOfDayOfWeek(static_cast<DayOfWeek>(-1)), InvalidDay);
    // 0 and 13 are the neighbours of the valid range 1 to 12; the last value is the largest that
    // 32 bits hold.
    for (unsigned bad : {0u, 13u, 0xFFFFFFFFu}) {
        const auto month = static_cast<Month>(bad);
        EXPECT_THROW(MonthToText(month), InvalidMonth) << bad;
        EXPECT_THROW(FullNameOfMonth(month), InvalidMonth) << bad;
        EXPECT_THROW(MonthToTwoDigits(month), InvalidMonth) << bad;
    }
}

TEST(TimeNames, BufferGetsTheAbbreviationCutToItsRoom) {
    // Five bytes hold "Thu" and two letters of "Sep"; the third is dropped without an exception.
    std::uint8_t room[5];
    BufferMaster out(Data(room, room + sizeof room));
    out << DayOfWeek::Thursday << Month::September;
    EXPECT_EQ(MakeString(out.Filled()), "ThuSe");
    // The buffer is already full here, yet the month is still checked, because its name is looked
    // up before the append.
    EXPECT_THROW(out << static_cast<Month>(0), InvalidMonth);
}
