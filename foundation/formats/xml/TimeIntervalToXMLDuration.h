// TimeIntervalToXMLDurationHelper: writes one part of a duration text ("2D", "3H", ...), the
// step that the duration writer repeats for days, hours and minutes.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/strings/AutoUString.h"

// When `remaining` is at least `unit`, appends the whole number of units it holds (decimal, no
// leading zeros) and `letter` to `out`, and keeps the rest in `remaining`; otherwise does nothing.
// A unit that is not positive counts nothing.
void TimeIntervalToXMLDurationHelper(AutoUString<UTF8>& out, TimeInterval& remaining,
                                     const TimeInterval& unit, const UStringRef<UTF8>& letter);
