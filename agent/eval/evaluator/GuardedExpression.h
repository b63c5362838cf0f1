// GuardedExpression: the state that the receivers which collect relevance text clause by clause
// into one expression share (StringGuardReceiver, ovkGuardReceiver): the evaluator that owns the
// expression, the context's pacing interrupter port, and whether the receiver is valid, has
// opened a clause and has closed the expression. A failure while text goes in marks the receiver
// invalid and passes on; an invalid receiver ignores text until it is reset.
#pragma once

#include "agent/eval/evaluator/RawInspectorEvaluator.h"
#include "foundation/core/bytes/ConstData.h"

class InspectorContext;
class PacingInspectorInterrupterPort;

class GuardedExpression {
public:
    GuardedExpression(const GuardedExpression&) = delete;
    GuardedExpression& operator=(const GuardedExpression&) = delete;

    // Ends the text so that the expression is parsed (parse errors are thrown here); does nothing
    // when the receiver is invalid, already closed or has no clause.
    void CloseExpression();

    bool IsValid() const { return valid; }
    bool IsStarted() const { return started; }
    bool IsClosed() const { return closed; }
    RawInspectorEvaluator& Evaluator() { return evaluator; }

protected:
    // Creates the expression for `context`; the context's interrupter port, when it has one,
    // paces the evaluations.
    explicit GuardedExpression(InspectorContext* context);
    ~GuardedExpression() = default;

    // The text that opens the next clause: "(" for the first, which also starts the interrupter
    // port's too-soon timer, and "and(" after it.
    ConstData OpenClause();
    // Runs `step` unless the receiver is invalid; a failure marks it invalid and passes on.
    template <class Step>
    void Guarded(Step step) {
        if (!valid) return;
        try {
            step();
        } catch (...) {
            valid = false;
            throw;
        }
    }
    // Valid again, with no clause and not closed; the expression itself is the caller's.
    void ResetState();

    PacingInspectorInterrupterPort* InterrupterPort() const { return interrupterPort; }

private:
    PacingInspectorInterrupterPort* interrupterPort;
    bool valid = true;
    bool started = false;
    bool closed = false;
    RawInspectorEvaluator evaluator;
};
