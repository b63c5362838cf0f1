// The values the transfer throttle works with: a bandwidth in bytes per microsecond, a time debt
// with its fixed and decaying parts, a burst of bytes written at one time, a pair of bounds;
// and the arithmetic between bytes, bandwidths and intervals. Times are microseconds.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeMark.h"

#include <compare>
#include <cstdint>

class Bandwidth {
public:
    constexpr Bandwidth() = default;
    constexpr explicit Bandwidth(double bytesPerMicrosecond) : value_(bytesPerMicrosecond) {}
    // `bytes` over `interval`; an interval of 0 counts as 1 microsecond, a negative one gives a
    // negative bandwidth.
    Bandwidth(std::uint64_t bytes, TimeInterval interval);

    constexpr double BytesPerMicrosecond() const { return value_; }
    friend constexpr auto operator<=>(Bandwidth, Bandwidth) = default;

private:
    double value_ = 0.0;
};

// Fixed debt is waited off in full; decaying debt lengthens waits but is forgiven as time passes.
// Either part may be negative, a credit.
struct TimeDebt {
    TimeInterval fixed;
    TimeInterval decaying;

    TimeDebt& operator+=(const TimeDebt& other) {
        fixed += other.fixed;
        decaying += other.decaying;
        return *this;
    }
    friend TimeDebt operator+(TimeDebt a, const TimeDebt& b) { return a += b; }
    friend bool operator==(const TimeDebt&, const TimeDebt&) = default;
};

// Bytes handed to the socket at one time: the offset of the first in the connection's stream,
// how many, and when (from the policy's start).
struct DataBurst {
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    TimeInterval time;

    bool IsNull() const { return position == 0 && size == 0; }
    friend bool operator==(const DataBurst&, const DataBurst&) = default;
};

// Two bounds, both inclusive (unlike the half-open stream Range).
template <class T>
struct ThrottleRange {
    T min;
    T max;
};

// The bytes the bandwidth moves in the interval, truncated (0 for a negative product, the
// largest count beyond it).
std::uint64_t operator*(Bandwidth bandwidth, TimeInterval interval);
// How long the bytes take at the bandwidth, truncated toward zero; the largest interval for a
// bandwidth of 0 (and at most that otherwise).
TimeInterval operator/(std::uint64_t bytes, Bandwidth bandwidth);

// The decay per microsecond of a debt that halves every `halfLife`: -ln 2 / halfLife.
double DecayConstant(TimeInterval halfLife);
// The decaying debt beyond which a wait would stretch past `stretchLimit` times its fixed part:
// (1 - 1 / stretchLimit) / -decayConstant, truncated to whole microseconds.
TimeInterval MaximumDebt(double stretchLimit, double decayConstant);

inline TimeMark Later(TimeMark mark, TimeInterval interval) {
    return TimeMark(WrappingAdd(mark.Microseconds(), interval.Microseconds()));
}
