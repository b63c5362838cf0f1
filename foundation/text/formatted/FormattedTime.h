// Dates, times, zones and time stamps rendered as display text for messages, logs and the
// relevance `format` inspector, through Formatted(). Month names and the arrangements of date,
// time and zone go through the formatter, so an override set can translate or reword each one.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/DayOfWeek.h"
#include "foundation/core/time/Month.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/format/ObjectFormatter.h"

// A month outside January to December was given to Formatted.
class CantFormatMonth : public DebuggableException {};

// The offset as a sign and six digits of hours, minutes and seconds: "+000000", "+053000",
// "-080000".
AutoUString<UTF8> FormattedTimeZone(TimeZone zone);

// "January" .. "December"; throws CantFormatMonth for any other value.
template <>
struct ObjectFormatter<Month> {
    AutoUString<UTF8> operator()(const Month& month) const;
};

// "Sunday" .. "Saturday", "???" for any other value.
template <>
struct ObjectFormatter<DayOfWeek> {
    AutoUString<UTF8> operator()(const DayOfWeek& day) const;
};

// "Fri, 03 Jan 2003".
template <>
struct ObjectFormatter<DateRecord> {
    AutoUString<UTF8> operator()(const DateRecord& date) const;
};

// "10:20:30".
template <>
struct ObjectFormatter<TimeOfDay> {
    AutoUString<UTF8> operator()(const TimeOfDay& time) const;
};

// As FormattedTimeZone.
template <>
struct ObjectFormatter<TimeZone> {
    AutoUString<UTF8> operator()(const TimeZone& zone) const;
};

// "{date} {time} {time_zone}": "Fri, 03 Jan 2003 10:20:30 -050000".
template <>
struct ObjectFormatter<TimeObject> {
    AutoUString<UTF8> operator()(const TimeObject& time) const;
};
