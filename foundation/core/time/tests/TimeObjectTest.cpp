// Wall-clock times: conversion to and from instants, moves across days, zone changes and
// zone-aware comparisons.
#include "foundation/core/time/TimeObject.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// The fields are the wall-clock reading in the given zone and are not converted: hour 10 with zone
// 3600 means 9:00 UTC.
TimeObject At(unsigned char day, Month month, std::uint32_t year, std::uint8_t hour,
              std::uint8_t minute, std::uint8_t second, std::int32_t zone = 0) {
    return TimeObject(DateRecord(day, month, year), TimeOfDay(hour, minute, second),
                      TimeZone(zone));
}

std::string Show(const TimeObject& t) {
    return std::to_string(t.date.year) + "-" + std::to_string(static_cast<unsigned>(t.date.month)) +
           "-" + std::to_string(t.date.day) + " " + std::to_string(t.time.hour) + ":" +
           std::to_string(t.time.minute) + ":" + std::to_string(t.time.second) + " " +
           std::to_string(t.zone.Seconds());
}

// Field-by-field identity, unlike operator== which compares moments.
void ExpectSameFields(const TimeObject& actual, const TimeObject& expected) {
    // 10:00 at +3600 and 9:00 in UTC are equal under operator==, so that operator alone would miss
    // a result left in the wrong zone.
    EXPECT_TRUE(actual.date == expected.date && actual.time == expected.time &&
                actual.zone == expected.zone)
        << Show(actual) << " is not " << Show(expected);
}

} // namespace

TEST(TimeObject, DefaultIsTheEpochInUTC) {
    ExpectSameFields(TimeObject(), At(1, Month::January, 1970, 0, 0, 0));
    EXPECT_EQ(Instant(TimeObject()), Instant::Jan_1_1970_GMT());
}

TEST(TimeObject, FromInstantDropsTheFractionTowardsZero) {
    // -1.5 seconds becomes -1, which is 23:59:59. Rounding down would give -2 and 23:59:58.
    ExpectSameFields(TimeObject(Instant(-1500000), TimeZone()),
                     At(31, Month::December, 1969, 23, 59, 59));
    ExpectSameFields(TimeObject(Instant(1500000), TimeZone()),
                     At(1, Month::January, 1970, 0, 0, 1));
    // The fraction is dropped before the offset shows: 999999 microseconds become 0 seconds, read
    // as 1:00:00 one hour east.
    ExpectSameFields(TimeObject(Instant(999999), TimeZone(3600)),
                     At(1, Month::January, 1970, 1, 0, 0, 3600));
}

TEST(TimeObject, InstantOfKnownTimes) {
    EXPECT_EQ(Instant(At(1, Month::January, 1904, 0, 0, 0)), Instant::Jan_1_1904_GMT());
    EXPECT_EQ(Instant(At(1, Month::January, 1970, 1, 0, 0, 3600)),
              Instant(At(1, Month::January, 1970, 0, 0, 0)));
    EXPECT_EQ(Instant(At(9, Month::September, 2001, 1, 46, 40)), Instant(1000000000000000LL));
    // Day 0 lies 719528 days before 1970, and 719528 * 86400 = 62167219200 seconds.
    EXPECT_EQ(Instant(At(1, Month::January, 0, 0, 0, 0)), Instant(-62167219200000000LL));
}

// Instants of whole seconds survive the trip through a wall-clock time in any zone.
TEST(TimeObject, InstantRoundTripsThroughEveryZone) {
    const std::int64_t seconds[] = {
        0,
        -1,
        86399,
        -86401,
        951782400,
        1709164800,
        -2208988800,
        -62167132800,  // 0000-01-02
        253402300799,  // 9999-12-31 23:59:59
        4102444800,    // 2100-01-01
        9000000000000, // in the year 287000
    };
    for (std::int64_t s : seconds) {
        // The offsets include ones that are not whole hours. The westernmost, -45900, turns the
        // earliest instant, midnight of 0000-01-02, into 11:15 on 0000-01-01. An instant much
        // earlier would fall before day 0, where the date wraps.
        for (std::int32_t zone : {0, 3600, -18000, 19800, -45900, 50400}) {
            // Only whole seconds can make the round trip, because a wall-clock time holds no
            // fraction.
            const Instant at(s * 1000000);
            const TimeObject t(at, TimeZone(zone));
            EXPECT_TRUE(t.Valid()) << s << " " << zone;
            EXPECT_EQ(Instant(t), at) << Show(t);
        }
    }
}

TEST(TimeObject, InstantOfFarFutureDatesWrapsWithoutFault) {
    // Years beyond about 292000 do not fit an instant; the conversion wraps and must not trap.
    const Instant wrapped(At(1, Month::January, 1000000, 0, 0, 0));
    // The two dates are 365 days apart, far less than the 2^64 microseconds after which instants
    // repeat, so they must differ even after wrapping.
    EXPECT_NE(wrapped, Instant(At(1, Month::January, 999999, 0, 0, 0)));
}

TEST(TimeObject, SetTimeZoneKeepsTheMoment) {
    TimeObject t = At(3, Month::January, 2003, 23, 30, 0);
    const TimeObject original = t;
    t.SetTimeZone(TimeZone(3600));
    // 23:30 plus an hour passes midnight, so the date has to move along with the time.
    ExpectSameFields(t, At(4, Month::January, 2003, 0, 30, 0, 3600));
    EXPECT_EQ(t, original);
    EXPECT_EQ(original, t);
    EXPECT_EQ(Instant(t), Instant(original));

    // The shift is taken from the zone now in force, not from UTC: from 3600 to -36000 is 11 hours
    // back, so 0:30 becomes 13:30 on the day before.
    t.SetTimeZone(TimeZone(-36000));
    ExpectSameFields(t, At(3, Month::January, 2003, 13, 30, 0, -36000));
    EXPECT_EQ(t, original);
}

TEST(TimeObject, MovingBySecondsCarriesIntoTheDate) {
    struct Case {
        TimeObject from;
        long long seconds;
        TimeObject to;
    };
    // The cases sit on the edges of a day: from noon, 43200 seconds reach exactly 0:00:00 of the
    // next day, while -43201 go one second past midnight into the day before. 366 days from 28
    // February 2001 end on 1 March, since 2002 has no 29 February.
    for (const Case& c : {
             Case{At(31, Month::December, 1999, 23, 59, 59), 1,
                  At(1, Month::January, 2000, 0, 0, 0)},
             Case{At(1, Month::January, 2000, 0, 0, 0), -1,
                  At(31, Month::December, 1999, 23, 59, 59)},
             Case{At(1, Month::March, 2000, 0, 0, 30), -86401,
                  At(29, Month::February, 2000, 0, 0, 29)},
             Case{At(28, Month::February, 2001, 12, 0, 0), 86400 * 366LL,
                  At(1, Month::March, 2002, 12, 0, 0)},
             Case{At(1, Month::January, 1970, 0, 0, 0), 1000000000,
                  At(9, Month::September, 2001, 1, 46, 40)},
             Case{At(1, Month::January, 1970, 12, 0, 0), 43200,
                  At(2, Month::January, 1970, 0, 0, 0)},
             Case{At(1, Month::January, 1970, 12, 0, 0), -43201,
                  At(31, Month::December, 1969, 23, 59, 59)},
         }) {
        // Each case is checked forwards, backwards and as a difference, so the three operations
        // must be exact inverses of one another.
        ExpectSameFields(c.from + c.seconds, c.to);
        ExpectSameFields(c.to - c.seconds, c.from);
        EXPECT_EQ(c.to - c.from, c.seconds) << Show(c.from);
        TimeObject moved = c.from;
        moved += c.seconds;
        ExpectSameFields(moved, c.to);
    }
}

TEST(TimeObject, DifferenceAndOrderCompareMoments) {
    const TimeObject paris = At(1, Month::January, 2000, 10, 0, 0, 3600);
    const TimeObject london = At(1, Month::January, 2000, 9, 30, 0);
    // 10:00 at +3600 is 9:00 UTC, half an hour before 9:30. The order is therefore the reverse of
    // what the clock readings suggest.
    EXPECT_EQ(london - paris, 1800);
    EXPECT_EQ(paris - london, -1800);
    EXPECT_LT(paris, london);
    EXPECT_FALSE(london < paris);
    EXPECT_NE(paris, london);
    // Moments can be equal although the dates differ: 0:30 one hour east is 23:30 UTC on the last
    // day of 1999.
    EXPECT_EQ(At(1, Month::January, 2000, 0, 30, 0, 3600),
              At(31, Month::December, 1999, 23, 30, 0));
    EXPECT_LT(At(31, Month::December, 1999, 23, 59, 59), At(1, Month::January, 2000, 0, 0, 0));
}

TEST(TimeObject, Valid) {
    // Both parts must be valid: the second case fails on its date, the third on its hour.
    EXPECT_TRUE(At(29, Month::February, 2000, 23, 59, 59).Valid());
    EXPECT_FALSE(At(29, Month::February, 2001, 0, 0, 0).Valid());
    EXPECT_FALSE(At(1, Month::January, 2001, 24, 0, 0).Valid());
}

TEST(TimeObject, NowAndTodayFollowTheClock) {
    // POSIX zone strings count positive to the west, so "<+14>-14" is 14 hours ahead of UTC. With
    // such offsets the local date often differs from the UTC date.
    for (const char* zone : {"UTC", "<+14>-14", "<-12>12"}) {
        Testing::ScopedEnvironment tz("TZ", zone);
        // The clock moves on during the test, so each result only has to lie between readings
        // taken before and after it.
        const std::time_t before = std::time(nullptr);
        const TimeObject gmt = TimeObject::NowGMT();
        const TimeObject local = TimeObject::NowLocalTime();
        const DateRecord today = DateRecord::Today(TimeZone::Local());
        const std::time_t after = std::time(nullptr);

        EXPECT_EQ(gmt.zone, TimeZone()) << zone;
        EXPECT_EQ(local.zone, TimeZone::Local()) << zone;
        for (const TimeObject& t : {gmt, local}) {
            EXPECT_GE(Instant(t), Instant(before * 1000000LL)) << zone;
            EXPECT_LE(Instant(t), Instant(after * 1000000LL)) << zone;
        }
        const TimeZone localZone = TimeZone::Local();
        // Midnight may pass between the two readings, so today's date is held between two dates
        // rather than compared with one.
        EXPECT_GE(today, TimeObject(Instant(before * 1000000LL), localZone).date) << zone;
        EXPECT_LE(today, TimeObject(Instant(after * 1000000LL), localZone).date) << zone;
    }
}
