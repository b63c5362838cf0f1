// UnaryAccessor: a cast or unary operator as binding hands it to an expression: the function
// with its user data, and the operand and result types that the registry fills in when it links.
#pragma once

#include "relevance/engine/registry/InspectorFunctions.h"

class GuardType;

struct UnaryAccessor {
    const GuardType* resultType = nullptr; // filled at link time
    FingerprintFunction fingerprint = nullptr;
    UnaryFunction function = nullptr;
    const void* userData = nullptr;
    const GuardType* operandType = nullptr; // the source type of a cast; filled at link time

    // Constructs the result at `result` from `operand`. Exceptions pass through.
    void CallGetter(void* result, const void* operand) const;
    // The same, answering whether a result was made: a NoSuchObject from the function answers
    // false (no value); any other exception passes through.
    bool Get(void* result, const void* operand) const;
};
