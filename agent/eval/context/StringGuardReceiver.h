// StringGuardReceiver: collects relevance text that is already UTF-8 into one expression,
// "(" clause ")" and "and(" clause ")" for each further clause, and holds its evaluator. The
// owner evaluates through Evaluator() after CloseExpression().
//
// Calling order for one expression: Reset; per clause Start, any number of Receive, ReceiveEnd;
// then CloseExpression. A failure while text is added or ended marks the receiver invalid and
// passes on; an invalid receiver ignores text until the next Reset.
#pragma once

#include "agent/eval/evaluator/GuardedExpression.h"
#include "foundation/text/streams/DataReceiver.h"

class InspectorContext;

class StringGuardReceiver : public DataReceiver, public GuardedExpression {
public:
    using DataReceiver::Receive;

    // Creates the expression for `context` and clears all of the context's inspector caches.
    explicit StringGuardReceiver(InspectorContext* context);

    void Start() override;
    // UTF-8 text of the current clause.
    void Receive(ConstData utf8Text) override;
    void ReceiveEnd() override;

    // Back to a valid, empty expression; a failure of the reset itself is ignored.
    void Reset();
    // False when no clause was started or the receiver is invalid; otherwise whether a result
    // recorded with `fingerprint` would still hold. An interruption passes on; any other failure
    // answers false.
    bool SeemsUnchanged(const InspectionFingerprint& fingerprint);
};
