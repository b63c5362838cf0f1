// The fixed, untranslated text forms of dates, times of day, zones and wall-clock times: the
// mail-header form ("Fri, 03 Jan 2003 10:20:30 -0500", which the time reader takes back), ISO
// 8601 ("2003-01-03T10:20:30-0500") and the spreadsheet form ("2003-01-03 10:20:30").
//
// Each ...ToText function composes its text in a room of exactly its capacity. A text can only
// outgrow it for years beyond 9999 or zone offsets of 100 hours or more; then a piece of several
// characters (digits, names) is cut at the end of the room and a separator or sign that finds
// the room full throws DataOverflow. Dates with an invalid month throw InvalidMonth.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"

// "Fri, 03 Jan 2003": weekday, two-digit day, month, year of at least four digits.
Buffer& operator<<(Buffer& out, const DateRecord& date);
USAsciiStringOfCapacity<16> DateToText(const DateRecord& date);

// "2003-01-03".
USAsciiStringOfCapacity<10> DateToISO8601Text(const DateRecord& date);

// "10:20:30".
Buffer& operator<<(Buffer& out, const TimeOfDay& time);
USAsciiStringOfCapacity<8> TimeOfDayToText(const TimeOfDay& time);

// "-0500": the sign ('+' for zero), then hours and minutes of the offset; seconds are dropped.
Buffer& operator<<(Buffer& out, const TimeZone& zone);
USAsciiStringOfCapacity<5> TimeZoneToText(TimeZone zone);

// "Fri, 03 Jan 2003 10:20:30 -0500".
Buffer& operator<<(Buffer& out, const TimeObject& time);
USAsciiStringOfCapacity<31> TimeToText(const TimeObject& time);
// The instant as wall-clock time in `zone`.
USAsciiStringOfCapacity<31> TimeToText(Instant at, TimeZone zone);

// TimeToText of instants in UTC that keeps the last text it made: a server that stamps many
// answers with the same second renders the text once. Not shared between threads.
class GMTTextCache {
public:
    // TimeToText(at, UTC); a view into the cache, valid until the next call.
    ConstData Text(Instant at);

private:
    bool filled_ = false;
    // The whole second that `text_` shows.
    std::int64_t second_ = 0;
    USAsciiStringOfCapacity<31> text_;
};

// "2003-01-03 10:20:30", without the zone.
USAsciiStringOfCapacity<19> TimeToExcelText(const TimeObject& time);

// "2003-01-03T10:20:30-0500": extended date and time, zone offset without a colon.
USAsciiStringOfCapacity<25> TimeToISO8601Text(const TimeObject& time);
