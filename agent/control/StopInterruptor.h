// StopInterruptor: the agent's stop check for long operations outside evaluation (registration,
// relay selection): raises StopRequest once the control manager has a stop request.
#pragma once

#include "agent/eval/evaluator/Interruptor.h"

class ControlManager;

class StopInterruptor : public Interruptor {
public:
    // The control manager must outlive the interruptor.
    explicit StopInterruptor(const ControlManager& control) : control_(control) {}
    void ThrowOnStopRequest() const override;

private:
    const ControlManager& control_;
};
