// InspectorInterrupterPort: how a long-running inspector asks whether its evaluation must stop
// (a time-out or a stop request). Testing costs time, so an inspector asks TooSoon first and
// calls ThrowInterruptingEvent only when it is not too soon.
#pragma once

class InspectorInterrupterPort {
public:
    virtual ~InspectorInterrupterPort() = default;

    // True while it is too soon to test for an interruption again.
    virtual bool TooSoon() const = 0;
    // Throws the evaluation's interruption when the evaluation has to stop; returns otherwise.
    virtual void ThrowInterruptingEvent() const = 0;
};
