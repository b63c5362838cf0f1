// ZonedTimeOfDay: a time of day together with the zone it is read in, as in 13:45:00 +0100.
#pragma once

#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"

class ZonedTimeOfDay {
public:
    ZonedTimeOfDay() = default;
    ZonedTimeOfDay(const TimeOfDay& time, TimeZone zone) : time(time), zone(zone) {}

    // The same moment of the day read in another zone; the time wraps around midnight.
    void SetTimeZone(TimeZone newZone);

    TimeOfDay time;
    TimeZone zone;
};
