// Months, years and months of a year end to end: names and numbers read and printed, months
// round the year, years counted by whole years of months, months of a year with carries, lengths
// and the leap-year rule.
#include "relevance/types/calendar/tests/CalendarAnswers.h"

namespace {

using calendaranswers::Case;

class MonthAndYearAnswers : public AnswerTable {};

TEST_P(MonthAndYearAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case months[] = {
    {"month \"Sept\"", "September"},
    {"month \"febr\"", "February"},
    {"month \"MAR\"", "March"},
    {"month \"March\"", "March"},
    {"\"mar\" as month", "March"},
    {"month \"SEP\"", "September"},
    {"month 12", "December"},
    {"3 as month", "March"},
    {"march as three letters", "Mar"},
    {"march as two digits", "03"},
    {"december as two digits", "12"},
    {"march as integer", "3"},
    {"may", "May"},
    {"january - december", "1 months"},
    {"december - january", "11 months"},
    {"june - june", "0 months"},
    {"march - 14 * month", "January"},
    {"december + month", "January"},
    {"january - month", "December"},
    {"january + year", "January"},
    {"january + 25 * month", "February"},
    {"month + january", "February"},
    {"april - 36 * month", "April"},
    {"january - least integer * month", "evaluate: ArgumentDoesNotExist"},
    {"january + least integer * month", "May"},
    {"january < february", "True"},
    {"december < january", "False"},
    {"extrema of (march; january; march)", "January, March"},
    {"unique values of (march; january; march)", "January; March"},
    {"multiplicities of unique values of (march; january; march)", "1; 2"},
};
INSTANTIATE_TEST_SUITE_P(Months, MonthAndYearAnswers, testing::ValuesIn(months));

const Case years[] = {
    {"year 2024", "2024"},
    {"year \"02024\"", "2024"},
    {"year \"+2024\"", "2024"},
    {"\"2024\" as year", "2024"},
    {"year 0", "0"},
    {"year 999999", "999999"},
    {"(year 5) as string", "5"},
    {"(year 2024) as integer", "2024"},
    {"2024 as year", "2024"},
    {"year 1000000", "evaluate: ArgumentDoesNotExist"},
    {"year (-1)", "evaluate: ArgumentDoesNotExist"},
    {"year 2024 - month", "2023"},
    {"year 2024 + 11 * month", "2024"},
    {"year 2024 + 12 * month", "2025"},
    {"year 2024 + 24 * month", "2026"},
    {"year 2024 - year", "2023"},
    {"year 2024 - 13 * month", "2022"},
    {"month + year 2024", "2024"},
    {"year 0 - month", "evaluate: ArgumentDoesNotExist"},
    {"year 999999 + 12 * month", "evaluate: ArgumentDoesNotExist"},
    {"year 999999 + 11 * month", "999999"},
    {"year 2025 - year 2024", "1 years"},
    {"year 2024 - year 2025", "-1 years"},
    {"year 2024 - year 2024", "0 months"},
    {"leap of year 2024", "True"},
    {"leap of year 2023", "False"},
    {"leap of year 1900", "False"},
    {"leap of year 2000", "True"},
    {"leap of year 0", "True"},
    {"length of year 2024", "366 days"},
    {"length of year 2023", "365 days"},
    {"year 2023 < year 2024", "True"},
    {"extrema of (year 2024; year 5)", "5, 2024"},
};
INSTANTIATE_TEST_SUITE_P(Years, MonthAndYearAnswers, testing::ValuesIn(years));

const Case monthsOfAYear[] = {
    {"march of 2024", "March 2024"},
    {"january of 5", "January 5"},
    {"january of 0", "January 0"},
    {"december of 999999", "December 999999"},
    {"january of (-1)", "evaluate: ArgumentDoesNotExist"},
    {"january of 1000000", "evaluate: ArgumentDoesNotExist"},
    {"march & year 2024", "March 2024"},
    {"year 2024 & march", "March 2024"},
    {"month of march of 2024", "March"},
    {"year of march of 2024", "2024"},
    {"length of february of 2024", "29 days"},
    {"length of february of 2100", "28 days"},
    {"length of february of 2000", "29 days"},
    {"length of february of 2023", "28 days"},
    {"length of april of 2023", "30 days"},
    {"march of 2024 - 27 * month", "December 2021"},
    {"march of 2024 + 10 * month", "January 2025"},
    {"november of 2024 + 2 * month", "January 2025"},
    {"january of 2025 - 2 * month", "November 2024"},
    {"march of 2024 + 24 * month", "March 2026"},
    {"january of 2024 - month", "December 2023"},
    {"month + december of 2024", "January 2025"},
    {"january of 0 - month", "evaluate: ArgumentDoesNotExist"},
    {"december of 999999 + month", "evaluate: ArgumentDoesNotExist"},
    {"december of 999998 + month", "January 999999"},
    {"january of 2024 + greatest integer * month", "evaluate: ArgumentDoesNotExist"},
    {"march of 2024 - january of 2024", "2 months"},
    {"january of 2024 - march of 2024", "-2 months"},
    {"january of 2025 - december of 2024", "1 months"},
    {"december of 2024 - january of 2024", "11 months"},
    {"december of 999999 - january of 0", "999999 years, 11 months"},
    {"december of 2023 < january of 2024", "True"},
    {"january of 2024 = january of 2024", "True"},
    {"extrema of (march of 2024; january of 2025; december of 2023)",
     "December 2023, January 2025"},
};
INSTANTIATE_TEST_SUITE_P(MonthsOfAYear, MonthAndYearAnswers, testing::ValuesIn(monthsOfAYear));

} // namespace
