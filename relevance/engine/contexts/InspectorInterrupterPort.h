// InspectorInterrupterPort: lets code that runs for a long time inside an evaluation (reading a
// big file, hashing) give up when the evaluation has timed out or the process is stopping.
// Checking is not free, so callers poll TooSoon and only then call ThrowInterruptingEvent.
#pragma once

class InspectorInterrupterPort {
public:
    virtual ~InspectorInterrupterPort() = default;

    // True while it is too soon to test for an interruption again.
    virtual bool TooSoon() const = 0;
    // Throws the evaluation's interruption when the evaluation has to stop; returns otherwise.
    virtual void ThrowInterruptingEvent() const = 0;
};
