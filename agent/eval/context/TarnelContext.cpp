// The agent's inspector context: its timing port is the interrupter of its evaluations.
#include "agent/eval/context/TarnelContext.h"

TarnelContext::TarnelContext(TimingInspectorInterrupterPortHelper& helper, InterrupterClock& clock)
    : TarnelTimingPortHolder(helper, clock), EvalContext(&timingPort) {}
