// OVKEvalContext: the inspector context of ovk's co-process mode, in which the agent's fast
// queries are evaluated under a CPU budget and a time limit and must be given up at once when the
// agent wants to end the conversation. It is the query tools' EvalContext, paced and stopped by
// its own timing port, and it answers the content-message inspectors from the query tools'
// snapshot of the agent's site database.
//
// The context holds its timing port instead of deriving from it: EvalContext is itself an
// InspectorInterrupter, and a second InspectorInterrupter base would make the engine's cross-cast
// from the context to its interrupter ambiguous, so that evaluations would never be interrupted.
// The EvalContext base forwards its interrupter calls to the port.
#pragma once

#include "agent/eval/context/EvalContext.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"

// Holds the timing port so that it is built before the EvalContext base that refers to it.
class OVKTimingPortHolder {
protected:
    explicit OVKTimingPortHolder(TimingInspectorInterrupterPortHelper& helper)
        : timingPort(helper) {}

    TimingInspectorInterrupterPort timingPort;
};

class OVKEvalContext : private OVKTimingPortHolder,
                       public EvalContext,
                       public InspectorDravinContext {
public:
    class OvkTimingInspectorInterrupterPortHelper;

    // Fills the agent's services (loading every site map) and the two content-message
    // operations the query tools offer; the other six stay empty.
    OVKEvalContext();
    OVKEvalContext(const OVKEvalContext&) = delete;
    OVKEvalContext& operator=(const OVKEvalContext&) = delete;

    // The port that paces and stops evaluations in this context; each request reconfigures it.
    TimingInspectorInterrupterPort& TimingPort() { return timingPort; }
    const TimingInspectorInterrupterPort& TimingPort() const { return timingPort; }
};
