// A clock for the throttle's tests (the mark the tests set), and intervals in microseconds.
#pragma once

#include "foundation/core/time/TimeMark.h"

#include <cstdint>

namespace ThrottleTest {

constexpr std::int64_t cSecond = 1000000;

inline TimeInterval Us(std::int64_t microseconds) {
    return TimeInterval(microseconds);
}

inline TimeMark& Mark() {
    static TimeMark mark;
    return mark;
}

inline TimeMark Clock() {
    return Mark();
}

inline void SetNow(std::int64_t microseconds) {
    Mark() = TimeMark(microseconds);
}

} // namespace ThrottleTest
