// Interruptor: the stop check handed to long operations outside evaluation (registration, relay
// selection, download checks), which call ThrowOnStopRequest at safe points; the agent's stop
// interruptor raises StopRequest when the agent is stopping.
// StopRequest's exception copier is registered, so that a StopRequest raised on a worker thread
// can be carried to the thread that waits for it.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A long operation is abandoned because the agent is stopping.
class StopRequest : public DebuggableException {
public:
    StopRequest() = default;
    StopRequest(const StopRequest&) = default;
    ~StopRequest() override;
};

class Interruptor {
public:
    virtual ~Interruptor() = default;
    // Raises StopRequest when the operation must stop.
    virtual void ThrowOnStopRequest() const = 0;
};
