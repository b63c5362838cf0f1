// The common type of two bound sides.
#include "relevance/engine/expressions/OperandSteps.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/registry/GuardType.h"

const GuardType& CommonTypeOfSides(const Expression& left, const Expression& right) {
    const GuardType* common = CommonAncestor(*left.Type(), *right.Type());
    if (common == nullptr) throw IncompatibleTypes(*left.Type(), *right.Type());
    return *common;
}
