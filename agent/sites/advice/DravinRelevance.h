// What an evaluation of one content message tells the advice list, and the evaluator of messages
// on demand. The evaluator (the relevant-message reader) lives beside the list's other readers and
// is installed by the agent; without one, on-demand evaluation finds its message and evaluates
// nothing.
#pragma once

#include "relevance/engine/fingerprint/GuardResult.h"

#include <cstdint>

class MessageLocation;

// The results of one evaluation besides relevance.
struct EvaluationOutcome {
    bool targeted = false;
    bool failed = false;
    bool expired = false;
    bool applicable = false;
    bool becameApplicable = false;
};

// Everything an on-demand evaluation of a message reports.
struct DravinRelevance {
    GuardResult result;
    EvaluationOutcome outcome;
    // The message is a sub-action: its group leader is evaluated again after it.
    bool subAction = false;
    // The applicability of the message's children is to be cleared.
    bool clearChildApplicability = false;
    bool hasTryDelay = false;
    bool runToCompletion = false;
    bool continueOnError = false;
};

class DravinRelevanceEvaluator {
public:
    virtual ~DravinRelevanceEvaluator() = default;
    // Evaluates the message at `index` now. MessageFileError for a bad content file; the control
    // manager's ControlAction when the evaluation is interrupted.
    virtual DravinRelevance Evaluate(MessageLocation& location, std::uint32_t index) = 0;
};
