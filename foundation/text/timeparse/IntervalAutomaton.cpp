// Interval arithmetic in seconds, and the conversion of the result to microseconds.
#include "foundation/text/timeparse/IntervalAutomaton.h"

#include "foundation/text/grammar/ParsingFailure.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kMicrosecondsPerSecond = 1000000;
// 2^63 and -2^63, the first values beyond the 64-bit range on either side.
constexpr double kTwoTo63 = 9223372036854775808.0;
// The relative error that reading decimal digits into doubles and combining them may leave:
// measured below 3 units in the last place (2^-52 each); this allows 64.
const double kRoundingNoise = std::ldexp(1.0, -46);

// Whole microseconds, the fraction dropped. Binary doubles cannot hold most decimal fractions,
// so a text that names a whole number of microseconds ("00:08:56.116235") can come out a hair
// below it (536116234.99999994); a value within rounding noise of a whole microsecond is that
// microsecond, and only a fraction the text really wrote is dropped.
double WholeMicroseconds(double x) {
    const double nearest = std::round(x);
    if (std::fabs(x - nearest) <= std::fabs(x) * kRoundingNoise) return nearest;
    return std::trunc(x);
}

} // namespace

void IntervalAutomaton::Reset() {
    numbers.PopAll();
}

void IntervalAutomaton::PushNumber(double value) {
    numbers.Push(value);
}

double& IntervalAutomaton::Top() {
    if (numbers.Count() == 0) throw ParsingFailure();
    return numbers.Top();
}

double IntervalAutomaton::Pop() {
    const double value = Top();
    numbers.Pop();
    return value;
}

void IntervalAutomaton::MakeDays() {
    Top() *= kSecondsPerDay;
}

void IntervalAutomaton::MakeHoursMinutesSeconds() {
    const double seconds = Pop();
    const double minutes = Pop();
    double& hours = Top();
    hours = (hours * 60 + minutes) * 60 + seconds;
}

void IntervalAutomaton::AddTimes() {
    const double time = Pop();
    Top() += time;
}

void IntervalAutomaton::Negate() {
    Top() = -Top();
}

TimeInterval IntervalAutomaton::Result() const {
    if (numbers.Count() == 0) throw ParsingFailure();
    const double x = WholeMicroseconds(numbers.Top() * kMicrosecondsPerSecond);
    // Written so that a NaN, which no text can produce, also clamps instead of converting.
    if (!(x < kTwoTo63)) return TimeInterval::Greatest();
    if (x < -kTwoTo63) return TimeInterval(std::numeric_limits<std::int64_t>::min());
    return TimeInterval(static_cast<std::int64_t>(x));
}
