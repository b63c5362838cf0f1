// Calling a property's getters. NoSuchObject is the getters' way of saying "no value"; Get turns
// it into false, CallGetter leaves it to the caller.
#include "relevance/engine/registry/PropertyAccessor.h"

#include "relevance/engine/registry/NoSuchObject.h"

void PropertyAccessor::NoConstructor(void*) {}

void PropertyAccessor::NoDestructor(const void*) {}

bool PropertyAccessor::CallGetter(Getter slot, void* result, const void* index, const void* object,
                                  void* state) const {
    const PropertyGetter getter = getters[slot];
    return getter != nullptr && getter(result, index, object, state, userData);
}

bool PropertyAccessor::Get(Getter slot, void* result, const void* index, const void* object,
                           void* state) const {
    try {
        return CallGetter(slot, result, index, object, state);
    } catch (const NoSuchObject&) {
        return false;
    }
}
