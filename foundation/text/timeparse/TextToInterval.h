// Readers of signed durations: "1 day, 02:03:04", "3 days", "-0:00:30", "1.5 days", and the
// texts IntervalToText writes. Words are matched in any case; white space may stand between
// tokens; hours, minutes and seconds are not range-checked ("0:90:00" is 5400 seconds). The
// result is in whole microseconds, the fraction dropped, and clamped to the 64-bit range.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/time/TimeInterval.h"

// Throws ParsingFailure for text outside the language (empty text included) and StackFull for a
// malformed text with five numbers in a row.
TimeInterval TextToInterval(ConstData text);
// The same, with a null result instead of any failure.
NullOr<TimeInterval> TryTextToInterval(ConstData text);
