// TarnelContext: the inspector context of the agent's own evaluations. It is the evaluation
// context, paced and stopped by its own timing port whose helper is the agent's control manager,
// and it answers the power-history inspectors from the agent's power history.
//
// As in the query tools' context, the port is held rather than inherited: EvalContext is itself an
// InspectorInterrupter, and a second InspectorInterrupter base would make the engine's cross-cast
// from the context to its interrupter ambiguous, so that evaluations would never be interrupted.
#pragma once

#include "agent/eval/context/EvalContext.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "agent/settings/power/ClientPowerHistoryContext.h"

// Holds the timing port so that it is built before the EvalContext base that refers to it.
class TarnelTimingPortHolder {
protected:
    TarnelTimingPortHolder(TimingInspectorInterrupterPortHelper& helper, InterrupterClock& clock)
        : timingPort(helper, clock) {}

    TimingInspectorInterrupterPort timingPort;
};

class TarnelContext : private TarnelTimingPortHolder,
                      public EvalContext,
                      public ClientPowerHistoryContext {
public:
    // `helper` (the agent's control manager) sleeps, tells of stop requests and raises what
    // must end an evaluation; it must outlive the context.
    explicit TarnelContext(TimingInspectorInterrupterPortHelper& helper,
                           InterrupterClock& clock = InterrupterClock::System());
    TarnelContext(const TarnelContext&) = delete;
    TarnelContext& operator=(const TarnelContext&) = delete;

    TimingInspectorInterrupterPort& TimingPort() { return timingPort; }
    const TimingInspectorInterrupterPort& TimingPort() const { return timingPort; }
};
