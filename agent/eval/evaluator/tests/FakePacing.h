// A clock and a timing-port helper for pacing tests: the clock's wall and CPU time advance only
// when a test says so, and the helper records every sleep asked of it and, unless told not to,
// lets that much wall time pass on the clock.
#pragma once

#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Testing {

constexpr TimeInterval Ms(std::int64_t ms) {
    return TimeInterval(ms * 1000);
}

class FakePacingClock : public InterrupterClock {
public:
    // `processors`: the bound the clock declares on the growth of the CPU time (0: none).
    explicit FakePacingClock(std::uint32_t processors = 0) : InterrupterClock(processors) {}
    TimeMark Now() const override { return TimeMark(wall.Microseconds()); }
    std::optional<TimeInterval> ThreadCpuTime() const override {
        ++readings;
        if (!cpuReadable) return std::nullopt;
        return cpu;
    }
    // The process works: wall and CPU time both advance.
    void Work(TimeInterval wallTime, TimeInterval cpuTime) {
        wall += wallTime;
        cpu += cpuTime;
    }

    TimeInterval wall = Ms(1000);
    TimeInterval cpu = Ms(50);
    bool cpuReadable = true;
    // The number of CPU-time readings: each is a system call on the real clock.
    mutable int readings = 0;
};

struct ControlAction {};
struct PendingMessage {};

class FakePacingHelper : public TimingInspectorInterrupterPortHelper {
public:
    explicit FakePacingHelper(FakePacingClock& clock) : clock(clock) {}
    std::uint32_t DoSleep(std::uint32_t ms) override {
        sleeps.push_back(ms);
        if (sleepsForReal) clock.wall += Ms(ms);
        return 0;
    }
    bool GetStopRequest() const override { return stop; }
    void ThrowIfMessage() override {
        if (message) throw PendingMessage();
    }
    [[noreturn]] void ThrowControlAction() override { throw ControlAction(); }

    FakePacingClock& clock;
    std::vector<std::uint32_t> sleeps;
    bool sleepsForReal = true;
    bool stop = false;
    bool message = false;
};

} // namespace Testing
