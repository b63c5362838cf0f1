// zoned_time_of_day: the relevance "time of day with time zone", a clock time together with the
// zone it is read in. The zone is held as time zones are (universal minus local time: one hour
// east is minus one hour), so the universal time of day is (time + zone) modulo one day. A value
// compares with another by being read in the other's zone first; that reading wraps round
// midnight, so "<" is no strict weak order.
#pragma once

#include "foundation/core/time/ZonedTimeOfDay.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/ListedUniqueValues.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/engine/templates/ValueAggregators.h"
#include "relevance/types/calendar/TimeOfDayValue.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeZoneValue.h"

class zoned_time_of_day {
public:
    static constexpr const char* inspectorTypeName = "time of day with time zone";

    zoned_time_of_day() = default;
    zoned_time_of_day(const time_of_day& time, const time_zone& zone) : time(time), zone(zone) {}

    const time_of_day& Time() const { return time; }
    const time_zone& Zone() const { return zone; }
    // The clock time of the same moment of the day read in `other`.
    time_of_day ReadIn(const time_zone& other) const;

private:
    time_of_day time;
    time_zone zone;
};

static_assert(sizeof(zoned_time_of_day) == 2 * sizeof(std::int64_t),
              "the engine stores a zoned time of day as two 64-bit counts");

// The engine's zone of a relevance zone: its offset east of Greenwich in whole seconds, rounded
// toward negative infinity. NoSuchObject when the seconds do not fit the engine's 32 bits.
TimeZone AsEngineTimeZone(const time_zone& zone);

// The time's whole seconds and the zone's (NoSuchObject for a zone beyond the engine's range).
ZonedTimeOfDay AsZonedTimeOfDay(const zoned_time_of_day& value);
zoned_time_of_day AsZoned_time_of_day(const ZonedTimeOfDay& value);

// a read in b's zone, compared with b's time.
boolean operator<(const zoned_time_of_day& a, const zoned_time_of_day& b);
boolean operator<=(const zoned_time_of_day& a, const zoned_time_of_day& b);
boolean operator==(const zoned_time_of_day& a, const zoned_time_of_day& b);

time_of_day TimeOfZonedTimeOfDay(const zoned_time_of_day& value);
time_zone ZoneOfZonedTimeOfDay(const zoned_time_of_day& value);

// The clock time taken as a time in the zone.
zoned_time_of_day TimeOfDayAndTimeZone(const time_of_day& time, const time_zone& zone);
zoned_time_of_day TimeZoneAndTimeOfDay(const time_zone& zone, const time_of_day& time);
// The same moment of the day read in the zone.
zoned_time_of_day ZonedTimeOfDayAndTimeZone(const zoned_time_of_day& value, const time_zone& zone);
zoned_time_of_day TimeZoneAndZonedTimeOfDay(const time_zone& zone, const zoned_time_of_day& value);

// The time moved round midnight, the zone kept.
zoned_time_of_day operator+(const zoned_time_of_day& value, const time_interval& interval);
zoned_time_of_day operator+(const time_interval& interval, const zoned_time_of_day& value);
zoned_time_of_day operator-(const zoned_time_of_day& value, const time_interval& interval);
// From b forward to a, both read in b's zone: 0 up to just under one day.
time_interval operator-(const zoned_time_of_day& a, const zoned_time_of_day& b);

// The parts of the time in the value's own zone.
integer ZonedHourOfDay(Of, const zoned_time_of_day& value);
integer ZonedMinuteOfHour(Of, const zoned_time_of_day& value);
integer ZonedSecondOfMinute(Of, const zoned_time_of_day& value);
inspector_string ZonedTwoDigitHour(Of, const zoned_time_of_day& value);
inspector_string ZonedTwoDigitMinute(Of, const zoned_time_of_day& value);
inspector_string ZonedTwoDigitSecond(Of, const zoned_time_of_day& value);

// "12:00:00 +0100". The text must name its zone: NoTimeZone otherwise (a military letter names
// none); the reader's failures pass through as errors.
zoned_time_of_day StringAsZonedTimeOfDay(const inspector_string& text);
// A text without a zone is taken in universal time (or the local zone in force now); one with a
// zone is moved into it.
zoned_time_of_day StringAsUniversalZonedTimeOfDay(const inspector_string& text);
zoned_time_of_day StringAsLocalZonedTimeOfDay(const inspector_string& text);
// "hh:mm:ss +hhmm". NoSuchObject for a zone beyond the engine's range; a zone of 100 hours or
// more throws ConstDataCapacityExceeded.
inspector_string ZonedTimeOfDayAsString(const zoned_time_of_day& value);

// The time of day of the time in the zone.
zoned_time_of_day TimeOfMoment(const time_zone& zone, Of, const moment& at);
// The clock's time of day now, in the zone or in the local zone in force now.
zoned_time_of_day CurrentTimeInZone(const time_zone& zone);
zoned_time_of_day CurrentTime();

// The time's fingerprint, then the zone's.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const zoned_time_of_day& value);

// "unique values": "<" is no strict weak order, so the distinct values cannot key an ordered map.
// A value joins the first kept value that is neither less nor greater than it (which keeps its
// own value and takes the count), else it is kept before the first value it is less than.
template <>
class unique_value_aggregator<zoned_time_of_day>
    : public listed_unique_value_aggregator<zoned_time_of_day,
                                            JoinsWhenNeitherIsLess<zoned_time_of_day>> {};
