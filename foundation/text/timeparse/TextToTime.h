// Readers of dates and times in the mail-header style ("Fri, 03 Jan 2003 10:20:30 -0500"), of
// dates and times of day alone, and of numeric stamps (YYYYMMDDhhmmss).
//
// Accepted texts, with optional white space between tokens and words in any case:
//   full:               [weekday ","] day month year hh ":" mm [":" ss] [zone]
//   date:               [weekday ","] day month year
//   time of day:        h[h] ":" mm [":" ss]
//   zoned time of day:  h[h] ":" mm [":" ss] [zone]
// where day has 1 or 2 digits; year 2, 3 or 4 digits (two digits are a year of the 1900s: "03"
// is 1903); hh, mm and ss exactly 2 digits; zone is "+hhmm", "-hhmm", a zone name (UT, GMT,
// EST, EDT, CST, CDT, MST, MDT, PST, PDT) or a military letter. A military letter is accepted
// but ignored, so such a text counts as having no zone.
//
// Failures: ParsingFailure for text outside these forms (and empty text), StackFull for a
// malformed text with seven values in a row, then, in this order, NoSuchDate, NoSuchTimeOfDay
// and WrongDayOfWeek where the form holds a date or time; NoTimeZone where a zone is required.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/core/time/ZonedTimeOfDay.h"
#include "foundation/text/timeparse/TimeTextErrors.h"

// A full date and time that carries its zone; NoTimeZone when it has none.
TimeObject TextToTime(const UStringRef<UTF8>& text);
// A full date and time: a text without a zone is taken to be in `zone`; a text with one is
// converted into `zone` (the same moment).
TimeObject TextToTime(const UStringRef<UTF8>& text, TimeZone zone);

DateRecord TextToDate(const UStringRef<UTF8>& text);
TimeOfDay TextToTimeOfDay(const UStringRef<UTF8>& text);

// A time of day that carries its zone; NoTimeZone when it has none.
ZonedTimeOfDay TextToZonedTimeOfDay(const UStringRef<UTF8>& text);
// Without a zone in the text, `zone` is used; with one, the time is converted into `zone`,
// wrapping around midnight.
ZonedTimeOfDay TextToZonedTimeOfDay(const UStringRef<UTF8>& text, TimeZone zone);

// A stamp of 8, 10, 12 or 14 digits, YYYYMMDD[hh[mm[ss]]], as wall-clock time in `zone`; absent
// fields are 0. Any other length throws InvalidTime; a field that is not a numeral throws
// NotANumeral. Only the month field may carry a sign. The fields are not validated: "20031399"
// gives month 13, day 99 (TimeObject::Valid() tells).
TimeObject Text_YYYYMMDDhhmm_ToTimeObject(const UStringRef<UTF8>& text, const TimeZone& zone);
