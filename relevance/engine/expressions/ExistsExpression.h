// ExistsExpression: "exists X", true when X has at least one value. X is evaluated only up to
// its first value and then stopped; errors inside X are returned.
#pragma once

#include "relevance/engine/expressions/AggregateExpression.h"

#include <cstdint>

class ExistsExpression : public AggregateExpression {
public:
    explicit ExistsExpression(Expression* argument) : AggregateExpression(argument) {}

    const GuardType& AggregateType() const override;
    void* StartAggregating() override;
    bool AggregateArgument() override;

private:
    std::uint8_t exists = 0;
};
