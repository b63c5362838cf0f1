// Times end to end: the three readings of text (the zone it names, the local zone, universal
// time), the local and universal text forms under two pinned zones, the clock, and arithmetic
// with intervals that must never wrap.
#include "relevance/types/time/tests/TimeAnswerCases.h"

namespace {

using timeanswers::Case;
using timeanswers::ZonedCase;

// A fixture of its own ties the tables below to this one test; googletest runs the body once for
// each row of each table instantiated for it.
class TimeAnswers : public AnswerTable {};

TEST_P(TimeAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// Plain "time" demands a zone and refuses the letter Z, while "universal time" takes both texts at
// offset zero. The minutes of an offset are not limited to 59: +0199 is 1 hour and 99 minutes, or
// 2:39, so midnight becomes 21:21 the day before. A two-digit year is taken in the 1900s, so 02 is
// 1902. 1 January 2002 was a Tuesday, so naming Wednesday fails even though the date itself is
// valid.
const Case readings[] = {
    {"time \"Tue, 01 Jan 2002 00:00:00\"", "evaluate: NoTimeZone"},
    {"time \"Tue, 01 Jan 2002 00:00:00 Z\"", "evaluate: NoTimeZone"},
    {"(universal time \"Tue, 01 Jan 2002 00:00:00\" - time \"Thu, 01 Jan 1970 00:00:00 +0000\") / "
     "second",
     "1009843200"},
    {"time \"Tue, 01 Jan 2002 01:00:00 +0100\" = time \"Tue, 01 Jan 2002 00:00:00 GMT\"", "True"},
    {"time \"Tue, 01 Jan 2002 01:00:00 +0100\" = universal time \"Tue, 01 Jan 2002 00:00:00 Z\"",
     "True"},
    {"\"Tue, 01 Jan 2002 00:00:00\" as universal time = universal time \"1 jan 2002 00:00\"",
     "True"},
    {"(time \"01 Jan 02 00:00 +0000\") as universal string", "Wed, 01 Jan 1902 00:00:00 +0000"},
    {"(time \"01 Jan 102 00:00 +0000\") as universal string", "Sun, 01 Jan 0102 00:00:00 +0000"},
    {"(time \"1 Jan 2002 00:00 +0199\") as universal string", "Mon, 31 Dec 2001 21:21:00 +0000"},
    {"(\"Tue, 01 Jan 2002 00:00:00 EST\" as time) as universal string",
     "Tue, 01 Jan 2002 05:00:00 +0000"},
    {"time \"Wed, 01 Jan 2002 00:00:00 +0000\"", "evaluate: WrongDayOfWeek"},
    {"time \"1 Jan 2002 1:00 +0000\"", "evaluate: ParsingFailure"},
    {"time \"30 Feb 2002 00:00 +0000\"", "evaluate: NoSuchDate"},
    {"time \"0 Feb 2002 00:00 +0000\"", "evaluate: NoSuchDate"},
    {"time \"1 Feb 2002 24:00 +0000\"", "evaluate: NoSuchTimeOfDay"},
    {"time \"Tuesday, 1 Jan 2002 00:00 +0000\"", "evaluate: ParsingFailure"},
    {"time \"\"", "evaluate: ParsingFailure"},
    {"universal time \"1 Jan 12002 00:00\"", "evaluate: ParsingFailure"},
};
// The prefix must differ for each table on the same fixture, since it leads the test's name, as in
// Readings/TimeAnswers.GivesTheExactAnswer/0.
INSTANTIATE_TEST_SUITE_P(Readings, TimeAnswers, testing::ValuesIn(readings));

// Comparison and grouping go by the moment, not by the zone written. 31 December 23:00 at -0100 is
// midnight universal, hence the zero difference; 01:00 at +0100 and 00:00 at +0000 are one unique
// value with multiplicity 2. Adding two hours late on 28 February 2008 must land on the leap day.
// The last row fails at "bind" rather than "evaluate" because no operator adds an integer to a
// time, so nothing is evaluated.
const Case printedAndMoved[] = {
    {"(time \"Thu, 01 Jan 1970 00:00:00 +0000\") as universal string",
     "Thu, 01 Jan 1970 00:00:00 +0000"},
    // The second before the origin is printed as such, not rounded up to the origin.
    {"(time \"Thu, 01 Jan 1970 00:00:00 +0000\" - microsecond) as universal string",
     "Wed, 31 Dec 1969 23:59:59 +0000"},
    {"(time \"Thu, 28 Feb 2008 23:00:00 +0000\" + 2 * hour) as universal string",
     "Fri, 29 Feb 2008 01:00:00 +0000"},
    {"time \"1 Jan 2002 00:00 +0000\" - time \"31 Dec 2001 23:00 -0100\"", "00:00:00"},
    {"time \"1 Jan 2002 00:00 +0000\" - time \"1 Jan 2003 00:00 +0000\"", "-365 days"},
    {"day + time \"1 Jan 2002 00:00 +0000\" = time \"2 Jan 2002 00:00 +0000\"", "True"},
    {"time \"1 Jan 2002 00:00 +0000\" < time \"1 Jan 2002 00:00 -0100\"", "True"},
    {"time \"1 Jan 2002 00:00 +0000\" <= time \"1 Jan 2002 01:00 +0100\"", "True"},
    {"(maximum of (time \"1 Jan 2002 00:00 +0000\"; time \"1 Jan 2001 00:00 "
     "+0000\")) as universal string",
     "Tue, 01 Jan 2002 00:00:00 +0000"},
    {"multiplicities of unique values of (time \"1 Jan 2002 00:00 +0000\"; time \"1 Jan 2002 "
     "01:00 +0100\")",
     "2"},
    {"(now - time \"Thu, 01 Jan 1970 00:00:00 +0000\") mod second", "00:00:00"},
    {"now > time \"1 Jan 2020 00:00 +0000\"", "True"},
    {"time \"1 Jan 2002 00:00 +0000\" + 1", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(PrintedAndMoved, TimeAnswers, testing::ValuesIn(printedAndMoved));

// The start times are picked by the sign of their count: 2002 lies after the origin, so adding the
// greatest interval passes the upper limit, and 1902 lies before it, so the least interval passes
// the lower one. In the difference row, 1970 plus the greatest interval sits exactly on the limit,
// and subtracting a time in 1969 would need 365 days more. "exists" turns the missing value into
// False instead of an error.
const Case noValue[] = {
    {"time \"1 Jan 2002 00:00 +0000\" + greatest time interval", "evaluate: ArgumentDoesNotExist"},
    {"time \"1 Jan 1902 00:00 +0000\" + least time interval", "evaluate: ArgumentDoesNotExist"},
    {"time \"1 Jan 1902 00:00 +0000\" - greatest time interval", "evaluate: ArgumentDoesNotExist"},
    {"greatest time interval + time \"1 Jan 2002 00:00 +0000\"", "evaluate: ArgumentDoesNotExist"},
    // Each time is in range; their difference is not.
    {"(time \"1 Jan 1970 00:00 +0000\" + greatest time interval) - time \"1 Jan 1969 00:00 +0000\"",
     "evaluate: ArgumentDoesNotExist"},
    {"exists (time \"1 Jan 2002 00:00 +0000\" + greatest time interval)", "False"},
};
INSTANTIATE_TEST_SUITE_P(NoValue, TimeAnswers, testing::ValuesIn(noValue));

// Years outside 1 to 9999: the text is cut to 31 characters; before the year 0 there is no
// calendar day, so no text rather than a wrapped-around year.
const Case outsideTheCalendar[] = {
    {"(time \"31 Dec 9999 23:59:59 +0000\" + second) as universal string",
     "Sat, 01 Jan 10000 00:00:00 +000"},
    {"(time \"1 Jan 1970 00:00 +0000\" + greatest time interval) as universal string",
     "Sun, 10 Jan 294247 04:00:54 +00"},
    {"(time \"1 Jan 0000 00:00 +0000\") as universal string", "Sat, 01 Jan 0000 00:00:00 +0000"},
    {"exists ((time \"1 Jan 0000 00:00 +0000\" - second) as universal string)", "False"},
    {"exists ((time \"1 Jan 1970 00:00 +0000\" + least time interval) as universal string)",
     "False"},
    {"time \"1 Jan 1970 00:00 +0000\" + least time interval", "evaluate: ValueNotConverted"},
};
// The usual text, such as "Tue, 01 Jan 2002 00:00:00 +0000", is exactly 31 characters, so a
// five-digit year costs the last digit of the offset and a six-digit year the last two. In the
// final row the sum itself exists and only its text does not, so the answer is ValueNotConverted,
// not ArgumentDoesNotExist.
INSTANTIATE_TEST_SUITE_P(OutsideTheCalendar, TimeAnswers, testing::ValuesIn(outsideTheCalendar));

// Kept apart from TimeAnswers because its rows carry a zone as well, which makes the parameter
// type ZonedCase.
class LocalTimeAnswers : public timeanswers::ZonedAnswerTable {};

TEST_P(LocalTimeAnswers, UsesTheZoneInForceNow) {
    ExpectTheAnswerInItsZone();
}

using timeanswers::east;
using timeanswers::west;

// East is +0100 and west is -0500, the reverse of the signs in the TZ values. Local midnight is
// therefore 23:00 universal the day before in the east, giving -01:00:00, and 05:00 universal in
// the west, giving 05:00:00. A trailing Z does not count as naming a zone, so those texts are read
// as local. For the year 0, 04:59 universal is 23:59 of the previous year at -0500 and has no
// text, while 05:00 is local midnight and prints.
const ZonedCase local[] = {
    {east,
     "local time \"Tue, 01 Jan 2002 00:00:00\" - universal time \"Tue, 01 Jan 2002 00:00:00\"",
     "-01:00:00"},
    {west,
     "local time \"Tue, 01 Jan 2002 00:00:00\" - universal time \"Tue, 01 Jan 2002 00:00:00\"",
     "05:00:00"},
    {east, "\"Tue, 01 Jan 2002 00:00:00 Z\" as local time = local time \"1 Jan 2002 00:00\"",
     "True"},
    {west, "\"Tue, 01 Jan 2002 00:00:00 Z\" as local time = local time \"1 Jan 2002 00:00\"",
     "True"},
    // A text that names its zone keeps its moment in every reading.
    {east, "local time \"1 Jan 2002 00:00 +0000\" = time \"1 Jan 2002 00:00 +0000\"", "True"},
    {west, "local time \"1 Jan 2002 00:00 -0100\" = universal time \"1 Jan 2002 01:00\"", "True"},
    {east, "time \"Tue, 01 Jan 2002 00:00:00 +0000\"", "Tue, 01 Jan 2002 01:00:00 +0100"},
    {west, "time \"Tue, 01 Jan 2002 00:00:00 +0000\"", "Mon, 31 Dec 2001 19:00:00 -0500"},
    {east, "(time \"Tue, 01 Jan 2002 00:00:00 +0000\") as local string",
     "Tue, 01 Jan 2002 01:00:00 +0100"},
    {west, "(time \"Tue, 01 Jan 2002 00:00:00 -0500\") as universal string",
     "Tue, 01 Jan 2002 05:00:00 +0000"},
    {east,
     "(time \"1 Jan 2002 00:00 +0000\" as string) = (time \"1 Jan 2002 00:00 "
     "+0000\") as local string",
     "True"},
    {west, "(local time \"1 Jan 2002 00:00\") as string", "Tue, 01 Jan 2002 00:00:00 -0500"},
    // The year 0 begins later in a zone west of Greenwich.
    {west, "exists ((time \"1 Jan 0000 04:59 +0000\") as local string)", "False"},
    {west, "(time \"1 Jan 0000 05:00 +0000\") as local string", "Sat, 01 Jan 0000 00:00:00 -0500"},
};
// Each row sets TZ before its text is evaluated, so rows can be added, reordered or run alone
// without depending on the machine's zone.
INSTANTIATE_TEST_SUITE_P(Local, LocalTimeAnswers, testing::ValuesIn(local));

} // namespace
