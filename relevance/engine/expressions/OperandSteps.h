// Steps that the nodes with one or two operands share: the common type of two sides, the side
// that holds the current value, and stopping an operand that holds one.
#pragma once

#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/expressions/TentativeValue.h"

// The nearest common ancestor of the two bound sides' types; throws IncompatibleTypes (left
// type, right type) when there is none.
const GuardType& CommonTypeOfSides(const Expression& left, const Expression& right);

// The side that holds a value (the left one first); the right one when neither does.
inline Expression& HeldSide(Expression& left, Expression& right) {
    return left.HasValue() ? left : right;
}

// Stops an operand that holds a value, with the singular rule of its plurality (a second value
// of a singular operand is error 2); nothing to do for one that holds none.
inline Expression::Error StopHeldOperand(Expression& operand,
                                         const FingerprintRecording& recording = {}) {
    if (!operand.HasValue()) return Expression::noError;
    TentativeValue value(operand);
    return value.Stop(recording);
}

// Stops `second`, then `first` (each when it holds a value) and returns the first error. `first`
// is released also when stopping `second` throws.
inline Expression::Error StopHeldPair(Expression& first, Expression& second,
                                      const FingerprintRecording& recording = {}) {
    TentativeValue guard(first);
    const Expression::Error secondError = StopHeldOperand(second, recording);
    const Expression::Error firstError = StopHeldOperand(first, recording);
    return secondError != Expression::noError ? secondError : firstError;
}
