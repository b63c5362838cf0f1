// time_interval_sum: the state of the aggregate "sum" of time intervals. It adds the intervals
// of one evaluation exactly, in microseconds, and gives their total once; a total that leaves
// the 64-bit range is remembered as an overflow and gives no value, whatever intervals follow.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <cstdint>

class time_interval_sum {
public:
    // Starts a new total at 0.
    void Initialize();
    // Adds the interval unless an overflow has been seen; an addition that would overflow is not
    // made and marks the overflow instead.
    void Add(Of, const time_interval& interval);
    // The total; NoSuchObject after an overflow.
    time_interval FirstFinal();
    // Always NoSuchObject: a sum has one value.
    time_interval NextFinal();

private:
    std::int64_t total = 0;
    bool overflowed = false;
};
