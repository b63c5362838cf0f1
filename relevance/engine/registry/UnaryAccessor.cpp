// Calling a cast or unary operator; NoSuchObject means that the result does not exist.
#include "relevance/engine/registry/UnaryAccessor.h"

#include "relevance/engine/registry/NoSuchObject.h"

void UnaryAccessor::CallGetter(void* result, const void* operand) const {
    function(result, operand, userData);
}

bool UnaryAccessor::Get(void* result, const void* operand) const {
    try {
        CallGetter(result, operand);
        return true;
    } catch (const NoSuchObject&) {
        return false;
    }
}
