// Numbers of months end to end: the world's month and year, integer-like arithmetic that never
// wraps, the text form without singulars, comparisons and aggregates.
#include "relevance/types/calendar/tests/CalendarAnswers.h"

namespace {

using calendaranswers::Case;

class MonthCountAnswers : public AnswerTable {};

TEST_P(MonthCountAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case printed[] = {
    {"month", "1 months"},
    {"year", "1 years"},
    {"13 * month", "1 years, 1 months"},
    {"0 * month", "0 months"},
    {"24 * month", "2 years"},
    {"-14 * month", "-1 years, 2 months"},
    {"-1 * month", "-1 months"},
    {"month * 25", "2 years, 1 months"},
    {"least integer * month", "-768614336404564650 years, 8 months"},
    {"greatest integer * month", "768614336404564650 years, 7 months"},
};
INSTANTIATE_TEST_SUITE_P(Printed, MonthCountAnswers, testing::ValuesIn(printed));

const Case arithmetic[] = {
    {"(-7 * month) / 2", "-4 months"},
    {"(-7 * month) mod (12 * month)", "5 months"},
    {"(7 * month) mod (-12 * month)", "-5 months"},
    {"(24 * month) mod year", "0 months"},
    {"year / month", "12"},
    {"(-7 * month) / year", "-1"},
    {"year + 2 * month", "1 years, 2 months"},
    {"month - year", "-11 months"},
    {"- year", "-1 years"},
    {"month / (0 * month)", "evaluate: ArgumentDoesNotExist"},
    {"month / 0", "evaluate: ArgumentDoesNotExist"},
    {"month mod (0 * month)", "evaluate: ArgumentDoesNotExist"},
    {"greatest integer * month + month", "evaluate: ArgumentDoesNotExist"},
    {"least integer * month - month", "evaluate: ArgumentDoesNotExist"},
    {"2 * (greatest integer * month)", "evaluate: ArgumentDoesNotExist"},
    {"- (least integer * month)", "evaluate: ArgumentDoesNotExist"},
    {"(least integer * month) / -1", "evaluate: ArgumentDoesNotExist"},
    {"month + 1", "bind: OperationNotDefined"},
    {"\"3\" as number of months", "parse: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, MonthCountAnswers, testing::ValuesIn(arithmetic));

const Case comparedCounts[] = {
    {"month < year", "True"},
    {"12 * month = year", "True"},
    {"year <= month", "False"},
    {"year > month", "True"},
    {"unique values of (month; year; month)", "1 months; 1 years"},
    {"multiplicities of unique values of (month; year; month)", "2; 1"},
    {"extrema of (month; year; month)", "1 months, 1 years"},
    {"minimum of (year; -1 * month)", "-1 months"},
    {"maximum of (year; -1 * month)", "1 years"},
    {"minimum of (month; year) whose (it > year)", "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(Compared, MonthCountAnswers, testing::ValuesIn(comparedCounts));

} // namespace
