// RepetitiveOperationMonitor: a hook that long-running loops call before each repetition (each
// read of the monitoring readers), where a subclass may pause, account or stop the work by
// throwing. The base does nothing.
#pragma once

class RepetitiveOperationMonitor {
public:
    virtual ~RepetitiveOperationMonitor() = default;
    // optional: the plain monitor lets every repetition run; a subclass pauses, accounts or stops.
    virtual void CheckOperation() const {}
};
