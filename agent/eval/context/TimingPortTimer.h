// TimingInspectorInterrupterPortSetTimer: limits the evaluations of the agent's inspector
// context (the one the advice list's readers evaluate in) to a time-out from now, for callers
// that evaluate on the main thread outside the background evaluation (queries in the agent's
// own context, the user interface's pages).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/TimeInterval.h"

// No agent inspector context exists to limit.
class NoAgentInspectorContext : public DebuggableException {};

// Evaluations end once `timeout` has passed from now; a zero interval removes the limit. Throws
// NoAgentInspectorContext before the agent's context is made.
void TimingInspectorInterrupterPortSetTimer(TimeInterval timeout);
