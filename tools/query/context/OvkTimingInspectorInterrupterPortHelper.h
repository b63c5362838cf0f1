// The helper through which the co-process's timing port sleeps and interrupts. Its stop request
// is anything to read on the watched descriptor (standard input, where the agent's requests
// arrive): between requests the agent writes there only to end the conversation, so waiting
// data, the end of input or a failed check all stop the evaluation in progress.
#pragma once

#include "tools/query/context/OVKEvalContext.h"

class OVKEvalContext::OvkTimingInspectorInterrupterPortHelper
    : public TimingInspectorInterrupterPortHelper {
public:
    // The process's helper, created on first use watching no descriptor.
    static OvkTimingInspectorInterrupterPortHelper& The();

    // Sleeps in slices of at most 250 ms, stopping before a slice when a stop is requested;
    // returns the milliseconds not slept.
    std::uint32_t DoSleep(std::uint32_t milliseconds) override;
    // False without a descriptor; otherwise true unless the descriptor is open with nothing to
    // read. Never waits.
    bool GetStopRequest() const override;
    // Raises ControlAction when a stop is requested.
    void ThrowIfMessage() override;
    [[noreturn]] void ThrowControlAction() override;

    // -1 watches nothing; the entry function sets 0 before the co-process starts.
    void SetDescriptor(int fd) { descriptor = fd; }
    int Descriptor() const { return descriptor; }

    static constexpr std::uint32_t cSleepSliceMs = 250;

private:
    int descriptor = -1;
};
