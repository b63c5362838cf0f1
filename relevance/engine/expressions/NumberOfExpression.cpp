// number of: an integer accumulator counting the argument's values, saturating at the greatest
// integer (where it stops the argument).
#include "relevance/engine/expressions/NumberOfExpression.h"

#include "relevance/engine/expressions/WellKnownTypes.h"

#include <limits>

const GuardType& NumberOfExpression::AggregateType() const {
    return RegisteredIntegerType();
}

void* NumberOfExpression::StartAggregating() {
    count = 0;
    return &count;
}

bool NumberOfExpression::AggregateArgument() {
    if (count == std::numeric_limits<std::int64_t>::max()) return false;
    ++count;
    return true;
}
