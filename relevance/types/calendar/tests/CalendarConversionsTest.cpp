// The code-level conversions of the calendar values that other files use, and the guards that no
// relevance expression reaches: dates to and from the time engine's records, times of day to and
// from its whole-second clock times, relevance zones to its 32-bit zones.
#include "foundation/core/time/DateRecord.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/calendar/InspectorDate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

std::string Text(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.Bytes().begin()), text.Bytes().Size());
}

TEST(DateRecords, ConvertBothWaysAndCheckEveryField) {
    const inspector_date date = AsInspectorDate(DateRecord(29, Month::February, 2016));
    EXPECT_EQ(AsDateRecord(date), DateRecord(29, Month::February, 2016));
    EXPECT_EQ(Text(DateAsString(date)), "Mon, 29 Feb 2016");
    EXPECT_EQ(AsDateRecord(AsInspectorDate(DateRecord(31, Month::December, 999999))),
              DateRecord(31, Month::December, 999999));

    EXPECT_THROW(AsInspectorDate(DateRecord(0, Month::January, 2015)), NoSuchObject);
    EXPECT_THROW(AsInspectorDate(DateRecord(32, Month::January, 2015)), NoSuchObject);
    EXPECT_THROW(AsInspectorDate(DateRecord(29, Month::February, 2015)), NoSuchObject);
    EXPECT_THROW(AsInspectorDate(DateRecord(1, Month::January, 1000000)), NoSuchObject);
    EXPECT_THROW(AsInspectorDate(DateRecord(1, Month::January, 0xFFFFFFFFu)), NoSuchObject);
    // A record of the time engine never carries such a month.
    EXPECT_THROW(AsInspectorDate(DateRecord(1, static_cast<Month>(13), 2015)),
                 InspectorInternalError);
    EXPECT_THROW(AsInspectorDate(DateRecord(1, static_cast<Month>(0), 2015)),
                 InspectorInternalError);
}

TEST(Weekdays, AboveSaturdayAreAnInternalError) {
    EXPECT_THROW(day_of_week(static_cast<DayOfWeek>(7)), InspectorInternalError);
    EXPECT_THROW(day_of_week(static_cast<DayOfWeek>(-1)), InspectorInternalError);
    EXPECT_EQ(day_of_week(DayOfWeek::Saturday).Number(), 6);
}

TEST(TimesOfDay, DropTheFractionOfASecondForTheTimeEngine) {
    const time_of_day time(integer(3723999999) * microsecond_of());
    const TimeOfDay clock = AsTimeOfDay(time);
    EXPECT_EQ(clock, TimeOfDay(1, 2, 3));
    EXPECT_EQ(AsTime_of_day(clock).SinceMidnight().Microseconds(), 3723000000);
    // Made from any interval, a time of day lies within one day.
    EXPECT_EQ(time_of_day(-second_of()).SinceMidnight().Microseconds(), 86399000000);
    EXPECT_EQ(time_of_day(integer(3) * day_of()).SinceMidnight().Microseconds(), 0);
}

TEST(Zones, BecomeTheTimeEnginesSecondsEastOrNothing) {
    EXPECT_EQ(AsEngineTimeZone(time_zone(-hour_of())).Seconds(), 3600);
    EXPECT_EQ(AsEngineTimeZone(time_zone(integer(18000) * second_of())).Seconds(), -18000);
    // Part of a second east is rounded toward the west.
    EXPECT_EQ(AsEngineTimeZone(time_zone(-(integer(1500) * millisecond_of()))).Seconds(), 1);
    EXPECT_EQ(AsEngineTimeZone(time_zone(integer(500) * millisecond_of())).Seconds(), -1);

    const std::int64_t most = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(AsEngineTimeZone(time_zone(integer(-most) * second_of())).Seconds(), most);
    EXPECT_THROW(AsEngineTimeZone(time_zone(integer(-most - 1) * second_of())), NoSuchObject);
    EXPECT_THROW(AsEngineTimeZone(time_zone(integer(most + 2) * second_of())), NoSuchObject);
    EXPECT_THROW(AsEngineTimeZone(time_zone(least_time_interval_of())), NoSuchObject);
}

} // namespace
