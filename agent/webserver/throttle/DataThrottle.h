// DataThrottle: what a writing connection asks before each write: when the next burst may go and
// how large it may be; it reports each write back. TimeDebtPolicy prices each write in time debt
// for a pacer (TimeDebtDataThrottle). The clock they read is the monotonic TimeMark, which tests
// replace.
#pragma once

#include "agent/webserver/throttle/ThrottleValues.h"

#include <cstdint>

using ThrottleClock = TimeMark (*)();

class DataThrottle {
public:
    virtual ~DataThrottle() = default;
    virtual void StartThrottle() = 0;
    virtual TimeMark TimeForBurst() = 0;
    virtual std::uint32_t SizeOfBurst() = 0;
    // `sent` of the `offered` bytes were written at `when`.
    virtual void RecordBurst(TimeMark when, std::uint32_t sent, std::uint32_t offered) = 0;
    virtual void StopThrottle() = 0;
};

class TimeDebtPolicy {
public:
    virtual ~TimeDebtPolicy() = default;
    virtual void StartDebt() = 0;
    // The debt of a write of `sent` of `offered` bytes at `when`.
    virtual TimeDebt DebtIncurred(TimeMark when, std::uint32_t sent, std::uint32_t offered) = 0;
    virtual void EndDebt() = 0;
};
