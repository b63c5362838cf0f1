// BinaryAccessor: a binary operator as binding hands it to an expression: the function with its
// user data, the operator id, and the operand and result types that the registry fills in when
// it links.
#pragma once

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/syntax/BinaryOperatorID.h"

class GuardType;

struct BinaryAccessor {
    const GuardType* resultType = nullptr; // filled at link time
    FingerprintFunction fingerprint = nullptr;
    BinaryFunction function = nullptr;
    const void* userData = nullptr;
    const GuardType* leftType = nullptr;  // filled at link time
    const GuardType* rightType = nullptr; // filled at link time
    BinaryOperatorID id = BinaryOperatorID::plus;

    // Constructs the result at `result` from the operands. Exceptions pass through.
    void CallGetter(void* result, const void* left, const void* right) const;
    // The same, answering whether a result was made: a NoSuchObject from the function answers
    // false (no value); any other exception passes through.
    bool Get(void* result, const void* left, const void* right) const;
};
