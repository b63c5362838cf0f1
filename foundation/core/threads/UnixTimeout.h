// Conversion of a wait length into the absolute CLOCK_REALTIME deadline that timed condition
// waits (pthread_cond_timedwait) take.
#pragma once

#include "foundation/core/time/TimeInterval.h"

#include <ctime>

namespace UnixPlatform {

// The deadline `interval` after the current real time; a negative interval counts as 0. The
// result of reading the clock (0 or an errno value) is passed to `onError`, which is expected to
// throw for a non-zero code (ThrowError<E>). A deadline past the largest time_t is clamped to it.
timespec ConvertToTimeout(TimeInterval interval, void (*onError)(int));

// The same from a given `now` instead of the clock.
timespec ConvertToTimeout(TimeInterval interval, const timespec& now);

} // namespace UnixPlatform
