// Weekdays and days of the month end to end: names read and printed, moves by whole days (round
// the week for weekdays, never out of 1 to 31 for days of the month), differences and
// aggregates.
#include "relevance/types/calendar/tests/CalendarAnswers.h"

namespace {

using calendaranswers::Case;

class DayAnswers : public AnswerTable {};

TEST_P(DayAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case weekdayNames[] = {
    {"day_of_week \"MONDAY\"", "Monday"},
    {"\"Mon\" as day_of_week", "Monday"},
    {"day_of_week \"sun\"", "Sunday"},
    {"day_of_week \"Sunday\"", "Sunday"},
    {"day_of_week \"wEdNeSdAy\"", "Wednesday"},
    {"sunday", "Sunday"},
    {"saturday as three letters", "Sat"},
    {"sunday as three letters", "Sun"},
    {"thursday as string", "Thursday"},
    {"days_of_week (\"tue\"; \"x\"; \"FRI\")", "Tuesday; Friday"},
};
INSTANTIATE_TEST_SUITE_P(WeekdayNames, DayAnswers, testing::ValuesIn(weekdayNames));

const Case weekdayMoves[] = {
    {"saturday + day", "Sunday"},
    {"sunday - day", "Saturday"},
    {"monday - 3 * day", "Friday"},
    {"sunday + 13 * day", "Saturday"},
    {"wednesday + 700 * day", "Wednesday"},
    {"day + tuesday", "Wednesday"},
    {"monday + 23 * hour", "Monday"},
    {"monday + 25 * hour", "Tuesday"},
    {"monday - hour", "Sunday"},
    {"monday - 25 * hour", "Saturday"},
    {"monday + least time interval", "Thursday"},
    {"monday - least time interval", "evaluate: ArgumentDoesNotExist"},
    {"monday - wednesday", "5 days"},
    {"wednesday - monday", "2 days"},
    {"friday - friday", "00:00:00"},
    {"monday = monday", "True"},
    {"monday != tuesday", "True"},
    {"monday < tuesday", "bind: OperationNotDefined"},
    {"unique values of (tuesday; monday; tuesday)", "Monday; Tuesday"},
    {"multiplicities of unique values of (tuesday; monday; tuesday)", "1; 2"},
    {"minimum of (tuesday; monday)", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(WeekdayMoves, DayAnswers, testing::ValuesIn(weekdayMoves));

const Case daysOfMonth[] = {
    {"day_of_month 7", "7"},
    {"(day_of_month 7) as two digits", "07"},
    {"(day_of_month 12) as two digits", "12"},
    {"(day_of_month 7) as integer", "7"},
    {"31 as day_of_month", "31"},
    {"0 as day_of_month", "evaluate: ArgumentDoesNotExist"},
    {"32 as day_of_month", "evaluate: ArgumentDoesNotExist"},
    {"day_of_month (-1)", "evaluate: ArgumentDoesNotExist"},
    {"day_of_month \"07\"", "7"},
    {"\"+31\" as day_of_month", "31"},
    {"day_of_month 30 + 2 * day", "evaluate: ArgumentDoesNotExist"},
    {"day_of_month 1 - day", "evaluate: ArgumentDoesNotExist"},
    {"day_of_month 31 + 0 * day", "31"},
    {"day_of_month 31 + day", "evaluate: ArgumentDoesNotExist"},
    {"day_of_month 10 + 36 * hour", "11"},
    {"day_of_month 10 + 23 * hour", "10"},
    {"day_of_month 10 - hour", "9"},
    {"2 * day + day_of_month 10", "12"},
    {"day_of_month 10 + greatest time interval", "evaluate: ArgumentDoesNotExist"},
    {"day_of_month 10 - least time interval", "evaluate: ArgumentDoesNotExist"},
    {"day_of_month 5 - day_of_month 10", "-5 days"},
    {"day_of_month 10 - day_of_month 5", "5 days"},
    {"day_of_month 3 < day_of_month 12", "True"},
    {"extrema of (day_of_month 12; day_of_month 3; day_of_month 25)", "3, 25"},
    {"minimum of (day_of_month 12; day_of_month 3; day_of_month 25)", "3"},
    {"maximum of (day_of_month 12; day_of_month 3; day_of_month 25)", "25"},
    {"multiplicities of unique values of (day_of_month 2; day_of_month 2)", "2"},
};
INSTANTIATE_TEST_SUITE_P(DaysOfMonth, DayAnswers, testing::ValuesIn(daysOfMonth));

} // namespace
