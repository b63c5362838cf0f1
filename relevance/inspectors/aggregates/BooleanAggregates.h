// boolean_aggregate: the state of "conjunction" (true unless some value is false) and
// "disjunction" (false unless some value is true) of a plural boolean expression. Both start
// from their neutral value, which the result keeps until a value differs from it; after that
// the result never changes. Every stage but the final one gives no value (NoSuchObject), the
// final one gives exactly one.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"

class boolean_aggregate {
public:
    // Both fields true (conjunction) or false (disjunction); no value.
    boolean FirstInitialForConjunction();
    boolean FirstInitialForDisjunction();
    boolean NextInitial();
    // Takes the value while the result still equals the starting value; no value.
    boolean First(Of, const boolean& value);
    boolean Next(Of, const boolean& value);
    // The result.
    boolean FirstFinal();
    boolean NextFinal();

private:
    bool start = true;
    bool result = true;
};
