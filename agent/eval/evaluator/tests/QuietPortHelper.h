// A timing port helper for tests that only need a port: it never sleeps, no stop is requested and
// no message waits.
#pragma once

#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"

#include <cstdint>

namespace Testing {

class QuietPortHelper : public TimingInspectorInterrupterPortHelper {
public:
    std::uint32_t DoSleep(std::uint32_t) override { return 0; }
    bool GetStopRequest() const override { return false; }
    void ThrowIfMessage() override {}
    [[noreturn]] void ThrowControlAction() override { throw 7; }
};

} // namespace Testing
