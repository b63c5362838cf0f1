// Bandwidth arithmetic.
#include "agent/webserver/throttle/ThrottleValues.h"

#include <cmath>
#include <limits>

Bandwidth::Bandwidth(std::uint64_t bytes, TimeInterval interval)
    : value_(double(bytes) / double(interval.Microseconds() == 0 ? 1 : interval.Microseconds())) {}

std::uint64_t operator*(Bandwidth bandwidth, TimeInterval interval) {
    const double bytes = bandwidth.BytesPerMicrosecond() * double(interval.Microseconds());
    if (!(bytes > 0.0)) return 0;
    if (bytes >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(bytes);
}

TimeInterval operator/(std::uint64_t bytes, Bandwidth bandwidth) {
    if (bandwidth.BytesPerMicrosecond() == 0.0) return TimeInterval::Greatest();
    const double microseconds = double(bytes) / bandwidth.BytesPerMicrosecond();
    if (std::isnan(microseconds)) return TimeInterval::Greatest();
    if (microseconds >= 9223372036854775807.0) return TimeInterval::Greatest();
    if (microseconds <= -9223372036854775808.0)
        return TimeInterval(std::numeric_limits<std::int64_t>::min());
    return TimeInterval(std::int64_t(microseconds));
}

double DecayConstant(TimeInterval halfLife) {
    return -std::log(2.0) / double(halfLife.Microseconds());
}

TimeInterval MaximumDebt(double stretchLimit, double decayConstant) {
    return TimeInterval(std::uint32_t((1.0 - 1.0 / stretchLimit) / -decayConstant));
}
