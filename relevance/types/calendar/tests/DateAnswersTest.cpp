// Dates end to end: built from month phrases, first weekdays and "&" of their parts, taken apart,
// read and printed (every digit of a year beyond 9999), moved by months without clamping and by
// whole days, subtracted, dated from times in a zone, and joined with zoned times of day.
#include "relevance/types/calendar/tests/CalendarAnswers.h"

namespace {

using calendaranswers::Case;
using calendaranswers::east;
using calendaranswers::west;
using calendaranswers::ZonedCase;

class DateAnswers : public AnswerTable {};

TEST_P(DateAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case built[] = {
    {"january 5 of 2015", "Mon, 05 Jan 2015"},
    {"january 1 of 5", "Sat, 01 Jan 0005"},
    {"january 1 of 0", "Sat, 01 Jan 0000"},
    {"january 1 of 2000", "Sat, 01 Jan 2000"},
    {"february 29 of 2016", "Mon, 29 Feb 2016"},
    {"february 29 of 2015", "evaluate: ArgumentDoesNotExist"},
    {"february 29 of 1900", "evaluate: ArgumentDoesNotExist"},
    {"february 29 of 2000", "Tue, 29 Feb 2000"},
    {"february 29 of 0", "Tue, 29 Feb 0000"},
    {"january 0 of 2015", "evaluate: ArgumentDoesNotExist"},
    {"january 32 of 2015", "evaluate: ArgumentDoesNotExist"},
    {"january 1 of 1000000", "evaluate: ArgumentDoesNotExist"},
    {"january 1 of (-1)", "evaluate: ArgumentDoesNotExist"},
    {"december 31 of 999999", "Fri, 31 Dec 999999"},
    {"first monday of june of 2015", "Mon, 01 Jun 2015"},
    {"first monday of september of 2015", "Mon, 07 Sep 2015"},
    {"first monday of february of 2015", "Mon, 02 Feb 2015"},
    {"first sunday of february of 2015", "Sun, 01 Feb 2015"},
    {"first saturday of february of 2015", "Sat, 07 Feb 2015"},
    {"first tuesday of september of 2015", "Tue, 01 Sep 2015"},
    {"first wednesday of september of 2015", "Wed, 02 Sep 2015"},
    {"first thursday of september of 2015", "Thu, 03 Sep 2015"},
    {"first friday of september of 2015", "Fri, 04 Sep 2015"},
    {"first (day_of_week \"mon\") of september of 2015", "Mon, 07 Sep 2015"},
    {"first friday of december of 999999", "Fri, 03 Dec 999999"},
    {"day_of_month 5 & january of 2015", "Mon, 05 Jan 2015"},
    {"january of 2015 & day_of_month 5", "Mon, 05 Jan 2015"},
    {"day_of_month 31 & february of 2016", "evaluate: ArgumentDoesNotExist"},
    {"january 5 & year 2015", "Mon, 05 Jan 2015"},
    {"year 2015 & january 5", "Mon, 05 Jan 2015"},
    {"february 29 & year 2015", "evaluate: ArgumentDoesNotExist"},
    {"january 5 & january of 2015", "Mon, 05 Jan 2015"},
    {"january of 2015 & january 5", "Mon, 05 Jan 2015"},
    {"march 5 & february of 2015", "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(Built, DateAnswers, testing::ValuesIn(built));

const Case takenApart[] = {
    {"day_of_month of january 5 of 2015", "5"},
    {"month of january 5 of 2015", "January"},
    {"year of january 5 of 2015", "2015"},
    {"day_of_week of january 5 of 2015", "Monday"},
    {"day_of_week of january 1 of 0", "Saturday"},
    {"day_of_year of february 29 of 2016", "February 29"},
    {"month_and_year of january 5 of 2015", "January 2015"},
};
INSTANTIATE_TEST_SUITE_P(TakenApart, DateAnswers, testing::ValuesIn(takenApart));

const Case text[] = {
    {"date \"Mon, 05 Jan 2015\"", "Mon, 05 Jan 2015"},
    {"date \"5 jan 2015\"", "Mon, 05 Jan 2015"},
    {"\"05 JAN 2015\" as date", "Mon, 05 Jan 2015"},
    {"date \"  mon ,5   jan 2015 \"", "Mon, 05 Jan 2015"},
    {"date \"05 Jan 15\"", "Tue, 05 Jan 1915"},
    {"date \"05 Jan 915\"", "Sat, 05 Jan 0915"},
    {"date \"01 Jan 0000\"", "Sat, 01 Jan 0000"},
    {"date \"Tue, 05 Jan 2015\"", "evaluate: WrongDayOfWeek"},
    {"date \"31 Feb 2015\"", "evaluate: NoSuchDate"},
    {"date \"5 January 2015\"", "evaluate: ParsingFailure"},
    {"(january 5 of 2015 as string) as date = january 5 of 2015", "True"},
    {"(december 31 of 9999 + day) as string", "Sat, 01 Jan 10000"},
    {"date ((december 31 of 9999 + day) as string)", "evaluate: ParsingFailure"},
};
INSTANTIATE_TEST_SUITE_P(Text, DateAnswers, testing::ValuesIn(text));

const Case moved[] = {
    {"january 31 of 2015 + month", "evaluate: ArgumentDoesNotExist"},
    {"january 31 of 2015 + 2 * month", "Tue, 31 Mar 2015"},
    {"2 * month + january 31 of 2015", "Tue, 31 Mar 2015"},
    {"march 31 of 2015 - 2 * month", "Sat, 31 Jan 2015"},
    {"february 29 of 2016 + 12 * month", "evaluate: ArgumentDoesNotExist"},
    {"december 15 of 999999 + month", "evaluate: ArgumentDoesNotExist"},
    {"january 15 of 0 - month", "evaluate: ArgumentDoesNotExist"},
    {"january 31 of 2015 + 23 * hour", "Sat, 31 Jan 2015"},
    {"january 31 of 2015 - hour", "Fri, 30 Jan 2015"},
    {"january 31 of 2015 + 36 * hour", "Sun, 01 Feb 2015"},
    {"january 31 of 2015 - 36 * hour", "Thu, 29 Jan 2015"},
    {"day + december 31 of 2015", "Fri, 01 Jan 2016"},
    {"january 1 of 0 - day", "evaluate: ArgumentDoesNotExist"},
    {"december 31 of 999999 + day", "evaluate: ArgumentDoesNotExist"},
    {"january 1 of 2015 + greatest time interval", "Sun, 10 Jan 294292"},
    {"january 1 of 2015 - least time interval", "evaluate: ArgumentDoesNotExist"},
    {"january 1 of 2015 + least time interval", "evaluate: ArgumentDoesNotExist"},
    {"march 1 of 2016 - february 28 of 2016", "2 days"},
    {"february 28 of 2016 - march 1 of 2016", "-2 days"},
    {"january 5 of 2015 - january 5 of 2015", "00:00:00"},
    {"december 31 of 999999 - january 1 of 0", "evaluate: ArgumentDoesNotExist"},
    {"december 31 of 2014 < january 1 of 2015", "True"},
    {"january 1 of 2015 <= january 1 of 2015", "True"},
    {"january 2 of 2015 < january 1 of 2015", "False"},
    {"extrema of (january 2 of 2015; december 31 of 2014; january 1 of 2015)",
     "Wed, 31 Dec 2014, Fri, 02 Jan 2015"},
    {"multiplicities of unique values of (january 2 of 2015; january 2 of 2015)", "2"},
};
INSTANTIATE_TEST_SUITE_P(Moved, DateAnswers, testing::ValuesIn(moved));

const Case withTimes[] = {
    {"(january 5 of 2015 & zoned time_of_day \"10:00:00 +0100\") as universal string",
     "Mon, 05 Jan 2015 09:00:00 +0000"},
    {"(zoned time_of_day \"00:30:00 +0100\" & january 5 of 2015) as universal string",
     "Sun, 04 Jan 2015 23:30:00 +0000"},
    {"(january 1 of 0 & zoned time_of_day \"00:00:00 +0000\") as universal string",
     "Sat, 01 Jan 0000 00:00:00 +0000"},
    {"december 31 of 999999 & zoned time_of_day \"00:00:00 +0000\"",
     "evaluate: ArgumentDoesNotExist"},
    {"date (time zone \"+0100\") of time \"Mon, 05 Jan 2015 23:30:00 +0000\"", "Tue, 06 Jan 2015"},
    {"date (time zone \"-0100\") of time \"Mon, 05 Jan 2015 00:30:00 +0000\"", "Sun, 04 Jan 2015"},
    {"date (universal time zone - 1000000 * hour) of time \"Mon, 05 Jan 2015 00:30:00 +0000\"",
     "evaluate: ArgumentDoesNotExist"},
    {"date (universal time zone) of (time \"Sat, 01 Jan 0000 00:00:00 +0000\" - second)",
     "evaluate: ArgumentDoesNotExist"},
    {"(time \"Mon, 05 Jan 2015 23:30:00 +0000\") as universal date", "Mon, 05 Jan 2015"},
};
INSTANTIATE_TEST_SUITE_P(WithTimes, DateAnswers, testing::ValuesIn(withTimes));

class LocalDateAnswers : public calendaranswers::ZonedAnswerTable {};

TEST_P(LocalDateAnswers, UsesTheZoneInForceNow) {
    ExpectTheAnswerInItsZone();
}

const ZonedCase localDates[] = {
    {east, "(time \"Mon, 05 Jan 2015 23:30:00 +0000\") as local date", "Tue, 06 Jan 2015"},
    {west, "(time \"Mon, 05 Jan 2015 03:00:00 +0000\") as local date", "Sun, 04 Jan 2015"},
    {west, "(time \"Mon, 05 Jan 2015 03:00:00 +0000\") as universal date", "Mon, 05 Jan 2015"},
    {west, "exists ((time \"Sat, 01 Jan 0000 04:59:59 +0000\") as local date)", "False"},
};
INSTANTIATE_TEST_SUITE_P(Local, LocalDateAnswers, testing::ValuesIn(localDates));

} // namespace
