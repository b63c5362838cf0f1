// The time readers: the mail-header forms, dates, times of day and zoned times of day, their
// zone rules, the order of their checks, numeric stamps, malformed text, round trips through the
// time writer, and the same results whatever the chunking of the text.
#include "foundation/text/timeparse/TextToTime.h"

#include "foundation/core/stacks/StackExceptions.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "foundation/text/grammar/tests/WalkingParser.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/timeparse/IntervalLanguage.h"
#include "foundation/text/timeparse/TimeAutomaton.h"
#include "foundation/text/timeparse/TimeLexer.h"
#include "foundation/text/timeparse/TimeParser.h"
#include "foundation/text/timeparse/tests/TimeTestSupport.h"
#include "foundation/text/timetext/TimeToText.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

using namespace TimeParseTesting;

namespace {

// A wall-clock time by its fields, compared field by field (TimeObject's == compares moments).
struct Fields {
    // The members are filled by position, both in FieldsOf and in the brace lists of the case
    // tables, so day comes first and a change of order here has to be made in all of those places.
    unsigned day;
    Month month;
    std::uint32_t year;
    unsigned hour;
    unsigned minute;
    unsigned second;
    // Seconds ahead of GMT, negative to the west: "-0500" is -18000.
    std::int32_t zone;
};

// Copies the stored wall-clock fields without converting anything, so one moment given in two
// zones yields two different results.
Fields FieldsOf(const TimeObject& t) {
    return {t.date.day,    t.date.month,  t.date.year,     t.time.hour,
            t.time.minute, t.time.second, t.zone.Seconds()};
}

// Tests compare these strings rather than the structs, so a mismatch prints both times in full.
// The month goes out as a number, which keeps an out-of-range one such as 13 visible. Nothing is
// padded: 3 January 2003 at five past nine, GMT, is "2003-1-3 9:5:0 @0".
std::string Show(const Fields& f) {
    return std::to_string(f.year) + "-" + std::to_string(static_cast<unsigned>(f.month)) + "-" +
           std::to_string(f.day) + " " + std::to_string(f.hour) + ":" + std::to_string(f.minute) +
           ":" + std::to_string(f.second) + " @" + std::to_string(f.zone);
}

constexpr Month Jan = Month::January;
constexpr Month Feb = Month::February;
// Signed, so that -5 * kHour is -18000; an unsigned constant would wrap.
constexpr std::int32_t kHour = 3600;

} // namespace

TEST(TextToTime, MailHeaderForms) {
    // The number of digits in the year decides its century, not its value: "03" becomes 1903,
    // while "103" stays 103 and "0005" stays 5. Missing seconds read as 0. Spaces may be left out
    // wherever the kind of character changes, as in "03Jan2003" or "30+0530", and the latter zone
    // is 5 * 3600 + 30 * 60 = 19800 seconds.
    const struct {
        const char* text;
        Fields expected;
    } cases[] = {
        {"Fri, 03 Jan 2003 10:20:30 -0500", {3, Jan, 2003, 10, 20, 30, -5 * kHour}},
        {"FRI, 3 JAN 2003 10:20 GMT", {3, Jan, 2003, 10, 20, 0, 0}},
        {"03 Jan 03 10:20:30 +0000", {3, Jan, 1903, 10, 20, 30, 0}},
        {"03 Jan 99 10:20:30 +0000", {3, Jan, 1999, 10, 20, 30, 0}},
        {"03 Jan 103 10:20:30 +0000", {3, Jan, 103, 10, 20, 30, 0}},
        {"03 Jan 0005 10:20:30 +0000", {3, Jan, 5, 10, 20, 30, 0}},
        {"03Jan2003 10:20:30+0530", {3, Jan, 2003, 10, 20, 30, 5 * kHour + 30 * 60}},
        {" \t3 jan 2003\r\n10:20 pdt ", {3, Jan, 2003, 10, 20, 0, -7 * kHour}},
        {"Sun , 05 Jan 2003 10:20 CST", {5, Jan, 2003, 10, 20, 0, -6 * kHour}},
        {"Tue, 29 Feb 2000 23:59:59 edt", {29, Feb, 2000, 23, 59, 59, -4 * kHour}},
        // The zone's four digits are read as hours and minutes without a range check.
        {"03 Jan 2003 10:20:30 +0099", {3, Jan, 2003, 10, 20, 30, 99 * 60}},
        {"03 Jan 2003 10:20:30 +2400", {3, Jan, 2003, 10, 20, 30, 24 * kHour}},
        {"03 Jan 2003 10:20:30 -9999", {3, Jan, 2003, 10, 20, 30, -(99 * kHour + 99 * 60)}},
        {"03 Jan 2003 10:20 -1234", {3, Jan, 2003, 10, 20, 0, -(12 * kHour + 34 * 60)}},
        {"03 Jan 2003 00:00 UT", {3, Jan, 2003, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The exception is caught inside the loop, so a text that is refused counts as one failure
        // under its own name and the remaining cases still run.
        try {
            EXPECT_EQ(Show(FieldsOf(TextToTime(View(c.text)))), Show(c.expected)) << c.text;
        } catch (const DebuggableException& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

TEST(TextToTime, WeekdayMustMatchTheDate) {
    // 3 January 2003 was a Friday. The text is otherwise well formed and has a zone, which leaves
    // the weekday as the sole reason to refuse it.
    EXPECT_THROW(TextToTime(View("Mon, 03 Jan 2003 10:20:30 -0500")), WrongDayOfWeek);
    EXPECT_THROW(TextToDate(View("Sat, 03 Jan 2003")), WrongDayOfWeek);
    // The names match in lower case too, and the one-digit day gives the same date as "03".
    EXPECT_EQ(TextToDate(View("fri, 3 jan 2003")), DateRecord(3, Jan, 2003));
}

// A military letter is read but not used: the text has no zone.
TEST(TextToTime, ZoneIsRequiredOrGiven) {
    // Two hours east is a value that none of the letters below stands for in the word table (z is
    // 0, a is 3600, y is -43200), so a letter that was used after all would show in the result.
    const TimeZone east(2 * kHour);
    for (const char* text : {"03 Jan 2003 10:20:30", "03 Jan 2003 10:20:30 z",
                             "03 Jan 2003 10:20:30 A", "03 Jan 2003 10:20:30 Y"}) {
        EXPECT_THROW(TextToTime(View(text)), NoTimeZone) << text;
        // With no zone in the text, the given one is attached and the clock is left alone:
        // 10:20:30 stays 10:20:30, now at +0200. Compare GivenZoneConvertsAZonedText, where the
        // clock moves.
        EXPECT_EQ(Show(FieldsOf(TextToTime(View(text), east))),
                  Show({3, Jan, 2003, 10, 20, 30, 2 * kHour}))
            << text;
    }
    // The same rule for a bare time of day: a missing zone and a military letter both throw unless
    // the caller supplies a zone.
    for (const char* text : {"10:20", "10:20:30 z", "9:20 m"}) {
        EXPECT_THROW(TextToZonedTimeOfDay(View(text)), NoTimeZone) << text;
        const ZonedTimeOfDay zoned = TextToZonedTimeOfDay(View(text), east);
        EXPECT_EQ(zoned.zone, east) << text;
    }
}

TEST(TextToTime, GivenZoneConvertsAZonedText) {
    // The moment is kept and the fields are recomputed for the given zone, with carries into the
    // date. 23:30 at -0100 is 00:30 GMT on the next day; 00:30 at +0100 on 1 January is 23:30 GMT
    // on 31 December of the year before; 23:00 GMT on 28 February 2004 is 01:00 at +0200 on the
    // 29th, because 2004 is a leap year. When both zones agree, nothing changes.
    const struct {
        const char* text;
        std::int32_t zone;
        Fields expected;
    } cases[] = {
        {"03 Jan 2003 23:30 -0100", 0, {4, Jan, 2003, 0, 30, 0, 0}},
        {"Fri, 03 Jan 2003 10:20:30 -0500", -5 * kHour, {3, Jan, 2003, 10, 20, 30, -5 * kHour}},
        {"01 Jan 2003 00:30 +0100", 0, {31, Month::December, 2002, 23, 30, 0, 0}},
        {"28 Feb 2004 23:00 GMT", 2 * kHour, {29, Feb, 2004, 1, 0, 0, 2 * kHour}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show(FieldsOf(TextToTime(View(c.text), TimeZone(c.zone)))), Show(c.expected))
            << c.text;
    }
}

// The local zone is whatever TZ says; the reader takes it like any other given zone.
TEST(TextToTime, LocalZoneAsTheGivenZone) {
    // TZ has to be set before TimeZone::Local() is called below. In the POSIX notation the number
    // counts hours west of GMT, so "EST5" means -18000 seconds here.
    Testing::ScopedEnvironment environment("TZ", "EST5");
    const TimeZone local = TimeZone::Local();
    // An assertion rather than an expectation: both checks below count on this offset, and their
    // results would mean nothing with another one.
    ASSERT_EQ(local.Seconds(), -5 * kHour);
    EXPECT_EQ(Show(FieldsOf(TextToTime(View("03 Jan 2003 10:20:30"), local))),
              Show({3, Jan, 2003, 10, 20, 30, -5 * kHour}));
    // The text names its own zone, so it is converted: 10:20:30 GMT is 05:20:30 five hours to the
    // west. The unzoned text above keeps its clock.
    EXPECT_EQ(Show(FieldsOf(TextToTime(View("03 Jan 2003 10:20:30 GMT"), local))),
              Show({3, Jan, 2003, 5, 20, 30, -5 * kHour}));
}

TEST(TextToTime, TimesOfDay) {
    // A one-digit hour is accepted by the time-of-day readers, although the full reader refuses "3
    // Jan 2003 9:20 GMT" in the table of malformed texts.
    EXPECT_EQ(TextToTimeOfDay(View("9:20")), TimeOfDay(9, 20, 0));
    EXPECT_EQ(TextToTimeOfDay(View(" 09:20:59 ")), TimeOfDay(9, 20, 59));
    EXPECT_EQ(TextToTimeOfDay(View("0:00")), TimeOfDay(0, 0, 0));
    EXPECT_EQ(TextToTimeOfDay(View("23:59:59")), TimeOfDay(23, 59, 59));

    const ZonedTimeOfDay zoned = TextToZonedTimeOfDay(View("9:20:30 -0130"));
    EXPECT_EQ(zoned.time, TimeOfDay(9, 20, 30));
    // The sign covers hours and minutes together: "-0130" is -(3600 + 1800) = -5400, not -3600 +
    // 1800.
    EXPECT_EQ(zoned.zone.Seconds(), -(kHour + 30 * 60));
    EXPECT_EQ(TextToZonedTimeOfDay(View("10:00 MST")).zone.Seconds(), -7 * kHour);

    // Converting wraps around midnight.
    const ZonedTimeOfDay converted = TextToZonedTimeOfDay(View("23:30 -0100"), TimeZone(kHour));
    // 23:30 at -0100 is 00:30 GMT, which is 01:30 at +0100. There is no date to carry into, so the
    // passage to the next day leaves no trace in the result.
    EXPECT_EQ(converted.time, TimeOfDay(1, 30, 0));
    EXPECT_EQ(converted.zone.Seconds(), kHour);
    // The wrap in the other direction: 00:15 GMT less one hour is 23:15.
    EXPECT_EQ(TextToZonedTimeOfDay(View("00:15 GMT"), TimeZone(-kHour)).time, TimeOfDay(23, 15, 0));
}

TEST(TextToTime, TwoDigitYearsAreInThe1900s) {
    EXPECT_EQ(TextToDate(View("03 Jan 03")).year, 1903U);
    EXPECT_EQ(TextToDate(View("03 Jan 00")).year, 1900U);
    // The century is added before the date is checked, so the day is looked up in 1900 and not in
    // 2000, which did have a 29 February.
    EXPECT_THROW(TextToDate(View("29 Feb 00")), NoSuchDate); // 1900 was not a leap year
    EXPECT_EQ(TextToDate(View("29 Feb 2000")), DateRecord(29, Feb, 2000));
    // Three digits are taken literally, so "000" is the year 0, whereas "00" above is 1900.
    EXPECT_EQ(TextToDate(View("1 Jan 000")), DateRecord(1, Jan, 0));
}

TEST(TextToTime, NumericStamps) {
    const TimeZone zone(-5 * kHour);
    // Four digits of year are followed by pairs for month, day, hour, minute and second. A stamp
    // may stop after the day, hour, minute or second, giving 8, 10, 12 or 14 characters, and the
    // pairs left out are 0. A pair may hold a sign and one digit: in "2003+103" the month is "+1"
    // and the day "03".
    const struct {
        const char* text;
        Fields expected;
    } cases[] = {
        {"200301031020", {3, Jan, 2003, 10, 20, 0, -5 * kHour}},
        {"20030103", {3, Jan, 2003, 0, 0, 0, -5 * kHour}},
        {"2003010310", {3, Jan, 2003, 10, 0, 0, -5 * kHour}},
        {"20030103102030", {3, Jan, 2003, 10, 20, 30, -5 * kHour}},
        // Not validated: the fields are taken as they stand.
        {"20031399", {99, static_cast<Month>(13), 2003, 0, 0, 0, -5 * kHour}},
        {"2003+103", {3, Jan, 2003, 0, 0, 0, -5 * kHour}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show(FieldsOf(Text_YYYYMMDDhhmm_ToTimeObject(View(c.text), zone))),
                  Show(c.expected))
            << c.text;
    }
    // The reader returns month 13 and day 99 without throwing, so a caller that needs a real date
    // has to ask Valid() itself.
    EXPECT_FALSE(Text_YYYYMMDDhhmm_ToTimeObject(View("20031399"), zone).Valid());
    // The month pair is "-1", which ends up in the unsigned month as 0xFFFFFFFF.
    EXPECT_EQ(Text_YYYYMMDDhhmm_ToTimeObject(View("2003-103"), zone).date.month,
              static_cast<Month>(0xFFFFFFFFU));
}

// Every failure in one place: the text, the reader, and the failure it must end in.
TEST(TextToTime, MalformedTextGivesItsFailure) {
    using Reader = std::function<void(const UStringRef<UTF8>&)>;
    // Each wrapper drops the result, since the table is concerned with the exception alone. They
    // are named locals because the table holds references to them, so they must outlive it.
    const Reader full = [](const UStringRef<UTF8>& t) { TextToTime(t); };
    const Reader fullInZone = [](const UStringRef<UTF8>& t) { TextToTime(t, TimeZone()); };
    const Reader date = [](const UStringRef<UTF8>& t) { TextToDate(t); };
    const Reader clock = [](const UStringRef<UTF8>& t) { TextToTimeOfDay(t); };
    const Reader zoned = [](const UStringRef<UTF8>& t) { TextToZonedTimeOfDay(t); };
    const Reader zonedInZone = [](const UStringRef<UTF8>& t) {
        TextToZonedTimeOfDay(t, TimeZone());
    };
    const Reader stamp = [](const UStringRef<UTF8>& t) {
        Text_YYYYMMDDhhmm_ToTimeObject(t, TimeZone());
    };
    const struct {
        // A std::string and not a character pointer, because one case has a zero byte inside. Its
        // length of 22 is given explicitly (17 bytes before the zero, the zero, then 4 for "
        // GMT"); without it the text would end at "10:20".
        std::string text;
        const Reader& reader;
        // The exact string that what() returns, so renaming an exception class means changing this
        // table.
        const char* failure;
    } cases[] = {
        // Outside the grammar.
        {"", full, "ParsingFailure"},
        {" \t ", full, "ParsingFailure"},
        {"3 Jan 2003 9:20 GMT", full, "ParsingFailure"},
        {"3 Jan 2003 9:20 GMT", fullInZone, "ParsingFailure"},
        {"Fri 03 Jan 2003 10:00 GMT", full, "ParsingFailure"},
        {"Jan 3 2003 10:00 GMT", full, "ParsingFailure"},
        {"03 June 2003 10:00 GMT", full, "ParsingFailure"},
        {"03 Jan 2003 10:00 BST", full, "ParsingFailure"},
        {"03 Jan 2003 10:00 j", full, "ParsingFailure"},
        {"03 Jan 12003 10:00 GMT", full, "ParsingFailure"},
        {"03 Jan 2003 10:00:00.5 GMT", full, "ParsingFailure"},
        {"03 Jan 2003 10:00 GMT GMT", full, "ParsingFailure"},
        {"03 Jan 2003 10:00 GMT 1", full, "ParsingFailure"},
        {"03 Jan 2003 10:00 +05", full, "ParsingFailure"},
        {"03 Jan 2003 10:00 +", full, "ParsingFailure"},
        {"03 Jan 2003 10:00 +-0100", full, "ParsingFailure"},
        {"03 Jan 2003", full, "ParsingFailure"},
        {"03 Jan 2003 10", full, "ParsingFailure"},
        {"03 Jan 2003 10:0 GMT", full, "ParsingFailure"},
        {"03 Jan 2003 10:20:30:40 GMT", full, "ParsingFailure"},
        {"03 Jan 2003 10:20:30 GMT\xc3\xa9", full, "ParsingFailure"},
        {std::string("03 Jan 2003 10:20\0 GMT", 22), full, "ParsingFailure"},
        {"Fri, Fri, 03 Jan 2003 10:00 GMT", full, "ParsingFailure"},
        {"Fri, 03 Jan 2003, 10:00 GMT", full, "ParsingFailure"},
        {"03 Jan 2003 10:20 30", full, "ParsingFailure"},
        {"1 1 1 1 1 1", full, "ParsingFailure"},
        {":", full, "ParsingFailure"},
        {"03 Jan 2003 10:00", date, "ParsingFailure"},
        {"3 Jan", date, "ParsingFailure"},
        {"Fri,", date, "ParsingFailure"},
        {"9:20 GMT", clock, "ParsingFailure"},
        {"9", clock, "ParsingFailure"},
        {"09:5", clock, "ParsingFailure"},
        {"123:00", clock, "ParsingFailure"},
        {"10:00 GMT +0100", zoned, "ParsingFailure"},
        {"03 Jan 2003 10:00 GMT", zoned, "ParsingFailure"},
        // Seven values before anything reduces.
        {"1 1 1 1 1 1 1", full, "StackFull"},
        {"Jan Jan Jan Jan Jan Jan Jan", full, "StackFull"},
        {"sun sun sun sun sun sun sun sun", date, "StackFull"},
        // Checked after the parse, in this order: date, time of day, weekday, zone.
        {"31 Feb 2003 10:00 GMT", full, "NoSuchDate"},
        {"0 Jan 2003 10:00 GMT", full, "NoSuchDate"},
        {"Mon, 31 Feb 2003 24:00", full, "NoSuchDate"},
        {"03 Jan 2003 24:00 GMT", full, "NoSuchTimeOfDay"},
        {"03 Jan 2003 10:60 GMT", full, "NoSuchTimeOfDay"},
        {"03 Jan 2003 10:00:60 GMT", full, "NoSuchTimeOfDay"},
        {"Mon, 03 Jan 2003 24:00", full, "NoSuchTimeOfDay"},
        {"Mon, 03 Jan 2003 10:20:30 -0500", full, "WrongDayOfWeek"},
        {"Mon, 03 Jan 2003 10:20:30", full, "WrongDayOfWeek"},
        {"Mon, 03 Jan 2003 10:20:30", fullInZone, "WrongDayOfWeek"},
        {"03 Jan 2003 10:20:30 z", full, "NoTimeZone"},
        {"30 Feb 2004", date, "NoSuchDate"},
        {"25:00", clock, "NoSuchTimeOfDay"},
        {"24:00 GMT", zoned, "NoSuchTimeOfDay"},
        {"24:00", zonedInZone, "NoSuchTimeOfDay"},
        {"10:00", zoned, "NoTimeZone"},
        // Numeric stamps.
        {"", stamp, "InvalidTime"},
        {"2003010", stamp, "InvalidTime"},
        {"200301031", stamp, "InvalidTime"},
        {"20030103102", stamp, "InvalidTime"},
        {"200301031020301", stamp, "InvalidTime"},
        {"2003x103", stamp, "NotANumeral"},
        {"+0030103", stamp, "NotANumeral"},
        {"2003010310+0", stamp, "NotANumeral"},
        {"2003 103", stamp, "NotANumeral"},
    };
    // FailureOf catches DebuggableException and its subclasses; a reader that throws nothing
    // yields "none", which matches no row.
    for (const auto& c : cases) {
        EXPECT_EQ(FailureOf([&] { c.reader(View(c.text)); }), c.failure) << '"' << c.text << '"';
    }
}

// What the time writer writes, the reader reads back: date, time and zone unchanged.
TEST(TextToTime, RoundTripsThroughTheWriter) {
    // The seed is fixed so that a failing time turns up again on the next run.
    std::mt19937 random(20030103);
    // Four digits hold at most 9999. Years below 100 are included on purpose: they come back
    // unchanged only if the writer pads them, since "05" would be read as 1905.
    std::uniform_int_distribution<std::uint32_t> years(0, 9999);
    std::uniform_int_distribution<std::uint32_t> days(0, 365);
    std::uniform_int_distribution<std::uint32_t> seconds(0, 86399);
    // The widest offset that four digits can carry is 99 hours and 59 minutes, or 5999 minutes, in
    // either direction.
    std::uniform_int_distribution<std::int32_t> zoneMinutes(-(99 * 60 + 59), 99 * 60 + 59);
    for (int i = 0; i < 2000; ++i) {
        TimeObject written;
        written.date.year = years(random);
        // The year has to be set first, since the length of the year is taken from it here. Day
        // numbers start at 0, and the remainder keeps them in range: 365 stays the last day of a
        // leap year and becomes 0 in a year of 365 days.
        written.date.SetDayOfYear(
            static_cast<unsigned short>(days(random) % DateRecord::DaysIn(written.date.year)));
        written.time.SetSecondOfDay(seconds(random));
        // Whole minutes, because the zone in the text has no place for seconds and an odd second
        // could not come back.
        written.zone = TimeZone(zoneMinutes(random) * 60);
        const auto text = TimeToText(written);
        // Kept in a named string because View refers to text owned elsewhere, and because the
        // failure messages need it.
        const std::string shown = MakeString(text.Bytes());
        try {
            const TimeObject read = TextToTime(View(shown));
            EXPECT_EQ(Show(FieldsOf(read)), Show(FieldsOf(written))) << shown;
        } catch (const DebuggableException& e) {
            ADD_FAILURE() << shown << ": " << e.what();
        }
    }
}

namespace {

// The state a TimeAutomaton holds after a text, or the failure the text ended in.
std::string ParseInChunks(const TimeLanguage::TimeGrammar& grammar, const std::string& text,
                          std::size_t chunkSize) {
    // Control runs from the lexer, which cuts tokens, to the parser, which applies the grammar, to
    // the automaton, which collects the fields. Each is built on the one before it, so the order
    // of these three declarations matters.
    TimeAutomaton automaton;
    TimeParser parser(automaton, grammar);
    TimeLexer lexer(parser);
    // The chunk size must be at least 1 for a text that is not empty, since the loop in
    // FeedInChunks advances by it.
    const std::string failure = FailureOf([&] { FeedInChunks(lexer, text, chunkSize); });
    if (failure != "none") return failure;
    // The automaton is read directly, without the checks the TextTo functions make afterwards. A
    // wrong weekday or a missing zone therefore shows up as a mark in the string instead of an
    // exception.
    TimeObject result(automaton.Date(), automaton.Time(), automaton.Zone());
    return Show(FieldsOf(result)) + (automaton.ZoneSet() ? " zoned" : "") +
           (automaton.WeekdayMatches() ? "" : " wrong-weekday");
}

} // namespace

// The lexer is a streaming receiver: the text cut into single bytes reads the same as whole.
TEST(TextToTime, ByteByByteReadsAsWhole) {
    // Failing texts belong here too: a token cut in two must end in the same failure as a whole
    // one. The texts without spaces, such as "Mon,3Jan03", test token ends that no separator
    // marks.
    const struct {
        const TimeLanguage::TimeGrammar& grammar;
        const char* text;
    } cases[] = {
        {TimeLanguage::TheGrammar(), "Fri, 03 Jan 2003 10:20:30 -0500"},
        {TimeLanguage::TheGrammar(), "Mon,3Jan03 10:20+0530"},
        {TimeLanguage::TheGrammar(), "03 Jan 2003 10:20:30 z"},
        {TimeLanguage::TheGrammar(), "03 June 2003 10:00 GMT"},
        {TimeLanguage::TheGrammar(), "03 Jan 2003 10:00 GMTX"},
        {TimeLanguage::TheGrammar(), "03 Jan 12003 10:00"},
        {TimeLanguage::TheGrammar(), "1 1 1 1 1 1 1"},
        {TimeLanguage::TheGrammar(), "3 Jan 2003 9:20 GMT"},
        {TimeLanguage::DateGrammar(), "sat, 04 jan 2003"},
        {TimeLanguage::TimeOfDayGrammar(), "9:20:30"},
        {TimeLanguage::ZonedTimeOfDayGrammar(), "9:20 EDT"},
        {TimeLanguage::ZonedTimeOfDayGrammar(), "9:20 -0000"},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        // A chunk as long as the text delivers it in a single call, and that result is the
        // yardstick for the other two.
        const std::string whole = ParseInChunks(c.grammar, text, text.size());
        EXPECT_EQ(ParseInChunks(c.grammar, text, 1), whole) << text;
        // Pairs cut at other places than single bytes do: "03 Jan" arrives as "03", " J", "an", so
        // one chunk holds both a separator and the start of a word.
        EXPECT_EQ(ParseInChunks(c.grammar, text, 2), whole) << text;
    }
    // The loop compares runs with one another and would pass if all were equally wrong; this line
    // ties one of them to a known result.
    EXPECT_EQ(ParseInChunks(TimeLanguage::TheGrammar(), "Fri, 03 Jan 2003 10:20:30 -0500", 1),
              "2003-1-3 10:20:30 @-18000 zoned");
}

// A lexer and parser may read one text after another; a failure leaves nothing behind.
TEST(TextToTime, ReadersStartAfreshForEachText) {
    // One chain serves all three texts below, so whatever a failed text left in it would reach the
    // next.
    TimeAutomaton automaton;
    TimeParser parser(automaton);
    TimeLexer lexer(parser);
    EXPECT_EQ(FailureOf([&] { FeedInChunks(lexer, "03 Jan 2003 10:00 +", 1); }), "ParsingFailure");
    // An exception leaves FeedInChunks at once, possibly before ReceiveEnd, so clearing up has to
    // happen when the next text starts.
    EXPECT_EQ(FailureOf([&] { FeedInChunks(lexer, "1 1 1 1 1 1 1", 3); }), "StackFull");
    EXPECT_EQ(FailureOf([&] { FeedInChunks(lexer, "03 Jan 2003 10:00 GMT", 4); }), "none");
    // The good text comes last, after two different failures, and its fields must be its own.
    EXPECT_EQ(automaton.Date(), DateRecord(3, Jan, 2003));
    EXPECT_TRUE(automaton.ZoneSet());
}

// The parsers take their choices from each grammar's table, which must choose what the walk along
// the chains of alternative states would.
TEST(TimeGrammars, TablesChooseWhatTheWalkChooses) {
    EXPECT_TRUE(TableMatchesTheWalk(TimeLanguage::TheGrammar()));
    EXPECT_TRUE(TableMatchesTheWalk(TimeLanguage::DateGrammar()));
    EXPECT_TRUE(TableMatchesTheWalk(TimeLanguage::TimeOfDayGrammar()));
    EXPECT_TRUE(TableMatchesTheWalk(TimeLanguage::ZonedTimeOfDayGrammar()));
    // The interval grammar has its own table and is checked in the same way; a further grammar
    // would need its own line here.
    EXPECT_TRUE(TableMatchesTheWalk(IntervalLanguage::TheGrammar()));
}
