// UnixPlatform's renderers of weekdays, dates, times of day and local times for display. Weekday
// names go through the formatter, so an override set can translate them; dates and times of day
// are the fixed mail-header forms ("Fri, 03 Jan 2003", "10:20:30").
#pragma once

#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/DayOfWeek.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/text/strings/AutoUString.h"

namespace UnixPlatform {

// "Sunday" .. "Saturday"; "???" for a value outside Sunday to Saturday.
AutoUString<UTF8> FormattedLongDayOfWeek(DayOfWeek day);
// "Sun" .. "Sat"; "???" for a value outside Sunday to Saturday.
AutoUString<UTF8> FormattedShortDayOfWeek(DayOfWeek day);

// "Fri, 03 Jan 2003", with every digit of the year. Throws InvalidMonth for an invalid month.
AutoUString<UTF8> FormattedDateRecord(const DateRecord& date);
// "10:20:30".
AutoUString<UTF8> FormattedTimeOfDay(const TimeOfDay& time);

// The instant as local wall-clock time, "{date} {time}" without the zone: "Fri, 03 Jan 2003
// 10:20:30". The local offset is the one in force at the instant, so that times on the other side
// of a daylight-saving change show the clock as it stood then.
AutoUString<UTF8> FormattedLocalTime(Instant at);

} // namespace UnixPlatform
