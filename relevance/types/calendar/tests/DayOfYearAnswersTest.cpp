// Days of a year end to end: made from month phrases and "&", taken apart, moved by days through
// the end of December but never over the end of February, measured forward, moved by months
// without clamping, compared and printed.
#include "relevance/types/calendar/tests/CalendarAnswers.h"

namespace {

using calendaranswers::Case;

class DayOfYearAnswers : public AnswerTable {};

TEST_P(DayOfYearAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case made[] = {
    {"january 5", "January 5"},
    {"february 29", "February 29"},
    {"december 31", "December 31"},
    {"january 0", "evaluate: ArgumentDoesNotExist"},
    {"january 32", "evaluate: ArgumentDoesNotExist"},
    {"february 30", "evaluate: ArgumentDoesNotExist"},
    {"april 31", "evaluate: ArgumentDoesNotExist"},
    {"march & day_of_month 5", "March 5"},
    {"day_of_month 5 & march", "March 5"},
    {"february & day_of_month 30", "evaluate: ArgumentDoesNotExist"},
    {"day of january 5", "5"},
    {"month of january 5", "January"},
};
INSTANTIATE_TEST_SUITE_P(Made, DayOfYearAnswers, testing::ValuesIn(made));

const Case movedByDays[] = {
    {"february 29 + 0 * day", "February 29"},
    {"february 29 + day", "March 1"},
    {"february 29 - day", "February 28"},
    {"february 29 - 30 * day", "January 30"},
    {"february 28 + day", "evaluate: ArgumentDoesNotExist"},
    {"march 1 - day", "evaluate: ArgumentDoesNotExist"},
    {"january 31 + 28 * day", "February 28"},
    {"january 31 + 29 * day", "evaluate: ArgumentDoesNotExist"},
    {"december 31 + day", "January 1"},
    {"january 1 - day", "December 31"},
    {"january 1 - hour", "December 31"},
    {"january 1 + 23 * hour", "January 1"},
    {"day + december 31", "January 1"},
    {"march 1 + 364 * day", "February 28"},
    {"march 1 + 365 * day", "evaluate: ArgumentDoesNotExist"},
    {"march 1 + greatest time interval", "evaluate: ArgumentDoesNotExist"},
    {"march 1 - least time interval", "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(MovedByDays, DayOfYearAnswers, testing::ValuesIn(movedByDays));

const Case measured[] = {
    {"december 25 - november 1", "54 days"},
    {"january 5 - december 25", "11 days"},
    {"january 5 - january 5", "00:00:00"},
    {"february 29 - january 1", "59 days"},
    {"january 5 - january 10", "evaluate: ArgumentDoesNotExist"},
    {"march 1 - january 31", "evaluate: ArgumentDoesNotExist"},
    {"march 1 - february 28", "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(Measured, DayOfYearAnswers, testing::ValuesIn(measured));

const Case movedByMonths[] = {
    {"january 29 + month", "February 29"},
    {"january 30 + month", "evaluate: ArgumentDoesNotExist"},
    {"january 31 + month", "evaluate: ArgumentDoesNotExist"},
    {"march 31 - month", "evaluate: ArgumentDoesNotExist"},
    {"august 31 + year", "August 31"},
    {"december 15 + 2 * month", "February 15"},
    {"december 15 - 12 * month", "December 15"},
    {"month + january 15", "February 15"},
    {"january 15 - least integer * month", "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(MovedByMonths, DayOfYearAnswers, testing::ValuesIn(movedByMonths));

const Case comparedDays[] = {
    {"december 31 > january 1", "True"},
    {"february 29 > february 28 and february 29 < march 1", "True"},
    {"january 5 = january 5", "True"},
    {"january 5 <= january 4", "False"},
    {"unique values of (january 2; january 1; january 2)", "January 1; January 2"},
    {"multiplicities of unique values of (january 2; january 1; january 2)", "1; 2"},
    {"minimum of (january 2; january 1; january 2)", "January 1"},
    {"extrema of (january 2; january 1; january 2)", "January 1, January 2"},
};
INSTANTIATE_TEST_SUITE_P(Compared, DayOfYearAnswers, testing::ValuesIn(comparedDays));

} // namespace
