// The relevance type "time of day with time zone": zoned times read from text in three readings,
// joined from a time of day and a zone or moved into another zone, taken apart, compared across
// zones, moved round midnight, subtracted and printed; the time of day of a time in a zone, and
// the clock's time of day now.
#include "relevance/types/calendar/ZonedTimeOfDayValue.h"

#include "foundation/text/timeparse/TextToTime.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/time/ZonedTimeOfDayText.h"

#include <limits>

// Pairs a clock time with the zone it is read in, and brings two values together by shifting one
// into the other's zone. Since a zone is held as universal minus local time, adding this zone and
// taking away the other gives the shift: 12:00 at +0100 (minus 1 hour) read at -0500 (plus 5
// hours) moves by minus 6 hours to 06:00. Comparison, subtraction and conversion between zones all
// go through this method, and the sum wraps in time_of_day. Parts, text and moments lean on the
// time_of_day functions and the time engine.
time_of_day zoned_time_of_day::ReadIn(const time_zone& other) const {
    return time + (zone - other);
}

// The sign turns here, because the engine counts seconds east of Greenwich: a zone held as minus 1
// hour becomes 3600.
TimeZone AsEngineTimeZone(const time_zone& zone) {
    const integer east = (-zone.ToUniversal()) / second_of();
    // The range must be checked before the cast, which would otherwise change an offset too large
    // for 32 bits into another zone without any error.
    if (east.Value() < std::numeric_limits<std::int32_t>::min() ||
        east.Value() > std::numeric_limits<std::int32_t>::max())
        throw NoSuchObject();
    return TimeZone(static_cast<std::int32_t>(east.Value()));
}

// Both halves lose their fraction of a second, and a zone too far out makes the whole conversion
// fail.
ZonedTimeOfDay AsZonedTimeOfDay(const zoned_time_of_day& value) {
    return ZonedTimeOfDay(AsTimeOfDay(value.Time()), AsEngineTimeZone(value.Zone()));
}

zoned_time_of_day AsZoned_time_of_day(const ZonedTimeOfDay& value) {
    return zoned_time_of_day(AsTime_of_day(value.time), AsTimeZone(value.zone));
}

// Wrapping can make both a < b and b < a true. With a = 23:00 universal and b = 01:00 at +0100, a
// read in b's zone is 00:00, less than 01:00, while b read in universal time is 00:00, less than
// 23:00. Code that sorts or keys by this operator cannot rely on it.
boolean operator<(const zoned_time_of_day& a, const zoned_time_of_day& b) {
    return a.ReadIn(b.Zone()) < b.Time();
}

boolean operator<=(const zoned_time_of_day& a, const zoned_time_of_day& b) {
    return a.ReadIn(b.Zone()) <= b.Time();
}

// Different clock times are equal when they name the same universal time of day: 12:00 at +0100
// equals 11:00 universal.
boolean operator==(const zoned_time_of_day& a, const zoned_time_of_day& b) {
    return a.ReadIn(b.Zone()) == b.Time();
}

time_of_day TimeOfZonedTimeOfDay(const zoned_time_of_day& value) {
    return value.Time();
}

time_zone ZoneOfZonedTimeOfDay(const zoned_time_of_day& value) {
    return value.Zone();
}

// The zone is only attached and the clock time stays as given: 12:00 with +0100 is 12:00 at +0100.
zoned_time_of_day TimeOfDayAndTimeZone(const time_of_day& time, const time_zone& zone) {
    return zoned_time_of_day(time, zone);
}

zoned_time_of_day TimeZoneAndTimeOfDay(const time_zone& zone, const time_of_day& time) {
    return zoned_time_of_day(time, zone);
}

// Here the value already has a zone, so the clock time is shifted: 12:00 at +0100 moved to
// universal time becomes 11:00.
zoned_time_of_day ZonedTimeOfDayAndTimeZone(const zoned_time_of_day& value, const time_zone& zone) {
    return zoned_time_of_day(value.ReadIn(zone), zone);
}

zoned_time_of_day TimeZoneAndZonedTimeOfDay(const time_zone& zone, const zoned_time_of_day& value) {
    return ZonedTimeOfDayAndTimeZone(value, zone);
}

// Only the clock time moves, and no date is carried: 23:00 at +0100 plus 2 hours is 01:00 at
// +0100.
zoned_time_of_day operator+(const zoned_time_of_day& value, const time_interval& interval) {
    return zoned_time_of_day(value.Time() + interval, value.Zone());
}

zoned_time_of_day operator+(const time_interval& interval, const zoned_time_of_day& value) {
    return zoned_time_of_day(interval + value.Time(), value.Zone());
}

zoned_time_of_day operator-(const zoned_time_of_day& value, const time_interval& interval) {
    return zoned_time_of_day(value.Time() - interval, value.Zone());
}

// Reading a in b's zone first keeps the zone difference out of the result: 12:00 at +0100 minus
// 10:00 universal is 11:00 minus 10:00, or 1 hour.
time_interval operator-(const zoned_time_of_day& a, const zoned_time_of_day& b) {
    return a.ReadIn(b.Zone()) - b.Time();
}

// Taken from the clock time as held, with no shift to universal time: 12:00 at +0100 gives 12, not
// 11.
integer ZonedHourOfDay(Of of, const zoned_time_of_day& value) {
    return HourOfDay(of, value.Time());
}

integer ZonedMinuteOfHour(Of of, const zoned_time_of_day& value) {
    return MinuteOfHour(of, value.Time());
}

integer ZonedSecondOfMinute(Of of, const zoned_time_of_day& value) {
    return SecondOfMinute(of, value.Time());
}

inspector_string ZonedTwoDigitHour(Of of, const zoned_time_of_day& value) {
    return TwoDigitHour(of, value.Time());
}

inspector_string ZonedTwoDigitMinute(Of of, const zoned_time_of_day& value) {
    return TwoDigitMinute(of, value.Time());
}

inspector_string ZonedTwoDigitSecond(Of of, const zoned_time_of_day& value) {
    return TwoDigitSecond(of, value.Time());
}

zoned_time_of_day StringAsZonedTimeOfDay(const inspector_string& text) {
    return AsZoned_time_of_day(TextToZonedTimeOfDay(text.Text()));
}

// The default TimeZone stands for universal time and is passed as the zone to read in.
zoned_time_of_day StringAsUniversalZonedTimeOfDay(const inspector_string& text) {
    return AsZoned_time_of_day(TextToZonedTimeOfDay(text.Text(), TimeZone()));
}

// The local zone is asked for at each call, so the same text can give another value once that zone
// changes.
zoned_time_of_day StringAsLocalZonedTimeOfDay(const inspector_string& text) {
    return AsZoned_time_of_day(TextToZonedTimeOfDay(text.Text(), TimeZone::Local()));
}

// Goes through the engine's whole-second form, so fractions of a second are dropped from the text
// and an oversized zone fails before anything is printed.
inspector_string ZonedTimeOfDayAsString(const zoned_time_of_day& value) {
    return AsPlainInspectorString(ZonedTimeOfDayToText(AsZonedTimeOfDay(value)).Bytes());
}

// Universal time minus the zone is local time: 00:30 universal at +0100 (minus 1 hour) gives
// 01:30. The start of 1970 serves only as a universal midnight; the whole days since then, or
// before it, vanish when time_of_day takes the remainder.
zoned_time_of_day TimeOfMoment(const time_zone& zone, Of, const moment& at) {
    return zoned_time_of_day(time_of_day((at - january_1_1970) - zone.ToUniversal()), zone);
}

zoned_time_of_day CurrentTimeInZone(const time_zone& zone) {
    return TimeOfMoment(zone, Of{}, moment_now());
}

// Looks up the local zone and then the clock at each call, so neither is remembered between calls.
zoned_time_of_day CurrentTime() {
    return CurrentTimeInZone(local_time_zone_of());
}

// Time and zone go in as held, not as universal time, so 12:00 at +0100 and 11:00 universal are
// fingerprinted from different parts although "==" holds between them.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const zoned_time_of_day& value) {
    return fingerprinter << value.Time() << value.Zone();
}

namespace {

using Zoned = zoned_time_of_day;
using Zone = time_zone;
using Interval = time_interval;
// Fits functions whose result follows from their arguments; those that read the clock or the local
// zone are registered with UnknownDependency instead.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Zoned, FingerprintingChoice::fingerprinted> zonedTimeOfDayType;
// The relations are registered one by one, since the bundled comparable registration would also
// bring minimum and maximum, which need a true order.
const RelationLess<Zoned, Zoned> less(pure);
const RelationLessOrEqual<Zoned, Zoned> lessOrEqual(pure);
// "unique values" with "time of day with time zone with multiplicity"; no minimum or maximum.
const UniqueValuesInspectorRegistration<Zoned> uniqueValues(pure);
const RelationEqual<Zoned, Zoned> equal(pure);
const Property<Zoned, time_of_day> timeOf("time", "times", &TimeOfZonedTimeOfDay, pure);
const Property<Zoned, Zone> zoneOf("zone", "zones", &ZoneOfZonedTimeOfDay, pure);
// The left and right types choose the meaning of the concatenation: a bare time of day gets the
// zone attached, while a zoned time in the two registrations further down is converted into it.
const OperatorConcatenate<time_of_day, Zone, Zoned> timeAndZone(pure, &TimeOfDayAndTimeZone);
const OperatorConcatenate<Zone, time_of_day, Zoned> zoneAndTime(pure, &TimeZoneAndTimeOfDay);
const OperatorConcatenate<Zoned, Zone, Zoned> zonedAndZone(pure, &ZonedTimeOfDayAndTimeZone);
const OperatorConcatenate<Zone, Zoned, Zoned> zoneAndZoned(pure, &TimeZoneAndZonedTimeOfDay);
const OperatorPlus<Zoned, Interval, Zoned> plus1(pure, &operator+);
const OperatorPlus<Interval, Zoned, Zoned> plus2(pure, &operator+);
const BinaryOperatorMinus<Zoned, Interval, Zoned> minus1(pure, &operator-);
// Zoned minus zoned gives an interval, so the zone of either operand is gone from the result.
const BinaryOperatorMinus<Zoned, Zoned, Interval> minus2(pure, &operator-);
const PropertyOfObject<integer, Zoned> hour("hour_of_day", "hours_of_day", &ZonedHourOfDay, pure);
const PropertyOfObject<integer, Zoned> minute("minute_of_hour", "minutes_of_hour",
                                              &ZonedMinuteOfHour, pure);
const PropertyOfObject<integer, Zoned> second("second_of_minute", "seconds_of_minute",
                                              &ZonedSecondOfMinute, pure);
const PropertyOfObject<inspector_string, Zoned> twoDigitHour("two digit hour", "two digit hours",
                                                             &ZonedTwoDigitHour, pure);
const PropertyOfObject<inspector_string, Zoned>
    twoDigitMinute("two digit minute", "two digit minutes", &ZonedTwoDigitMinute, pure);
const PropertyOfObject<inspector_string, Zoned>
    twoDigitSecond("two digit second", "two digit seconds", &ZonedTwoDigitSecond, pure);
// Uses the strict reader, so a text without a zone fails here; only the universal and local casts
// below supply one.
const NamedGlobalProperty<Zoned> byText("zoned time_of_day", "zoned times_of_day",
                                        &StringAsZonedTimeOfDay, pure);
const Cast<inspector_string, Zoned> castFromString("zoned time_of_day", &StringAsZonedTimeOfDay,
                                                   pure);
const Cast<inspector_string, Zoned> castFromUniversalString("universal zoned time_of_day",
                                                            &StringAsUniversalZonedTimeOfDay, pure);
// Reads the local zone in force now, which no fingerprint follows.
const Cast<inspector_string, Zoned>
    castFromLocalString("local zoned time_of_day", &StringAsLocalZonedTimeOfDay, UnknownDependency);
const Cast<Zoned, inspector_string> castToString("string", &ZonedTimeOfDayAsString, pure);
// The zone is the index and the moment the object, and both are arguments, so this stays pure even
// though the current time is built on the same function.
const PropertyByIndexOfObject<Zoned, Zone, moment> timeOfMoment("time", "times", &TimeOfMoment,
                                                                pure);
// The clock: never fingerprinted.
const PropertyByIndexOfWorld<Zoned, Zone> currentInZone("current time_of_day",
                                                        "current times_of_day", &CurrentTimeInZone,
                                                        UnknownDependency);
// Without an index the local zone is used, so this result depends on that zone as well as on the
// clock.
const GlobalProperty<Zoned> current("current time_of_day", "current times_of_day", &CurrentTime,
                                    UnknownDependency);

} // namespace
