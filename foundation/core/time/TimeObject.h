// TimeObject: a wall-clock time with whole-second resolution in a given zone: a date, a time of
// day and the zone. Comparisons and differences first bring the other object into this one's
// zone, so they compare moments, not wall clocks.
#pragma once

#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"

#include <compare>
#include <cstdint>

class TimeObject {
public:
    // 1970-01-01 00:00:00 +0000.
    TimeObject() = default;
    TimeObject(const DateRecord& date, const TimeOfDay& time, TimeZone zone)
        : date(date), time(time), zone(zone) {}
    // The instant in the zone; the sub-second part is dropped (towards zero).
    TimeObject(Instant at, TimeZone zone);

    static TimeObject NowGMT();
    static TimeObject NowLocalTime();

    // The date and the time of day are valid.
    bool Valid() const;

    // Moves by whole seconds, carrying into the date.
    TimeObject& operator+=(long long seconds);
    TimeObject operator+(long long seconds) const;
    TimeObject operator-(long long seconds) const;

    // The same moment, shown in another zone.
    void SetTimeZone(TimeZone newZone);

    // Seconds from `other` to this moment.
    long long operator-(const TimeObject& other) const;

    bool operator==(const TimeObject& other) const;
    std::strong_ordering operator<=>(const TimeObject& other) const;

    DateRecord date;
    TimeOfDay time;
    TimeZone zone;
};
