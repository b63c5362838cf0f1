// ovkGuardReceiver: the receiver into which question text is written. It builds one relevance
// expression out of one or more clauses, "(" clause ")" and then "and(" clause ")" for each
// further one, transcoding text in the content exchange encoding into UTF-8 on the way, and
// hands the text to the evaluator that owns the expression. It does not evaluate: its owner
// checks IsValid, calls CloseExpression and evaluates through Evaluator().
//
// Calling order for one question: Reset; per clause Start, any number of Receive/ReceiveUTF8,
// ReceiveEnd; then CloseExpression. Any failure while text is added, flushed or ended marks the
// receiver invalid and passes on; an invalid receiver ignores text until the next Reset.
#pragma once

#include "agent/eval/evaluator/GuardedExpression.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>

class InspectorContext;

class ovkGuardReceiver : public DataReceiver, public GuardedExpression {
public:
    // Creates the expression for `context`; with clearCaches, clears the context's stale
    // inspector caches (on the thread that evaluates in the context).
    ovkGuardReceiver(InspectorContext* context, bool clearCaches);

    // Opens a clause: "(" for the first (starting the interrupter's too-soon timer), "and(" after.
    void Start() override;
    // Text in the content exchange encoding.
    void Receive(ConstData bytes) override;
    using DataReceiver::Receive;
    // Text already in UTF-8.
    virtual void ReceiveUTF8(UStringRef<UTF8> text);
    // Closes the current clause.
    void ReceiveEnd() override;

    // Back to a fresh, valid, empty expression.
    void Reset();
    // The time the context's interrupter port has slept so far; zero without a port.
    const TimeInterval& SleepTime() const;

private:
    // Clause text this long or shorter goes to the expression in one piece with the clause's
    // opener, when it is the clause's first text.
    static constexpr std::uint32_t joinedCapacity = 256;

    void AddText(UStringRef<UTF8> text);
    // Adds the opener of the current clause, when it has not gone to the expression yet.
    void FlushOpener();
    void FlushPending();

    // The opener ("(" or "and(") of the clause begun last, held back until the clause's first
    // text, which usually comes in one piece with it: the lexer sees the same bytes either way.
    ConstData opener;
    AutoUString<IANANamedTextEncoding> pending;
};
