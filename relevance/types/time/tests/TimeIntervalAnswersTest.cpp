// Time intervals end to end: printed and read forms, arithmetic with its floor rounding, and
// every way an interval result can leave the 64-bit range, which must give no value.
#include "relevance/types/time/tests/TimeAnswerCases.h"

namespace {

using timeanswers::Case;

// Every table instantiated on a fixture runs each TEST_P of that fixture, so this one has its own
// type and its tables run only the body below.
class TimeIntervalAnswers : public AnswerTable {};

// One comparison serves successes and failures. An expected text starting with "bind:" means the
// expression is refused before it runs, and "evaluate:" means it binds but then yields an error.
// Plural results are joined with "; " and the parts of a tuple with ", ".
TEST_P(TimeIntervalAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// The time part is left out only when whole days remain, so a day prints as "1 day" but zero as
// "00:00:00". A fraction takes three digits if it is whole milliseconds, otherwise six. One
// leading sign covers days and time together.
const Case printed[] = {
    {"0 * second", "00:00:00"},
    {"second", "00:00:01"},
    {"90 * minute", "01:30:00"},
    {"day", "1 day"},
    {"week", "7 days"},
    {"2 * day + second", "2 days, 00:00:01"},
    {"3 * second / 2", "00:00:01.500"},
    {"millisecond + microsecond", "00:00:00.001001"},
    {"microsecond", "00:00:00.000001"},
    {"- second", "-00:00:01"},
    {"greatest time interval", "106751991 days, 04:00:54.775807"},
    {"least time interval", "-106751991 days, 04:00:54.775808"},
    {"hour as string", "01:00:00"},
};
// Without a name generator, cases are numbered by their position in the table, so a row inserted
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Printed, TimeIntervalAnswers, testing::ValuesIn(printed));

// Fields may exceed their usual limits: "0:0:90" is 90 seconds, hence 00:01:30. Digits below a
// microsecond are cut, not rounded, so 0.9 microseconds reads as zero. Text beyond the range is
// clamped to the nearest end, unlike arithmetic, which then gives no value: 200000000 days is
// about 1.7e19 microseconds, above the limit of about 9.2e18.
const Case read[] = {
    {"time interval \"1 day\" = time interval \"1 days\"", "True"},
    {"time interval \"-1 day, 01:00:00\" = - 25 * hour", "True"},
    {"time interval \"1.5 days\" = 36 * hour", "True"},
    {"time interval \"0:0:90\"", "00:01:30"},
    {"time interval \"00:90:00\"", "01:30:00"},
    {"time interval \" + 2 DAYS , 1:2:3 \"", "2 days, 01:02:03"},
    // Whole microseconds survive the reader's double-precision arithmetic, so that printed
    // intervals read back unchanged.
    {"time interval \"00:00:01.000001\" = second + microsecond", "True"},
    {"time interval \"00:00:01.000001\"", "00:00:01.000001"},
    {"time interval \"-00:08:56.116235\"", "-00:08:56.116235"},
    {"time interval \"00:00:00.0000009\"", "00:00:00"},
    {"time interval \"200000000 days\" = greatest time interval", "True"},
    {"time interval \"-200000000 days\" = least time interval", "True"},
    {"\"2 days, 00:00:01\" as time interval", "2 days, 00:00:01"},
    {"time intervals (\"1 day\"; \"00:00:01\")", "1 day; 00:00:01"},
    {"time interval \"2 hours\"", "evaluate: ParsingFailure"},
    {"\"2 hours\" as time interval", "evaluate: ParsingFailure"},
    {"time interval \"1h\"", "evaluate: ParsingFailure"},
    {"time interval \"1 day 01:00:00\"", "evaluate: ParsingFailure"},
    {"time interval \"\"", "evaluate: ParsingFailure"},
    {"time interval \"01:00\"", "evaluate: ParsingFailure"},
};
INSTANTIATE_TEST_SUITE_P(Read, TimeIntervalAnswers, testing::ValuesIn(read));

// Division rounds toward minus infinity: -7 / 2 is -3.5 and gives -4. The remainder follows from
// that quotient and takes the divisor's sign: -7 - (-4 * 2) = 1, and 7 - (-4 * -2) = -1. Unique
// values come out in ascending order, with multiplicities in the same order, so minute (1)
// precedes hour (2).
const Case arithmetic[] = {
    {"hour / minute", "60"},
    {"7 * second / 2", "00:00:03.500"},
    {"-7 * microsecond / 2", "-00:00:00.000004"},
    {"- microsecond / 2", "-00:00:00.000001"},
    {"-7 * microsecond mod (2 * microsecond)", "00:00:00.000001"},
    {"7 * microsecond mod (-2 * microsecond)", "-00:00:00.000001"},
    {"(- 7 * second) / (2 * second)", "-4"},
    {"2 * hour - day", "-22:00:00"},
    {"absolute value of (- hour)", "01:00:00"},
    {"hour * 3", "03:00:00"},
    {"hour < day", "True"},
    {"day <= day", "True"},
    {"day < hour", "False"},
    {"hour = 60 * minute", "True"},
    {"maximum of (hour; day; minute)", "1 day"},
    {"extrema of (hour; day; minute)", "00:01:00, 1 day"},
    {"unique values of (hour; minute; hour)", "00:01:00; 01:00:00"},
    {"multiplicities of unique values of (hour; minute; hour)", "1; 2"},
    {"hour + 1", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, TimeIntervalAnswers, testing::ValuesIn(arithmetic));

// The least interval is -2^63 microseconds and the greatest 2^63 - 1, so negating the least, by
// any route, has no result. The last two rows must still give values: the two extremes add up to
// -1 microsecond, and the least modulo -1 is zero although the matching quotient, 2^63, does not
// fit.
const Case noValue[] = {
    {"greatest time interval + microsecond", "evaluate: ArgumentDoesNotExist"},
    {"least time interval - microsecond", "evaluate: ArgumentDoesNotExist"},
    {"greatest time interval * 2", "evaluate: ArgumentDoesNotExist"},
    {"2 * least time interval", "evaluate: ArgumentDoesNotExist"},
    {"least time interval * -1", "evaluate: ArgumentDoesNotExist"},
    {"least time interval / -1", "evaluate: ArgumentDoesNotExist"},
    {"- least time interval", "evaluate: ArgumentDoesNotExist"},
    {"absolute value of least time interval", "evaluate: ArgumentDoesNotExist"},
    {"second / 0", "evaluate: ArgumentDoesNotExist"},
    {"second / (0 * second)", "evaluate: ArgumentDoesNotExist"},
    {"second mod (0 * second)", "evaluate: ArgumentDoesNotExist"},
    {"exists (greatest time interval + microsecond)", "False"},
    {"greatest time interval + least time interval", "-00:00:00.000001"},
    {"least time interval mod (-1 * microsecond)", "00:00:00"},
};
INSTANTIATE_TEST_SUITE_P(NoValue, TimeIntervalAnswers, testing::ValuesIn(noValue));

// The sum is exact in microseconds and has one value; an overflow anywhere leaves it without
// one, whatever follows.
const Case sums[] = {
    {"sum of (2 * day; -1 * day)", "1 day"},
    {"sum of (hour; minute; second; microsecond)", "01:01:01.000001"},
    {"sum of (second; minute) whose (false)", "00:00:00"},
    {"number of sums of (second; minute) whose (false)", "1"},
    {"number of sums of (second; minute)", "1"},
    {"sum of (greatest time interval; microsecond)", "evaluate: ArgumentDoesNotExist"},
    {"sum of (greatest time interval; microsecond; -1 * day)", "evaluate: ArgumentDoesNotExist"},
    {"sum of (least time interval; -1 * microsecond; greatest time interval)",
     "evaluate: ArgumentDoesNotExist"},
    {"exists sum of (greatest time interval; greatest time interval)", "False"},
    {"sum of (greatest time interval; least time interval)", "-00:00:00.000001"},
    {"sum of (greatest time interval; -1 * day; day)", "106751991 days, 04:00:54.775807"},
};
// The order of the operands decides the outcome. The greatest interval plus a microsecond
// overflows at once, and the day subtracted next cannot bring it back, whereas subtracting the day
// first and adding it again stays in range throughout. A sum over no values is a zero interval,
// not a missing one.
INSTANTIATE_TEST_SUITE_P(Sums, TimeIntervalAnswers, testing::ValuesIn(sums));

} // namespace
