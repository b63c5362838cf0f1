// Calling a binary operator; NoSuchObject means that the result does not exist.
#include "relevance/engine/registry/BinaryAccessor.h"

#include "relevance/engine/registry/NoSuchObject.h"

void BinaryAccessor::CallGetter(void* result, const void* left, const void* right) const {
    function(result, left, right, userData);
}

bool BinaryAccessor::Get(void* result, const void* left, const void* right) const {
    try {
        CallGetter(result, left, right);
        return true;
    } catch (const NoSuchObject&) {
        return false;
    }
}
