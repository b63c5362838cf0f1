// UnaryOperatorExpression: a registered unary operator ("- x") applied to a singular operand;
// the operator is looked up on the operand's type and its ancestors.
#pragma once

#include "relevance/engine/expressions/UnaryExpression.h"
#include "relevance/engine/registry/UnaryOperatorID.h"

class UnaryOperatorExpression : public UnaryExpression {
public:
    UnaryOperatorExpression(Expression* operand, UnaryOperatorID id)
        : UnaryExpression(operand), id(id) {}

    // Throws OperationNotDefined when the operand's type has no such operator.
    const UnaryAccessor& LookupAccessor() override;
    UnaryOperatorID Id() const { return id; }

private:
    UnaryOperatorID id;
};
