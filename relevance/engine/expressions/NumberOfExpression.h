// NumberOfExpression: "number of X", the count of X's values. Counting stops at the greatest
// integer, 9223372036854775807; errors inside X are returned.
#pragma once

#include "relevance/engine/expressions/AggregateExpression.h"

#include <cstdint>

class NumberOfExpression : public AggregateExpression {
public:
    explicit NumberOfExpression(Expression* argument) : AggregateExpression(argument) {}

    const GuardType& AggregateType() const override;
    void* StartAggregating() override;
    bool AggregateArgument() override;

private:
    std::int64_t count = 0;
};
