// The operations of time ranges. Every range is made by the constructor, which orders its two
// ends; the ends move only through the checked time arithmetic.
#include "relevance/types/time/TimeRange.h"

#include "foundation/core/time/TimeZone.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

namespace {

// Hands back a reference to one of its arguments, so the result must be copied before a temporary
// operand dies; the callers here pass it straight to the constructor, which copies it within the
// same expression.
const moment& Earlier(const moment& a, const moment& b) {
    return b < a ? b : a;
}

const moment& Later(const moment& a, const moment& b) {
    return a < b ? b : a;
}

} // namespace

time_range::time_range(const moment& a, const moment& b) : start(Earlier(a, b)), end(Later(a, b)) {}

time_range RangeBetweenMoments(const moment& a, const moment& b) {
    return time_range(a, b);
}

// The interval may be negative: 10:00 with minus one hour computes 09:00, and the constructor
// swaps the ends to give 09:00 to 10:00.
time_range RangeAfterMoment(const moment& m, const time_interval& i) {
    return time_range(m, m + i);
}

time_range RangeBeforeMoment(const time_interval& i, const moment& m) {
    return time_range(m - i, m);
}

time_range RangeFromRangeToMoment(const time_range& r, const moment& m) {
    return time_range(Earlier(r.Start(), m), Later(r.End(), m));
}

time_range RangeFromMomentToRange(const moment& m, const time_range& r) {
    return RangeFromRangeToMoment(r, m);
}

time_range RangeAroundRanges(const time_range& a, const time_range& b) {
    return time_range(Earlier(a.Start(), b.Start()), Later(a.End(), b.End()));
}

time_range operator+(const time_range& a, const time_range& b) {
    return RangeAroundRanges(a, b);
}

time_range operator*(const time_range& a, const time_range& b) {
    // Must come before the constructor, which would order the ends of a gap into a range: 1 to 2
    // and 4 to 5 would give 2 to 4, which neither operand covers. The strict comparisons let
    // touching ranges through.
    if (a.End() < b.Start() || b.End() < a.Start()) throw NoSuchObject();
    return time_range(Later(a.Start(), b.Start()), Earlier(a.End(), b.End()));
}

boolean RangeContainsMoment(const time_range& r, const moment& m) {
    return boolean(r.Start() <= m && m <= r.End());
}

boolean RangeContainsRange(const time_range& a, const time_range& b) {
    return boolean(a.Start() <= b.Start() && b.End() <= a.End());
}

moment StartOfTimeRange(Of, const time_range& r) {
    return r.Start();
}

moment EndOfTimeRange(Of, const time_range& r) {
    return r.End();
}

time_interval LengthOfTimeRange(Of, const time_range& r) {
    // The subtraction is checked as well, so ends too far apart for an interval have no length,
    // and the cuts to a length below then fail too.
    return r.End() - r.Start();
}

time_range TimeRangeBefore(const moment& m, Of, const time_range& r) {
    // Without this test a time past the end would stretch the range, and one before the start
    // would be swapped into a range outside it.
    if (!RangeContainsMoment(r, m)) throw NoSuchObject();
    return time_range(r.Start(), m);
}

time_range TimeRangeAfter(const moment& m, Of, const time_range& r) {
    if (!RangeContainsMoment(r, m)) throw NoSuchObject();
    return time_range(m, r.End());
}

time_range InitialTimeRange(const time_interval& i, Of, const time_range& r) {
    // A negative interval is below every length, so it would pass the next test and yield a
    // stretch lying before the start.
    if (i < time_interval_zero) throw NoSuchObject();
    // Being shorter than the range, i cannot carry the start past the end, so this sum never
    // overflows. 08:00 to 10:00 with 30 minutes gives 08:00 to 08:30.
    if (i < LengthOfTimeRange(Of{}, r)) return time_range(r.Start(), r.Start() + i);
    return r;
}

time_range FinalTimeRange(const time_interval& i, Of, const time_range& r) {
    if (i < time_interval_zero) throw NoSuchObject();
    if (i < LengthOfTimeRange(Of{}, r)) return time_range(r.End() - i, r.End());
    return r;
}

boolean operator==(const time_range& a, const time_range& b) {
    return boolean(a.Start() == b.Start() && a.End() == b.End());
}

boolean operator<(const time_range& a, const time_range& b) {
    // Ends decide only between equal starts, so two ranges are unordered exactly when operator==
    // holds, which grouping equal values relies on.
    if (a.Start() == b.Start()) return a.End() < b.End();
    return a.Start() < b.Start();
}

inspector_string asString(const time_range& r) {
    // One reading of the local offset for both ends.
    const TimeZone zone = TimeZone::Local();
    const inspector_string to = AsPlainInspectorString(ConstData(" to "));
    return Concatenate(Concatenate(asStringInZone(r.Start(), zone), to),
                       asStringInZone(r.End(), zone));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const time_range& r) {
    return fingerprinter << r.Start() << r.End();
}
