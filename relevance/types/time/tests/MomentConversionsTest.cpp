// The conversions that other inspector files use to make and read times: instants, broken-down
// times in any zone, the 1904 origins, the calendar day in any zone, and the clock behind "now".
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/tests/TimeAnswerCases.h"

#include <limits>

namespace {

// The units differ: second is in microseconds, hour in seconds, so hour * second is an hour in
// microseconds. The 64-bit type of second keeps that product, 3600000000, from overflowing 32
// bits.
constexpr std::int64_t second = 1000000;
constexpr std::int32_t hour = 3600;

std::int64_t Count(const moment& at) {
    return at.SinceOrigin().Microseconds();
}

TEST(MomentConversions, InstantsAreCopiedUnchanged) {
    // The origin, the microsecond before it, a count with a fraction of a second and the least
    // 64-bit count: none may be rounded or treated as special.
    for (std::int64_t count : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1009843200123456},
                               std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(Count(AsMoment(Instant(count))), count);
        EXPECT_EQ(AsInstant(AsMoment(Instant(count))).Microseconds(), count);
    }
}

TEST(MomentConversions, BrokenDownTimesGiveTheMomentTheyDenote) {
    struct Case {
        TimeObject time;
        std::int64_t seconds;
    };
    // The zone offset is subtracted: 2 January 2002 01:00 at +0100 is midnight universal,
    // 1009843200 + 86400 = 1009929600, while midnight at -0500 falls five hours after the origin.
    const Case cases[] = {
        {TimeObject(), 0},
        {TimeObject(DateRecord(2, Month::January, 2002), TimeOfDay(1, 0, 0), TimeZone(hour)),
         1009929600},
        {TimeObject(DateRecord(31, Month::December, 1969), TimeOfDay(23, 59, 59), TimeZone(0)), -1},
        {TimeObject(DateRecord(1, Month::January, 1970), TimeOfDay(0, 0, 0), TimeZone(-5 * hour)),
         5 * hour},
        {TimeObject(DateRecord(1, Month::January, 1904), TimeOfDay(), TimeZone()), -2082844800},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Count(MomentOfTimeObject(c.time)), c.seconds * second) << c.seconds;
        // The same count goes through a broken-down time at +0100 and back, so the offset added on
        // the way out must be taken off again.
        EXPECT_EQ(
            Count(MomentOfTimeObject(TimeObject(Instant(c.seconds * second), TimeZone(hour)))),
            c.seconds * second);
    }
}

TEST(MomentConversions, ABrokenDownTimeBeyondTheRangeHasNoMoment) {
    // A 64-bit count of microseconds ends in the year 294247, so this date cannot be held.
    const TimeObject far(DateRecord(1, Month::January, 400000), TimeOfDay(), TimeZone());
    EXPECT_THROW(MomentOfTimeObject(far), NoSuchObject);
}

TEST(MomentConversions, The1904OriginInUniversalAndLocalTime) {
    EXPECT_EQ(Count(january_1_1904_GMT()), Instant::Jan_1_1904_GMT().Microseconds());
    Testing::ScopedEnvironment zone("TZ", timeanswers::east);
    // Midnight comes an hour earlier at +0100 than in universal time, and five hours later at
    // -0500. Changing TZ midway also shows that the zone is read again on the second call.
    EXPECT_EQ(Count(january_1_1904_Local()), Count(january_1_1904_GMT()) - hour * second);
    zone.Set("TZ", timeanswers::west);
    EXPECT_EQ(Count(january_1_1904_Local()), Count(january_1_1904_GMT()) + 5 * hour * second);
}

TEST(MomentConversions, TheCalendarDayDependsOnTheZone) {
    const moment newYear = AsMoment(Instant(1009843200 * second));
    Testing::ScopedEnvironment zone("TZ", timeanswers::west);
    EXPECT_EQ(LocalDateOf(newYear), DateRecord(31, Month::December, 2001));
    EXPECT_EQ(UniversalDateOf(newYear), DateRecord(1, Month::January, 2002));
    zone.Set("TZ", timeanswers::east);
    // One microsecond before the new year is still 31 December in universal time, but
    // 00:59:59.999999 on 1 January at +0100.
    EXPECT_EQ(LocalDateOf(newYear - microsecond_of()), DateRecord(1, Month::January, 2002));
    EXPECT_EQ(UniversalDateOf(newYear - microsecond_of()), DateRecord(31, Month::December, 2001));
    EXPECT_THROW(UniversalDateOf(AsMoment(Instant::First())), NoSuchObject);
    // TZ is still one hour east here, so the December answer shows that the zone passed in counts,
    // not the local one.
    EXPECT_EQ(DateOf(newYear, TimeZone(-hour)), DateRecord(31, Month::December, 2001));
    EXPECT_EQ(DateOf(newYear - microsecond_of(), TimeZone(hour)),
              DateRecord(1, Month::January, 2002));
}

moment FixedClock() {
    return AsMoment(Instant(1009843200 * second));
}

TEST(MomentConversions, NowReadsTheClockPutInPlace) {
    // Setting a clock returns the one it replaces. It is kept so that the last exchange can put it
    // back for later tests; EXPECT failures do not end the test, so that step is still reached.
    const MomentClock system = SetMomentClock(&FixedClock);
    EXPECT_EQ(Count(moment_now()), 1009843200 * second);
    EXPECT_EQ(SetMomentClock(nullptr), &FixedClock);
    // Back on the system clock, which counts whole seconds after 2020.
    EXPECT_EQ(SetMomentClock(system), system);
    // 1577836800 is 1 January 2020 00:00 universal time, in seconds.
    EXPECT_GT(Count(moment_now()), 1577836800 * second);
    EXPECT_EQ(Count(moment_now()) % second, 0);
}

} // namespace
