// The time forms of XML documents: duration texts both ways (the zero, one-unit and negative
// intervals, fractions, the accepted and rejected texts and the overflow of parts and totals),
// dates, times of day and date-times with their zones, read in a pinned local zone.
#include "foundation/formats/xml/TimeIntervalToXMLDuration.h"
#include "foundation/formats/xml/XMLDateTime.h"
#include "foundation/formats/xml/XMLDurationParser.h"
#include "foundation/formats/xml/tests/XMLTestSupport.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr std::int64_t second = 1000000;
constexpr std::int64_t hour = 3600 * second;
constexpr std::int64_t day = 24 * hour;

std::string Duration(std::int64_t microseconds) {
    return Str(TimeIntervalToXMLDuration(TimeInterval(microseconds)).Ref());
}

std::int64_t Interval(const std::string& text) {
    return XMLDurationToTimeInterval(View(text)).Microseconds();
}

// The message of the failure of `text`, or "accepted".
std::string DurationFailure(const std::string& text) {
    try {
        Interval(text);
        return "accepted";
    } catch (const XMLDurationError& error) {
        return Str(error.uwhat());
    }
}

std::int64_t Seconds(const std::string& text) {
    return XMLDateTimeToInstant(View(text)).Microseconds();
}

// 2024-03-05 14:07:09 UTC.
constexpr std::int64_t cMarch5 = 1709647629LL * second;

const std::string cInvalid = "Could not convert XMLDuration to TimeInterval";
const std::string cOverflow =
    "Could not convert XMLDuration to TimeInterval due to integer overflow.";
const std::string cTooPrecise =
    "Could not convert XMLDuration to TimeInterval: cannot handle more than microsecond precision.";

// Local time three hours east of UTC, whatever the machine's zone.
class XMLDateTimes : public ::testing::Test {
protected:
    XMLDateTimes() : zone_("TZ", "<+03>-3") {}
    Testing::ScopedEnvironment zone_;
};

} // namespace

TEST(XMLDuration, WrittenForms) {
    struct Case {
        std::int64_t microseconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "PT0S"},
        {day, "P1D"},
        {1, "PT0.000001S"},
        {-90 * second, "-PT1M30S"},
        {hour, "PT1H"},
        {90 * second, "PT1M30S"},
        {3 * second / 2, "PT1.500000S"},
        {day + hour, "P1DT1H"},
        {-second / 2, "-PT0.500000S"},
        {40 * day, "P40D"},
        {day + 60 * second, "P1DT1M"},
        {2 * day + 3 * hour + 4 * 60 * second + 5 * second + 250000, "P2DT3H4M5.250000S"},
        {std::numeric_limits<std::int64_t>::max(), "P106751991DT4H54.775807S"},
        {std::numeric_limits<std::int64_t>::min(), "-P106751991DT4H54.775808S"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Duration(c.microseconds), c.text) << c.microseconds;
        EXPECT_EQ(Interval(c.text), c.microseconds) << c.text;
    }
}

TEST(XMLDuration, AcceptedTexts) {
    struct Case {
        const char* text;
        std::int64_t microseconds;
    };
    const Case cases[] = {
        {"P1D", day},
        {"PT1H", hour},
        {"PT90S", 90 * second},
        {"-PT1M30S", -90 * second},
        {"P1DT2H3M4.5S", day + 2 * hour + 3 * 60 * second + 4 * second + 500000},
        {"PT0S", 0},
        {"PT1.5S", 1500000},
        {"PT0.000001S", 1},
        {"PT4294967295S", 4294967295LL * second},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Interval(c.text), c.microseconds) << c.text;
}

TEST(XMLDuration, RejectedTextsGiveTheirMessages) {
    for (const char* text : {"", "P", "PT", "P1DT", "P1Y", "P1M", "PT1S2M", "PT1.S", "PT.5S",
                             "PT1.5", "P1D2D", "pt1s", " PT1S", "P-1D", "+PT1S", "P1W"})
        EXPECT_EQ(DurationFailure(text), cInvalid) << "'" << text << "'";
    EXPECT_EQ(DurationFailure("PT0.0000001S"), cTooPrecise);
    EXPECT_EQ(DurationFailure("PT4294967296S"), cOverflow);
    EXPECT_EQ(DurationFailure("P4294967296D"), cOverflow);
}

TEST(XMLDuration, TotalsBeyondTheRangeOfIntervalsOverflow) {
    // Each part fits in 32 bits, the sum of microseconds does not.
    EXPECT_EQ(DurationFailure("P4294967295D"), cOverflow);
    EXPECT_EQ(DurationFailure("P106751991DT4H54.775808S"), cOverflow);
    EXPECT_EQ(DurationFailure("P106751991DT4H54.775807S"), "accepted");
    // The negative range holds one microsecond more.
    EXPECT_EQ(DurationFailure("-P106751991DT4H54.775808S"), "accepted");
    EXPECT_EQ(DurationFailure("-P106751991DT4H54.775809S"), cOverflow);
    EXPECT_EQ(DurationFailure("P106751991DT4294967295H"), cOverflow);
}

TEST(XMLDate, WrittenAndRead) {
    EXPECT_EQ(Str(DateRecordToXMLDate(DateRecord(5, Month::March, 987)).Ref()), "0987-03-05");
    EXPECT_EQ(Str(DateRecordToXMLDate(DateRecord(31, Month::December, 12345)).Ref()),
              "12345-12-31");
    EXPECT_EQ(XMLDateToDateRecord(U8("2024-03-05")), DateRecord(5, Month::March, 2024));
    // Separators are not looked at, nor are ranges.
    const DateRecord loose = XMLDateToDateRecord(U8("2024/13/99 and more"));
    EXPECT_EQ(loose.year, 2024u);
    EXPECT_EQ(static_cast<std::uint32_t>(loose.month), 13u);
    EXPECT_EQ(loose.day, 99);
}

TEST(XMLDate, ShortOrNonNumericTextsAreRefused) {
    // A text shorter than the fields is refused before any byte past its end is read.
    for (const char* text : {"", "2024", "2024-03-0"}) {
        const std::string copy(text);
        EXPECT_THROW(XMLDateToDateRecord(View(copy)), InvalidDateTimeString) << text;
    }
    EXPECT_THROW(XMLDateToDateRecord(U8("20x4-03-05")), NotANumeral);
    EXPECT_THROW(XMLDateToDateRecord(U8("2024- 3-05")), NotANumeral);
}

TEST(XMLTime, TwoDigitsEach) {
    EXPECT_EQ(Str(TimeOfDayToXMLTime(TimeOfDay(7, 5, 9)).Ref()), "07:05:09");
    EXPECT_EQ(Str(TimeOfDayToXMLTime(TimeOfDay(23, 59, 59)).Ref()), "23:59:59");
}

TEST_F(XMLDateTimes, DateTimesAreReadWithTheirZones) {
    EXPECT_EQ(Seconds("2024-03-05T14:07:09Z"), cMarch5);
    EXPECT_EQ(Seconds("2024-03-05T14:07:09+00:00"), cMarch5);
    EXPECT_EQ(Seconds("2024-03-05T14:07:09.5-00:00"), cMarch5 + 500000);
    EXPECT_EQ(Seconds("2024-03-05T14:07:09+02:00"), cMarch5 - 2 * hour);
    EXPECT_EQ(Seconds("2024-03-05T14:07:09-01:30"), cMarch5 + 90 * 60 * second);
    // No zone, or one of another length: the local zone in force now.
    EXPECT_EQ(Seconds("2024-03-05T14:07:09"), cMarch5 - 3 * hour);
    EXPECT_EQ(Seconds("2024-03-05T14:07:09+0200"), cMarch5 - 3 * hour);
    // The separators are not checked.
    EXPECT_EQ(Seconds("2024x03x05 14.07.09Z"), cMarch5);
}

TEST_F(XMLDateTimes, FractionsAreReadToSevenDigits) {
    EXPECT_EQ(Seconds("2024-03-05T14:07:09.25Z"), cMarch5 + 250000);
    EXPECT_EQ(Seconds("2024-03-05T14:07:09.0000019Z"), cMarch5 + 1);
    // The eighth digit is skipped unread.
    EXPECT_EQ(Seconds("2024-03-05T14:07:09.12345678Z"), cMarch5 + 123456);
    EXPECT_EQ(Seconds("2024-03-05T14:07:09.1234567x+00:00"), cMarch5 + 123456);
    EXPECT_EQ(Seconds("2024-03-05T14:07:09.Z"), cMarch5);
    EXPECT_THROW(Seconds("2024-03-05T14:07:09.1x5Z"), NotANumeral);
}

TEST_F(XMLDateTimes, BadDateTimesThrow) {
    EXPECT_THROW(Seconds("2024-13-01T00:00:00Z"), InvalidDateTimeString);
    EXPECT_THROW(Seconds("2024-00-01T00:00:00Z"), InvalidDateTimeString);
    EXPECT_THROW(Seconds("2024-03-05T14:07:0"), InvalidDateTimeString);
    EXPECT_THROW(Seconds(""), InvalidDateTimeString);
    EXPECT_THROW(Seconds("-2024-03-05T14:07:09Z"), InvalidDateTimeNegativeYear);
    EXPECT_THROW(Seconds("-"), InvalidDateTimeNegativeYear);
    EXPECT_THROW(Seconds("2024-03-05T1a:07:09Z"), NotANumeral);
    EXPECT_THROW(Seconds("2024-03-05T14:07:09+0a:00"), NotANumeral);
}

TEST_F(XMLDateTimes, DaysAndTimesAreNotRangeChecked) {
    EXPECT_EQ(Seconds("2024-03-00T00:00:00Z"), Seconds("2024-02-29T00:00:00Z"));
    EXPECT_EQ(Seconds("2024-02-30T00:00:00Z"), Seconds("2024-03-01T00:00:00Z"));
    EXPECT_EQ(Seconds("2024-03-05T25:00:00Z"), Seconds("2024-03-06T01:00:00Z"));
    EXPECT_EQ(Seconds("1969-12-31T23:59:59Z"), -second);
}

TEST_F(XMLDateTimes, InstantsAreWrittenInTheLocalZone) {
    EXPECT_EQ(Str(InstantToXMLDateTime(Instant(cMarch5 + 999999)).Ref()),
              "2024-03-05T17:07:09+03:00");
    Testing::ScopedEnvironment west("TZ", "<-0530>5:30");
    EXPECT_EQ(Str(InstantToXMLDateTime(Instant(cMarch5)).Ref()), "2024-03-05T08:37:09-05:30");
    EXPECT_EQ(Seconds(Str(InstantToXMLDateTime(Instant(cMarch5)).Ref())), cMarch5);
    Testing::ScopedEnvironment utc("TZ", "UTC0");
    EXPECT_EQ(Str(InstantToXMLDateTime(Instant(cMarch5)).Ref()), "2024-03-05T14:07:09+00:00");
}
