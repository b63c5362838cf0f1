// Time zones end to end: the stored count is the negated offset, zones read from text and
// printed, moved by intervals, and the local zone read afresh under each pinned TZ.
#include "relevance/types/time/tests/TimeAnswerCases.h"

#include <string>

namespace {

using timeanswers::Case;
using timeanswers::ZonedCase;

class TimeZoneAnswers : public AnswerTable {};

TEST_P(TimeZoneAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case readAndPrinted[] = {
    {"time zone \"+0100\"", "+0100"},
    {"(time zone \"+0100\" - universal time zone) / microsecond", "-3600000000"},
    {"(time zone \"-0500\" - universal time zone) / microsecond", "18000000000"},
    {"time zone \"EST\"", "-0500"},
    {"time zone \" pdt \"", "-0700"},
    {"time zone \"gmt\" = universal time zone", "True"},
    {"time zone \"UT\"", "+0000"},
    {"universal time zone", "+0000"},
    {"\"-0930\" as time zone", "-0930"},
    {"time zones (\"+0100\"; \"cdt\")", "+0100; -0500"},
    // Only 14 bytes of the text are read: what lies beyond is cut away unseen (the "x" is the
    // 15th byte in the second text, the 14th in the third).
    {"time zone \"+0100                    \"", "+0100"},
    {"time zone \"+0100         x\"", "+0100"},
    {"time zone \"+0100        x\"", "evaluate: ParsingFailure"},
    // The cut falls inside a two-byte character: its lead byte alone is read, and refused.
    {"time zone \"+0100        \xC3\xA9\"", "evaluate: ParsingFailure"},
    {"time zone \"Z\"", "evaluate: NoTimeZone"},
    {"time zone \"\"", "evaluate: NoTimeZone"},
    {"time zone \"CET\"", "evaluate: ParsingFailure"},
    {"time zone \"+01:00\"", "evaluate: ParsingFailure"},
    {"time zone \":99 +0100\"", "evaluate: NoSuchTimeOfDay"},
    {"\"Z\" as time zone", "evaluate: NoTimeZone"},
};
INSTANTIATE_TEST_SUITE_P(ReadAndPrinted, TimeZoneAnswers, testing::ValuesIn(readAndPrinted));

const Case arithmetic[] = {
    {"time zone \"+0130\" + 30 * minute", "+0100"},
    {"30 * minute + time zone \"+0130\"", "+0100"},
    {"time zone \"+0100\" + hour", "+0000"},
    {"time zone \"+0100\" - hour", "+0200"},
    {"time zone \"+0100\" - universal time zone", "-01:00:00"},
    {"time zone \"+0100\" = time zone \"+0100\"", "True"},
    {"time zone \"+0100\" = time zone \"-0100\"", "False"},
    {"time zone \"+0100\" < time zone \"+0200\"", "bind: OperationNotDefined"},
    {"unique values of (time zone \"-0500\"; time zone \"+0100\"; time zone \"+0100\")",
     "+0100; -0500"},
    {"multiplicities of unique values of (time zone \"-0500\"; time zone \"+0100\"; time zone "
     "\"+0100\")",
     "2; 1"},
    // Seconds of an offset are dropped; the sign is that of the offset.
    {"universal time zone - 45 * second", "+0000"},
    {"universal time zone + 90 * second", "-0001"},
    {"universal time zone - 9999 * hour", "+999900"},
    {"universal time zone + 9999 * hour", "-999900"},
    // A zone whose text would be cut, and the least count, which cannot be negated, have no
    // text: the conversion to a string fails.
    {"universal time zone - 10000 * hour", "evaluate: ValueNotConverted"},
    {"exists ((universal time zone - 10000 * hour) as string)", "False"},
    {"exists (universal time zone - 10000 * hour)", "True"},
    {"universal time zone + least time interval", "evaluate: ValueNotConverted"},
    {"universal time zone - least time interval", "evaluate: ArgumentDoesNotExist"},
    {"(universal time zone + greatest time interval) + microsecond",
     "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, TimeZoneAnswers, testing::ValuesIn(arithmetic));

class LocalTimeZoneAnswers : public timeanswers::ZonedAnswerTable {};

TEST_P(LocalTimeZoneAnswers, UsesTheZoneInForceNow) {
    ExpectTheAnswerInItsZone();
}

const ZonedCase local[] = {
    {timeanswers::east, "local time zone", "+0100"},
    {timeanswers::west, "local time zone", "-0500"},
    {timeanswers::utc, "local time zone", "+0000"},
    {"IST-5:30", "local time zone", "+0530"},
    {timeanswers::east, "(local time zone - universal time zone) / hour", "-1"},
    {timeanswers::west, "local time zone = time zone \"EST\"", "True"},
};
INSTANTIATE_TEST_SUITE_P(Local, LocalTimeZoneAnswers, testing::ValuesIn(local));

TEST(LocalTimeZone, FollowsAChangeOfTheZoneSetting) {
    Testing::ScopedEnvironment zone("TZ", timeanswers::east);
    EXPECT_EQ(RelevanceAnswer("local time zone"), "+0100");
    zone.Set("TZ", timeanswers::west);
    EXPECT_EQ(RelevanceAnswer("local time zone"), "-0500");
}

} // namespace
