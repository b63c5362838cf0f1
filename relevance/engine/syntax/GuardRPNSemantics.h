// GuardRPNSemantics: what the relevance parser drives. The parser works in reverse-Polish order:
// it pushes the value of every operand token as the token is shifted (an integer, a string, an
// ordinary phrase, a binary operator, "it") and calls one action for every production it
// reduces; the action takes its operands from what was pushed before and leaves its result in
// their place. The guard automaton implements it and builds the expression tree; tests implement
// it to record the shape of the parse.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/syntax/ExtendedBinaryOperator.h"

#include <cstdint>

class GuardRPNSemantics {
public:
    virtual ~GuardRPNSemantics() = default;

    // A new text begins: forget everything pushed and built.
    virtual void Reset() = 0;

    // Operand values, pushed as their tokens are shifted. The bytes are valid only during the
    // call.
    virtual void PushInteger(std::uint64_t value) = 0;
    // The decoded UTF-8 content of a quoted string.
    virtual void PushString(ConstData bytes) = 0;
    // An ordinary phrase: lower-case words joined by single blanks.
    virtual void PushPhrase(ConstData phrase) = 0;
    virtual void PushBinaryOperator(ExtendedBinaryOperator op) = 0;
    virtual void PushIt() = 0;

    // Reductions. "Value" below is what the previous reductions left.
    // A phrase with its index value (a primary term or a parenthesised expression).
    virtual void IndexedProperty() = 0;
    // A primary term (a literal, "it", a parenthesised expression) standing as a property.
    virtual void ComputedProperty() = 0;
    // A phrase alone.
    virtual void PlainProperty() = 0;
    // A property and the condition that follows "whose".
    virtual void Filter() = 0;
    // A property and the reference after "of".
    virtual void ScopedProperty() = 0;
    // A property without "of": a property of the world.
    virtual void GlobalProperty() = 0;
    // "exists" / "exists no" of a value.
    virtual void CheckExistence() = 0;
    virtual void CheckNonexistence() = 0;
    // A value and the cast name (a phrase) after "as".
    virtual void Cast() = 0;
    // Two values and the binary operator pushed between them.
    virtual void ExecuteBinaryOperator() = 0;
    virtual void UnaryNot() = 0;
    virtual void UnaryMinus() = 0;
    virtual void BinaryBar() = 0;
    // Two values joined by "-", which pushes no operator.
    virtual void BinaryMinus() = 0;
    virtual void BinaryAnd() = 0;
    virtual void BinaryOr() = 0;
    // The last two members of a tuple, then each earlier member in front of the tuple after it.
    virtual void MakePair() = 0;
    virtual void ExtendTuple() = 0;
    // Two members of a collection joined by ";".
    virtual void Collect() = 0;
    // The condition and the two branches of "if ... then ... else ...".
    virtual void Choose() = 0;
    // The whole expression has been reduced; the automaton binds it here.
    virtual void FinishExpression() = 0;
};
