// ImplicitConversion: the cast that coerces a finished expression to a wanted type. Unlike an
// explicit cast, a value that converts to nothing ends the evaluation with error 3
// (ValueNotConverted) instead of being skipped.
#pragma once

#include "relevance/engine/expressions/CastExpression.h"

class ImplicitConversion : public CastExpression {
public:
    ImplicitConversion(Expression* operand, ConstData castName)
        : CastExpression(operand, castName, false) {}

    // Binds the cast over an operand that is already bound (the coerced root).
    void BindLate(StackAllocatorBase& arena) { BindCast(arena); }
    const char* GetExpressionName() const override { return "ImplicitConversion"; }
};
