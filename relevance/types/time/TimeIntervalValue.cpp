// The operations of time intervals: the units, arithmetic through the overflow-checked integer
// operators, and the text forms through the time engine's interval reader and printer.
#include "relevance/types/time/TimeIntervalValue.h"

#include "foundation/text/timeparse/TextToInterval.h"
#include "foundation/text/timetext/IntervalToText.h"
#include "relevance/types/core/StringFunctions.h"

#include <limits>

namespace {

// Turns the result of an integer operation back into an interval. The range check belongs to that
// integer arithmetic, so nothing is tested here.
time_interval Interval(const integer& count) {
    return time_interval(count.Value());
}

} // namespace

// The count is in microseconds, so this unit is 1 and an interval divided by it gives its raw
// count.
time_interval microsecond_of() {
    return time_interval(1);
}

time_interval millisecond_of() {
    return time_interval(TimeInterval::Millisecond());
}

time_interval second_of() {
    return time_interval(TimeInterval::Second());
}

time_interval minute_of() {
    return time_interval(TimeInterval::Minute());
}

// 3,600,000,000 microseconds, which already needs more than 32 bits.
time_interval hour_of() {
    return time_interval(TimeInterval::Minute() * 60);
}

time_interval day_of() {
    return time_interval(TimeInterval::Day());
}

time_interval week_of() {
    return time_interval(TimeInterval::Day() * 7);
}

time_interval greatest_time_interval_of() {
    return time_interval(std::numeric_limits<std::int64_t>::max());
}

// Its magnitude is one more than that of the greatest interval, so it is the one interval that
// cannot be negated.
time_interval least_time_interval_of() {
    return time_interval(std::numeric_limits<std::int64_t>::min());
}

boolean operator==(const time_interval& a, const time_interval& b) {
    return a.Count() == b.Count();
}

boolean operator<(const time_interval& a, const time_interval& b) {
    return a.Count() < b.Count();
}

boolean operator<=(const time_interval& a, const time_interval& b) {
    return a.Count() <= b.Count();
}

time_interval operator-(const time_interval& a) {
    return Interval(-a.Count());
}

// Adds relevance integers from Count(), not the raw values from Microseconds(), whose signed
// overflow would be undefined behavior. The other arithmetic operators do the same.
time_interval operator+(const time_interval& a, const time_interval& b) {
    return Interval(a.Count() + b.Count());
}

time_interval operator-(const time_interval& a, const time_interval& b) {
    return Interval(a.Count() - b.Count());
}

time_interval operator*(const time_interval& a, const integer& n) {
    return Interval(a.Count() * n);
}

time_interval operator*(const integer& n, const time_interval& a) {
    return Interval(n * a.Count());
}

// The unit cancels out, and the quotient is floored: -90 seconds / 60 seconds is -2, not -1.
integer operator/(const time_interval& a, const time_interval& b) {
    return a.Count() / b.Count();
}

// Works on whole microseconds: 1 second / 3 is 333,333 microseconds, and -1 microsecond / 2 stays
// -1 microsecond.
time_interval operator/(const time_interval& a, const integer& n) {
    return Interval(a.Count() / n);
}

// Matches the floored quotient: -90 seconds % 60 seconds is 30 seconds, and 90 seconds % -60
// seconds is -30 seconds.
time_interval operator%(const time_interval& a, const time_interval& b) {
    return Interval(a.Count() % b.Count());
}

// The argument is an integer, so the inner call picks the integer overload and does not recurse.
time_interval absolute_value_of(const time_interval& a) {
    return Interval(absolute_value_of(a.Count()));
}

time_interval time_interval_of(const inspector_string& text) {
    return time_interval(TextToInterval(text.Bytes()));
}

// Forwards to the named property's function, so the cast cannot drift from it.
time_interval StringToTimeInterval(const inspector_string& text) {
    return time_interval_of(text);
}

inspector_string asString(const time_interval& interval) {
    // The printer fits every count (at most 32 characters), so there is no "no value" case.
    return AsPlainInspectorString(IntervalToText(interval.AsTimeInterval()).Bytes());
}

// Equal intervals add equal bytes however they were written, since only the count goes in: 60
// seconds and 1 minute are the same.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const time_interval& interval) {
    return fingerprinter << interval.Count();
}
