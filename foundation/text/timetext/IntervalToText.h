// The text of a time interval: whole days first ("1 day", "2 days"), then hours, minutes and
// seconds, then a fraction of a second when there is one: "1 day, 01:01:01.500",
// "-00:00:30", "00:00:01.000001". The time text reader takes these back.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/time/TimeInterval.h"

// Appends the interval's text (at most 32 characters).
Buffer& operator<<(Buffer& out, TimeInterval interval);
// The interval's text. Every interval fits, the most negative one
// ("-106751991 days, 04:00:54.775808") included.
USAsciiStringOfCapacity<33> IntervalToText(TimeInterval interval);
