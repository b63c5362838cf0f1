// Weekday, month, year, day, date and time texts read and printed, and malformed ones failing as
// they should and never otherwise: names that are not quite names, numbers with blanks, signs or
// foreign digits, bytes outside ASCII, embedded NUL bytes. Every row runs in the C locale (as a
// service runs, without LANG) and in C.UTF-8: none of these readings may depend on the locale.
#include "relevance/types/calendar/tests/CalendarAnswers.h"
#include "testing/ScopedLocale.h"

#include <string>
#include <tuple>

namespace {

using calendaranswers::Case;

constexpr const char* noValue = "evaluate: ArgumentDoesNotExist";
constexpr const char* parsingFailure = "evaluate: ParsingFailure";

const Case wellFormed[] = {
    {"day_of_week \"WEDNESDAY\"", "Wednesday"},
    {"\"thu\" as day_of_week", "Thursday"},
    {"(day_of_week \"fri\") as three letters", "Fri"},
    {"month \"SEPTEMBER\"", "September"},
    {"\"jun\" as month", "June"},
    {"(month \"aug\") as three letters", "Aug"},
    {"year \"0999999\"", "999999"},
    {"day_of_month \"+09\"", "9"},
    {"date \"sat, 1 jan 0\"", "evaluate: ParsingFailure"},
    {"date \"sat, 1 jan 000\"", "Sat, 01 Jan 0000"},
    {"date \"SUN,31 DEC 2000\"", "Sun, 31 Dec 2000"},
    {"time_of_day \" 7:05:09 \"", "07:05:09"},
    {"zoned time_of_day \"07:05 gmt\"", "07:05:00 +0000"},
    {"zoned time_of_day \"07:05 -0930\"", "07:05:00 -0930"},
    {"(january 5) as string", "January 5"},
    {"(march of 2024) as string", "March 2024"},
};

const Case malformed[] = {
    // Weekdays: a name or its three letters, nothing more and nothing less.
    {"day_of_week \"mo\"", noValue},
    {"day_of_week \"tues\"", noValue},
    {"day_of_week \"sundays\"", noValue},
    {"day_of_week \"Sun.\"", noValue},
    {"day_of_week \"\"", noValue},
    {"day_of_week \" monday\"", noValue},
    {"day_of_week \"monday \"", noValue},
    {"day_of_week \"wednesdays\"", noValue},
    {"day_of_week \"mondaymonday\"", noValue},
    {"day_of_week \"monday%00\"", noValue},
    {"day_of_week \"m\xC3\xB6n\"", noValue},
    {"day_of_week \"\xEF\xBC\xAD\xEF\xBC\xAF\xEF\xBC\xAE\"", noValue},
    // Months: one of the 25 words.
    {"month \"Marc\"", noValue},
    {"month \"march \"", noValue},
    {"month \"septembers\"", noValue},
    {"month \"Febru\"", noValue},
    {"month \"mayo\"", noValue},
    {"month \"jan.\"", noValue},
    {"month \"\"", noValue},
    {"month \"j\xC3\xA4n\"", noValue},
    {"month \"\xEF\xBC\xAA\xEF\xBC\xA1\xEF\xBC\xAE\"", noValue},
    {"month \"mar%00\"", noValue},
    {"month \"13\"", noValue},
    {"month 0", noValue},
    {"month 13", noValue},
    // Years: decimal text of 0 to 999999.
    {"year \" 2024\"", noValue},
    {"year \"2024 \"", noValue},
    {"year \"20x4\"", noValue},
    {"year \"-1\"", noValue},
    {"year \"\"", noValue},
    {"year \"+\"", noValue},
    {"year \"1000000\"", noValue},
    {"year \"0x7E8\"", noValue},
    {"year \"2024.0\"", noValue},
    {"year \"9223372036854775808\"", noValue},
    {"year \"\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA4\"", noValue},
    {"year \"2024%00\"", noValue},
    // Days of the month: decimal text of 1 to 31.
    {"day_of_month \"\"", noValue},
    {"day_of_month \"0\"", noValue},
    {"day_of_month \"32\"", noValue},
    {"day_of_month \"1.5\"", noValue},
    {"day_of_month \" 7\"", noValue},
    {"day_of_month \"seven\"", noValue},
    {"day_of_month \"\xD9\xA7\"", noValue},
    // Dates: the reader's failures pass through as errors.
    {"date \"5 January 2015\"", parsingFailure},
    {"date \"\"", parsingFailure},
    {"date \"05-01-2015\"", parsingFailure},
    {"date \"05 Jan 12345\"", parsingFailure},
    {"date \"05 J\xC3\xA4n 2015\"", parsingFailure},
    {"date \"Tuesday, 05 Jan 2015\"", parsingFailure},
    {"date \"31 Feb 2015\"", "evaluate: NoSuchDate"},
    {"date \"0 Jan 2015\"", "evaluate: NoSuchDate"},
    {"date \"29 Feb 1900\"", "evaluate: NoSuchDate"},
    {"date \"Tue, 05 Jan 2015\"", "evaluate: WrongDayOfWeek"},
    // Times of day.
    {"time_of_day \"24:00\"", "evaluate: NoSuchTimeOfDay"},
    {"time_of_day \"12:60\"", "evaluate: NoSuchTimeOfDay"},
    {"time_of_day \"12:00:60\"", "evaluate: NoSuchTimeOfDay"},
    {"time_of_day \"noon\"", parsingFailure},
    {"time_of_day \"\"", parsingFailure},
    {"time_of_day \"12\"", parsingFailure},
    {"time_of_day \"12:0\"", parsingFailure},
    {"time_of_day \"\xEF\xBC\x91\xEF\xBC\x92:00\"", parsingFailure},
    // Zoned times of day: the zone must be named, and a military letter names none.
    {"zoned time_of_day \"12:00:00\"", "evaluate: NoTimeZone"},
    {"\"12:00:00\" as zoned time_of_day", "evaluate: NoTimeZone"},
    {"\"12:00:00 a\" as zoned time_of_day", "evaluate: NoTimeZone"},
    {"\"12:00:00 z\" as zoned time_of_day", "evaluate: NoTimeZone"},
    {"\"25:00 +0000\" as zoned time_of_day", "evaluate: NoSuchTimeOfDay"},
    {"\"12:00 xyz\" as zoned time_of_day", parsingFailure},
    {"\"12:00 +0100 +0100\" as zoned time_of_day", parsingFailure},
    {"\"12:00 a\" as universal zoned time_of_day", "12:00:00 +0000"},
};

class CalendarTexts : public testing::TestWithParam<std::tuple<Case, const char*>> {};

TEST_P(CalendarTexts, GiveTheSameAnswerInEveryLocale) {
    const auto& [row, locale] = GetParam();
    const Testing::ScopedLocale scoped(locale);
    ASSERT_TRUE(scoped.Active()) << locale;
    EXPECT_EQ(RelevanceAnswer(row.text), row.answer) << row.text;
}

INSTANTIATE_TEST_SUITE_P(WellFormed, CalendarTexts,
                         testing::Combine(testing::ValuesIn(wellFormed),
                                          testing::Values("C", "C.UTF-8")));
INSTANTIATE_TEST_SUITE_P(Malformed, CalendarTexts,
                         testing::Combine(testing::ValuesIn(malformed),
                                          testing::Values("C", "C.UTF-8")));

} // namespace
