// exists: a boolean accumulator that the first argument value sets.
#include "relevance/engine/expressions/ExistsExpression.h"

#include "relevance/engine/expressions/WellKnownTypes.h"

const GuardType& ExistsExpression::AggregateType() const {
    return RegisteredBooleanType();
}

void* ExistsExpression::StartAggregating() {
    exists = 0;
    return &exists;
}

bool ExistsExpression::AggregateArgument() {
    exists = 1;
    return false;
}
