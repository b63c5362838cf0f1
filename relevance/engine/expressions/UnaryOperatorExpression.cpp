// Finding a unary operator on the operand's type.
#include "relevance/engine/expressions/UnaryOperatorExpression.h"

#include "relevance/engine/registry/GuardType.h"

const UnaryAccessor& UnaryOperatorExpression::LookupAccessor() {
    return operand->Type()->UnaryOperator(id);
}
