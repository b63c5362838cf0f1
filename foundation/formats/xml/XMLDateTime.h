// The XML Schema forms of dates, times of day and instants: "2024-03-05", "14:07:09" and
// "2024-03-05T14:07:09+01:00". Instants are written in the local zone in force now, with a
// numeric offset ("+00:00", never "Z"); reading takes "Z", a numeric offset or none (the local
// zone in force now) and an optional fraction of a second. Fields sit at fixed byte positions:
// the separators between them are not checked.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/formats/xml/XMLDateTimeErrors.h"
#include "foundation/text/strings/AutoUString.h"

// Year (at least four digits), "-", month, "-", day, each of the last two in two digits.
AutoUString<UTF8> DateRecordToXMLDate(const DateRecord& date);
// Year from bytes 0-3, month from 5-6, day from 8-9, none range-checked. Throws
// InvalidDateTimeString for a text of fewer than 10 bytes and the numeral errors
// (AsciiNumerals.h) for a field that is not decimal digits.
DateRecord XMLDateToDateRecord(const UStringRef<UTF8>& text);

// Hour, ":", minute, ":", second, each in two digits.
AutoUString<UTF8> TimeOfDayToXMLTime(const TimeOfDay& time);

// The instant's date and time of day (whole seconds) in the local zone in force now, then that
// zone's offset as sign, two digits of hours, ":" and two digits of minutes.
AutoUString<UTF8> InstantToXMLDateTime(Instant instant);
// The instant of a date-time text. Throws InvalidDateTimeNegativeYear for a text that begins
// with "-", InvalidDateTimeString for one of fewer than 19 bytes or with a month outside 1 to
// 12, and the numeral errors for a field that is not decimal digits. Day, hour, minute and
// second are not range-checked; a fraction is read to seven digits, further digits are skipped.
Instant XMLDateTimeToInstant(const UStringRef<UTF8>& text);
