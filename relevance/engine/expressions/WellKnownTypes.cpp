// Looking up the boolean and integer types in the current engine context's registry.
#include "relevance/engine/expressions/WellKnownTypes.h"

#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/TypeRegistry.h"

namespace {

const GuardType& Required(const GuardType* type, const char* name) {
    if (type == nullptr) throw OperationNotDefined(ConstData(ConstCString(name)));
    return *type;
}

} // namespace

const GuardType& RegisteredBooleanType() {
    return Required(GetEngineContext().GetTypeRegistry().BooleanType(), "boolean");
}

const GuardType& RegisteredIntegerType() {
    return Required(GetEngineContext().GetTypeRegistry().IntegerType(), "integer");
}
