// Times of day, plain and zoned, end to end: read and printed, taken apart, moved round
// midnight, subtracted forward, joined with zones and moved between them, compared across zones,
// and read from a time or the clock.
#include "relevance/types/calendar/tests/CalendarAnswers.h"

namespace {

using calendaranswers::Case;
using calendaranswers::east;
using calendaranswers::west;
using calendaranswers::ZonedCase;

class TimeOfDayAnswers : public AnswerTable {};

TEST_P(TimeOfDayAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case times[] = {
    {"midnight", "00:00:00"},
    {"noon", "12:00:00"},
    {"time_of_day \"9:05\"", "09:05:00"},
    {"\"23:59:59\" as time_of_day", "23:59:59"},
    {"hour_of_day of noon", "12"},
    {"minute_of_hour of time_of_day \"09:05:07\"", "5"},
    {"second_of_minute of time_of_day \"09:05:07\"", "7"},
    {"two digit minute of time_of_day \"09:05:07\"", "05"},
    {"two digit hour of time_of_day \"09:05:07\"", "09"},
    {"two digit second of time_of_day \"09:05:07\"", "07"},
    {"time_of_day \"23:59:59\" + second", "00:00:00"},
    {"midnight - second", "23:59:59"},
    {"noon + 36 * hour", "00:00:00"},
    {"time_of_day \"23:00\" + 2 * hour", "01:00:00"},
    {"time_of_day \"00:30\" - hour", "23:30:00"},
    {"hour + noon", "13:00:00"},
    {"noon + 7 * day", "12:00:00"},
    {"midnight - noon", "12:00:00"},
    {"noon - midnight", "12:00:00"},
    {"time_of_day \"00:00:01\" - time_of_day \"23:59:59\"", "00:00:02"},
    {"time_of_day \"01:00\" - time_of_day \"23:00\"", "02:00:00"},
    {"time_of_day \"23:00\" - time_of_day \"01:00\"", "22:00:00"},
    {"noon - noon", "00:00:00"},
    {"time_of_day \"00:00:00\" + 1500 * millisecond + 1500 * millisecond", "00:00:03"},
    {"second_of_minute of (midnight + 1500 * millisecond)", "1"},
    {"(midnight + 1500 * millisecond) - midnight", "00:00:01.500"},
    {"midnight < time_of_day \"23:59:59\"", "True"},
    {"midnight + greatest time interval", "04:00:54"},
    {"noon + greatest time interval", "evaluate: ArgumentDoesNotExist"},
    {"extrema of (noon; midnight; noon)", "00:00:00, 12:00:00"},
    {"multiplicities of unique values of (noon; midnight; noon)", "1; 2"},
};
INSTANTIATE_TEST_SUITE_P(Times, TimeOfDayAnswers, testing::ValuesIn(times));

const Case zonedTimes[] = {
    {"\"12:00:00 +0100\" as zoned time_of_day", "12:00:00 +0100"},
    {"\"12:00:00 +0100\" as universal zoned time_of_day", "11:00:00 +0000"},
    {"\"00:30:00 +0100\" as universal zoned time_of_day", "23:30:00 +0000"},
    {"\"12:00:00\" as universal zoned time_of_day", "12:00:00 +0000"},
    {"zoned time_of_day \"12:00 EST\"", "12:00:00 -0500"},
    {"zone of zoned time_of_day \"12:00:00 +0100\"", "+0100"},
    {"zone of zoned time_of_day \"12:00:00 +0100\" = time zone \"+0100\"", "True"},
    {"time of zoned time_of_day \"12:00:00 +0100\"", "12:00:00"},
    {"zoned time_of_day \"12:00:00 +0100\" & zone of zoned time_of_day \"12:00:00 +0100\"",
     "12:00:00 +0100"},
    {"zoned time_of_day \"12:00:00 +0100\" & universal time zone", "11:00:00 +0000"},
    {"universal time zone & zoned time_of_day \"12:00:00 +0100\"", "11:00:00 +0000"},
    {"noon & time zone \"+0100\"", "12:00:00 +0100"},
    {"time zone \"-0530\" & noon", "12:00:00 -0530"},
    {"zoned time_of_day \"12:00:00 +0100\" = zoned time_of_day \"11:00:00 +0000\"", "True"},
    {"zoned time_of_day \"12:00:00 +0100\" = zoned time_of_day \"13:00:00 +0200\"", "True"},
    {"zoned time_of_day \"12:00:00 +0100\" - zoned time_of_day \"13:00:00 +0200\"", "00:00:00"},
    {"zoned time_of_day \"23:30:00 +0000\" = zoned time_of_day \"00:30:00 +0100\"", "True"},
    {"zoned time_of_day \"23:00:00 +0000\" - zoned time_of_day \"01:00:00 +0000\"", "22:00:00"},
    {"zoned time_of_day \"01:00:00 +0000\" - zoned time_of_day \"23:00:00 +0000\"", "02:00:00"},
    {"zoned time_of_day \"23:30:00 +0100\" + hour", "00:30:00 +0100"},
    {"hour + zoned time_of_day \"23:30:00 +0100\"", "00:30:00 +0100"},
    {"zoned time_of_day \"00:30:00 +0100\" - hour", "23:30:00 +0100"},
    {"hour_of_day of zoned time_of_day \"23:30:00 -0500\"", "23"},
    {"minute_of_hour of zoned time_of_day \"23:30:00 -0500\"", "30"},
    {"second_of_minute of zoned time_of_day \"23:30:09 -0500\"", "9"},
    {"two digit hour of zoned time_of_day \"03:04:05 -0500\"", "03"},
    {"two digit minute of zoned time_of_day \"03:04:05 -0500\"", "04"},
    {"two digit second of zoned time_of_day \"03:04:05 -0500\"", "05"},
    {"zoned time_of_day \"12:00:00 +0100\" < zoned time_of_day \"12:00:00 +0000\"", "True"},
    {"zoned time_of_day \"12:00:00 +0100\" <= zoned time_of_day \"11:00:00 +0000\"", "True"},
    // Each operand is read in the other's zone, which wraps at midnight: neither is less.
    {"zoned time_of_day \"01:00:00 +0000\" < zoned time_of_day \"01:30:00 +0200\"", "False"},
    {"zoned time_of_day \"01:30:00 +0200\" < zoned time_of_day \"01:00:00 +0000\"", "False"},
    {"zoned time_of_day \"01:00:00 +0000\" = zoned time_of_day \"01:30:00 +0200\"", "False"},
    {"unique values of (zoned time_of_day \"01:00:00 +0000\"; zoned time_of_day \"01:30:00 "
     "+0200\")",
     "01:00:00 +0000"},
    {"multiplicities of unique values of (zoned time_of_day \"01:00:00 +0000\"; zoned "
     "time_of_day \"01:30:00 +0200\")",
     "2"},
    // A value joins the first kept value that is neither less nor greater than it, else goes
    // before the first it is less than: 00:00 universal joins 00:30 two hours west (02:30
    // universal), as each read in the other's zone is not less than it.
    {"unique values of (zoned time_of_day \"00:30:00 -0200\"; zoned time_of_day \"02:00:00 "
     "+0000\"; zoned time_of_day \"00:00:00 +0000\")",
     "02:00:00 +0000; 00:30:00 -0200"},
    {"multiplicities of unique values of (zoned time_of_day \"00:30:00 -0200\"; zoned "
     "time_of_day \"02:00:00 +0000\"; zoned time_of_day \"00:00:00 +0000\")",
     "1; 2"},
    {"time (time zone \"+0100\") of time \"Tue, 01 Jan 2002 23:30:00 +0000\"", "00:30:00 +0100"},
    {"time (universal time zone) of time \"Tue, 01 Jan 2002 23:30:45 +0100\"", "22:30:45 +0000"},
    {"time (universal time zone) of time \"Wed, 01 Jan 1902 10:00:00 +0000\"", "10:00:00 +0000"},
    {"minimum of (zoned time_of_day \"01:00:00 +0000\")", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(ZonedTimes, TimeOfDayAnswers, testing::ValuesIn(zonedTimes));

// Zones at the edges of the text form and of the time engine's 32-bit seconds.
const Case extremeZones[] = {
    {"noon & (universal time zone - 99 * hour)", "12:00:00 +9900"},
    {"noon & (universal time zone + 99 * hour + 59 * minute)", "12:00:00 -9959"},
    {"noon & (universal time zone - 100 * hour)", "evaluate: ConstDataCapacityExceeded"},
    {"noon & (universal time zone + 596523 * hour)", "evaluate: ConstDataCapacityExceeded"},
    {"noon & (universal time zone - 1000000 * hour)", "evaluate: ValueNotConverted"},
    {"exists ((noon & (universal time zone + 1000000 * hour)) as string)", "False"},
    // Such a zone still moves times: a million hours is 16 hours short of whole days.
    {"(noon & (universal time zone - 1000000 * hour)) & universal time zone", "20:00:00 +0000"},
};
INSTANTIATE_TEST_SUITE_P(ExtremeZones, TimeOfDayAnswers, testing::ValuesIn(extremeZones));

class LocalTimeOfDayAnswers : public calendaranswers::ZonedAnswerTable {};

TEST_P(LocalTimeOfDayAnswers, UsesTheZoneInForceNow) {
    ExpectTheAnswerInItsZone();
}

const ZonedCase localTimes[] = {
    {east, "\"12:00:00\" as local zoned time_of_day", "12:00:00 +0100"},
    {west, "\"12:00:00\" as local zoned time_of_day", "12:00:00 -0500"},
    {east, "\"12:00:00 +0000\" as local zoned time_of_day", "13:00:00 +0100"},
    {west, "\"02:00:00 +0000\" as local zoned time_of_day", "21:00:00 -0500"},
    {east, "zone of current time_of_day = local time zone", "True"},
    {west, "zone of current time_of_day (time zone \"+0200\")", "+0200"},
};
INSTANTIATE_TEST_SUITE_P(Local, LocalTimeOfDayAnswers, testing::ValuesIn(localTimes));

} // namespace
