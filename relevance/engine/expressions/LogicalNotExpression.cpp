// not: negates a boolean byte.
#include "relevance/engine/expressions/LogicalNotExpression.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/WellKnownTypes.h"
#include "relevance/engine/registry/GuardType.h"

#include <cstdint>
#include <new>

LogicalNotExpression::LogicalNotExpression(Expression* operand) : UnaryExpression(operand) {
    negation.fingerprint = &DependsOnlyOnParameters;
    negation.function = &Negate;
}

const UnaryAccessor& LogicalNotExpression::LookupAccessor() {
    // The types are the registry's of this binding (a relink makes new ones).
    const GuardType& boolean = RegisteredBooleanType();
    if (!operand->Type()->InheritsFrom(boolean)) throw BooleanExpressionRequired();
    negation.resultType = &boolean;
    negation.operandType = &boolean;
    return negation;
}

void LogicalNotExpression::Negate(void* result, const void* operand, const void*) {
    if (result == nullptr) return;
    const bool truth = *static_cast<const std::uint8_t*>(operand) != 0;
    ::new (result) std::uint8_t(truth ? 0 : 1);
}
