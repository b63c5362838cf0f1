// LogicalNotExpression: "not x" over a singular boolean operand, through an accessor of the
// node's own (the negation depends on nothing but its operand).
#pragma once

#include "relevance/engine/expressions/UnaryExpression.h"
#include "relevance/engine/registry/UnaryAccessor.h"

class LogicalNotExpression : public UnaryExpression {
public:
    explicit LogicalNotExpression(Expression* operand);

    // Throws BooleanExpressionRequired when the operand is not boolean.
    const UnaryAccessor& LookupAccessor() override;

    // The accessor's function: the boolean at `result` is the negation of the one at `operand`.
    static void Negate(void* result, const void* operand, const void* userData);

private:
    UnaryAccessor negation;
};
