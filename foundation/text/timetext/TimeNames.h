// The fixed English names of weekdays and months used in mail headers, logs and saved states:
// abbreviations ("Fri", "Jan"), full names ("Friday", "January") and two-digit month numbers.
// The tables are constants, so every function here is safe from any thread at any time.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/DayOfWeek.h"
#include "foundation/core/time/Month.h"

// "Sun" .. "Sat"; throws InvalidDay above Saturday.
const UStringRef<UTF8> DayOfWeekToText(DayOfWeek day);
// "Sunday" .. "Saturday"; throws InvalidDay above Saturday.
const UStringRef<UTF8> FullNameOfDayOfWeek(DayOfWeek day);
// The day whose abbreviation equals `text` exactly (case-sensitive); any other text gives Sunday.
DayOfWeek TextToDayOfWeek(const UStringRef<UTF8>& text);

// "Jan" .. "Dec", "January" .. "December" and "01" .. "12"; each throws InvalidMonth outside
// January to December.
const UStringRef<UTF8> MonthToText(Month month);
const UStringRef<UTF8> FullNameOfMonth(Month month);
const UStringRef<UTF8> MonthToTwoDigits(Month month);

// The bytes of a name, for appending to buffers.
ConstData NameBytes(const UStringRef<UTF8>& name);

// Append the abbreviation; as much of it as fits.
Buffer& operator<<(Buffer& out, DayOfWeek day);
Buffer& operator<<(Buffer& out, Month month);
