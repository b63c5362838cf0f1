// OrExpression: "a or b"; true when a is true, without evaluating b.
#pragma once

#include "relevance/engine/expressions/BinaryLogicalExpression.h"

class OrExpression : public BinaryLogicalExpression {
public:
    OrExpression(Expression* left, Expression* right)
        : BinaryLogicalExpression(left, right, true) {}
};
