// The leaves: literals, the world and "it".
#include "relevance/engine/expressions/LiteralExpressions.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/expressions/WorldValue.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TypeRegistry.h"

#include <new>

namespace {

// One of the registry's well-known types; a vocabulary without it cannot bind the literal.
const GuardType& WellKnown(const GuardType* (TypeRegistry::*which)() const, const char* name) {
    const GuardType* type = (GetEngineContext().GetTypeRegistry().*which)();
    if (type == nullptr) throw OperationNotDefined(ConstData(ConstCString(name)));
    return *type;
}

} // namespace

const world& TheWorld() {
    static const world theWorld;
    return theWorld;
}

Expression::Error IntegerExpression::GetFirst() {
    ClearValue();
    ::new (Storage()) std::int64_t(integer);
    HoldStorage();
    return noError;
}

void IntegerExpression::Bind(const Expression*, StackAllocatorBase& arena) {
    BindResult(WellKnown(&TypeRegistry::IntegerType, "integer"), false, arena);
}

Expression::Error NoIntegerExpression::GetFirst() {
    ClearValue();
    return noError;
}

void NoIntegerExpression::Bind(const Expression*, StackAllocatorBase& arena) {
    BindResult(WellKnown(&TypeRegistry::IntegerType, "integer"), false, arena);
}

Expression::Error StringExpression::GetFirst() {
    ClearValue();
    ::new (Storage()) inspector_string(text);
    HoldStorage();
    return noError;
}

void StringExpression::Bind(const Expression*, StackAllocatorBase& arena) {
    BindResult(WellKnown(&TypeRegistry::StringType, "string"), false, arena);
}

Expression::Error WorldExpression::GetFirst() {
    PassValue(&TheWorld());
    return noError;
}

void WorldExpression::Bind(const Expression* referentForIt, StackAllocatorBase&) {
    referent = referentForIt;
    SetResultType(WellKnown(&TypeRegistry::WorldType, "world"), false);
}

Expression::Error ItExpression::GetFirst() {
    PassValue(referent->Value());
    return noError;
}

void ItExpression::Bind(const Expression* referentForIt, StackAllocatorBase&) {
    if (referentForIt == nullptr || referentForIt->Type() == nullptr) throw ItUsedWithoutWhose();
    referent = referentForIt;
    SetResultType(*referent->Type(), false);
}

bool ItExpression::StateIsValid() const {
    return referent != nullptr && referent->StateIsValid() && (!HasValue() || referent->HasValue());
}

void ItExpression::Accept(InspectorExpressionVisitor& visitor) const {
    if (referent != nullptr) visitor.Visit(*referent);
}

std::vector<const Expression*> ItExpression::GetLeaf() const {
    if (referent == nullptr) return {};
    return {referent};
}
