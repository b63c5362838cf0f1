// InspectorInterruption: the base of the events through which a host stops a running
// evaluation (its interrupter throws one from ThrowInterruptingEvent). Evaluation never swallows
// it: the nodes that discard the failures of a sub-evaluation let it pass.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class InspectorInterruption : public DebuggableException {
public:
    InspectorInterruption() = default;
    InspectorInterruption(const InspectorInterruption&) = default;
    ~InspectorInterruption() override;
};
