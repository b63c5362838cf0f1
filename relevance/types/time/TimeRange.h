// time_range: the relevance "time range", a closed stretch of absolute time from `start` to `end`,
// both included. Every operation that makes a range orders its two candidate ends, so a range is
// never reversed; start = end is a one-point range. Moving an end by an interval uses the
// overflow-checked time arithmetic, so a range never wraps: such a result is NoSuchObject.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeIntervalValue.h"

class time_range {
public:
    static constexpr const char* inspectorTypeName = "time range";

    // The range between the two times, whichever is earlier.
    time_range(const moment& a, const moment& b);

    const moment& Start() const { return start; }
    const moment& End() const { return end; }

private:
    moment start;
    moment end;
};

static_assert(sizeof(time_range) == 2 * sizeof(moment), "the engine stores a range as two times");

time_range RangeBetweenMoments(const moment& a, const moment& b);
// From m to m + i, ordered.
time_range RangeAfterMoment(const moment& m, const time_interval& i);
// From m - i to m, ordered.
time_range RangeBeforeMoment(const time_interval& i, const moment& m);
// The least range that holds the range and the time.
time_range RangeFromRangeToMoment(const time_range& r, const moment& m);
time_range RangeFromMomentToRange(const moment& m, const time_range& r);
// The least range that holds both ranges, covering any gap between them.
time_range RangeAroundRanges(const time_range& a, const time_range& b);
time_range operator+(const time_range& a, const time_range& b);
// The moments the ranges share; NoSuchObject when they share none. Ranges that touch give the
// one-point range where they touch.
time_range operator*(const time_range& a, const time_range& b);

boolean RangeContainsMoment(const time_range& r, const moment& m);
boolean RangeContainsRange(const time_range& a, const time_range& b);

moment StartOfTimeRange(Of, const time_range& r);
moment EndOfTimeRange(Of, const time_range& r);
time_interval LengthOfTimeRange(Of, const time_range& r);
// The part of the range up to (before) or from (after) the time; NoSuchObject unless the range
// contains the time.
time_range TimeRangeBefore(const moment& m, Of, const time_range& r);
time_range TimeRangeAfter(const moment& m, Of, const time_range& r);
// The first (initial) or last (final) `i` of the range, the whole range when it is not longer;
// NoSuchObject for a negative interval.
time_range InitialTimeRange(const time_interval& i, Of, const time_range& r);
time_range FinalTimeRange(const time_interval& i, Of, const time_range& r);

boolean operator==(const time_range& a, const time_range& b);
// By start, then by end: the order of unique values (not a relation of the language).
boolean operator<(const time_range& a, const time_range& b);

// "Tue, 01 Jan 2002 00:00:00 +0100 to Tue, 01 Jan 2002 01:00:00 +0100": both ends in the local
// zone's offset in force now, the same offset for both.
inspector_string asString(const time_range& r);

// The start's fingerprint, then the end's.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const time_range& r);
