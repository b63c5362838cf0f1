// AndExpression: "a and b"; false when a is false, without evaluating b.
#pragma once

#include "relevance/engine/expressions/BinaryLogicalExpression.h"

class AndExpression : public BinaryLogicalExpression {
public:
    AndExpression(Expression* left, Expression* right)
        : BinaryLogicalExpression(left, right, false) {}
};
