// ActionRetryPeriodMaker: reads a retry delay such as "2 hours" into a time interval. The value is
// lowered into a 32-byte buffer (bytes beyond it are dropped); its leading digits give a count n
// (modulo 2^32, none gives 0) and the rest must be exactly one of " day", " hour", " minute",
// " second", " week" or their plurals. The target receives n times the unit, or 15 minutes when
// the rest is anything else.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstddef>
#include <cstdint>

class ActionRetryPeriodMaker : public DataReceiver {
public:
    static constexpr std::size_t capacity = 32;
    // What an unreadable delay stands for.
    static constexpr std::int64_t fallbackSeconds = 900;

    // Binds the target, which must outlive the stream; returns the maker.
    DataReceiver& operator()(TimeInterval& target) {
        target_ = &target;
        return *this;
    }

    void Start() override;
    void Receive(ConstData bytes) override;
    // Converts the buffered text and stores it in the bound target (if any).
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    TimeInterval* target_ = nullptr;
    char buffer_[capacity] = {};
    std::size_t length_ = 0;
};
