// moment: the relevance "time", an absolute point in time as one signed 64-bit count of
// microseconds since 1 January 1970 00:00:00 UTC (the scale of the time engine's Instant). It
// holds no zone: the zone matters only when a time is read from text or printed. Arithmetic with
// time intervals is the overflow-checked interval arithmetic on the counts.
#pragma once

#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <cstdint>

class moment {
public:
    static constexpr const char* inspectorTypeName = "time";

    constexpr moment() = default;
    // The time `sinceOrigin` after 1 January 1970 00:00:00 UTC.
    constexpr explicit moment(time_interval sinceOrigin) : sinceOrigin(sinceOrigin) {}

    constexpr time_interval SinceOrigin() const { return sinceOrigin; }

private:
    time_interval sinceOrigin;
};

static_assert(sizeof(moment) == sizeof(std::int64_t), "the engine stores a time as 64 bits");

inline constexpr moment january_1_1970{time_interval_zero};
inline constexpr moment MomentZero = january_1_1970;

// 1 January 1904 00:00:00 UTC, the origin of some platforms' time stamps.
moment january_1_1904_GMT();
// 1 January 1904 00:00:00 in the local zone in force now.
moment january_1_1904_Local();

moment AsMoment(const Instant& at);
Instant AsInstant(const moment& at);
// The moment a broken-down time denotes in its zone. Throws NoSuchObject beyond the 64-bit range.
moment MomentOfTimeObject(const TimeObject& time);

// Text such as "Tue, 01 Jan 2002 00:00:00 +0000", read by the time engine's reader. time_of
// requires the text to name its zone (NoTimeZone otherwise); local_time_of reads a text without
// zone in the local zone in force now, universal_time_of at offset 0. A text that names its zone
// gives the same moment in every reading. Rejected text throws the reader's failure
// (ParsingFailure, NoSuchDate, NoSuchTimeOfDay, WrongDayOfWeek, NoTimeZone).
moment time_of(const inspector_string& text);
moment local_time_of(const inspector_string& text);
moment universal_time_of(const inspector_string& text);
moment asTime(const inspector_string& text);
moment asLocalTime(const inspector_string& text);
moment asUniversalTime(const inspector_string& text);

// The clock, to the whole second.
moment moment_now();
// The clock that moment_now reads: the system clock unless a test has put its own in place.
using MomentClock = moment (*)();
// Puts `clock` in place of the clock that moment_now reads (null for the system clock) and
// returns the one it replaces. Safe from any thread.
MomentClock SetMomentClock(MomentClock clock);

// The calendar day of the time in the zone `zone` (seconds east of Greenwich). NoSuchObject
// before year 0.
DateRecord DateOf(const moment& at, TimeZone zone);

// "Tue, 01 Jan 2002 00:00:00 +0000" in the local zone in force now (whatever the date of the
// time) or in universal time. The text of a year beyond 9999 is cut to 31 characters; a time
// before the year 0 has no text (NoSuchObject).
inspector_string asLocalString(const moment& at);
// The same text in the zone `zone` (seconds east of Greenwich), for printing several times with
// one offset.
inspector_string asStringInZone(const moment& at, TimeZone zone);
inspector_string asUniversalString(const moment& at);
inspector_string asString(const moment& at);

// The calendar day of the time in the local zone in force now, or in universal time; the "local
// date" and "universal date" casts of the date type build on them. NoSuchObject before year 0.
DateRecord LocalDateOf(const moment& at);
DateRecord UniversalDateOf(const moment& at);

boolean operator==(const moment& a, const moment& b);
boolean operator<(const moment& a, const moment& b);
boolean operator<=(const moment& a, const moment& b);
moment operator+(const moment& at, const time_interval& interval);
moment operator+(const time_interval& interval, const moment& at);
moment operator-(const moment& at, const time_interval& interval);
time_interval operator-(const moment& a, const moment& b);

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const moment& at);
