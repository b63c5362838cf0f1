// GuardedExpression: opening clauses and closing the expression.
#include "agent/eval/evaluator/GuardedExpression.h"

#include "agent/eval/evaluator/PacingInspectorInterrupterPort.h"

GuardedExpression::GuardedExpression(InspectorContext* context)
    : interrupterPort(dynamic_cast<PacingInspectorInterrupterPort*>(context)), evaluator(context) {}

void GuardedExpression::CloseExpression() {
    // A receiver with no clause has no text to end, and a second call must not end it twice.
    if (closed || !started) return;
    Guarded([&] {
        evaluator.EndText();
        // Set only after EndText returns: a parse error leaves closed false and makes Guarded mark
        // the receiver invalid.
        closed = true;
    });
}

ConstData GuardedExpression::OpenClause() {
    if (started) return ConstData("and(");
    if (interrupterPort != nullptr) interrupterPort->StartTooSoonTimer();
    started = true;
    return ConstData("(");
}

void GuardedExpression::ResetState() {
    valid = true;
    started = false;
    closed = false;
}
