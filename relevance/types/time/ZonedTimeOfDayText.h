// Equality and the text form of a zoned time of day ("13:45:00 +0100", "07:00:00 -0530").
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/time/ZonedTimeOfDay.h"

// True when the two denote the same moment of the day: a is moved into b's zone first, so
// 10:00:00 +0100 equals 09:00:00 +0000.
bool operator==(ZonedTimeOfDay a, ZonedTimeOfDay b);

// hh:mm:ss, a blank, then the zone as a sign and the offset's whole hours (at least two digits)
// and minutes; seconds of the offset are dropped.
Buffer& operator<<(Buffer& out, const ZonedTimeOfDay& time);
// The text form, exactly 14 bytes for every offset below 100 hours; a larger offset throws
// ConstDataCapacityExceeded.
USAsciiStringOfCapacity<14> ZonedTimeOfDayToText(const ZonedTimeOfDay& time);
