// The duration text of a TimeInterval in XML documents: days, hours, minutes and seconds with up
// to six fraction digits ("P1DT2H3M4.500000S", "-PT0.000001S", "PT0S" for zero), written by
// TimeIntervalToXMLDuration and read back by XMLDurationToTimeInterval. Years, months and weeks
// are never written and never read. TimeIntervalToXMLDurationHelper is the step that the writer
// repeats for each unit.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/strings/AutoUString.h"

// When `remaining` is at least `unit`, appends the whole number of units it holds (decimal, no
// leading zeros) and `letter` to `out`, and keeps the rest in `remaining`; otherwise does nothing.
// A unit that is not positive counts nothing.
void TimeIntervalToXMLDurationHelper(AutoUString<UTF8>& out, TimeInterval& remaining,
                                     const TimeInterval& unit, const UStringRef<UTF8>& letter);

// The duration text of any interval, the most negative one included.
AutoUString<UTF8> TimeIntervalToXMLDuration(TimeInterval interval);

// The interval that a duration text gives: the sum of its parts, negated after a leading "-".
// Throws XMLDurationError (XMLDurationParser.h) for a text outside the duration syntax, and its
// XMLDurationOverflow for a number beyond 32 bits or a total beyond the 64-bit range of
// intervals (one microsecond more is allowed for a negative total, so that every interval reads
// back).
TimeInterval XMLDurationToTimeInterval(const UStringRef<UTF8>& text);
