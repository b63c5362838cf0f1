// PropertyAccessor: what binding hands to a property expression. The registry copies it out of
// the property's registration when it links and fills in the three resolved types; expressions
// keep the copy. A plain property has one getter (relative first); iterated and aggregate
// properties have an iterator or aggregator state and up to six getters.
#pragma once

#include "relevance/engine/registry/InspectorFunctions.h"

#include <cstddef>
#include <cstdint>

class GuardType;

struct PropertyAccessor {
    // The getter slots, in order.
    enum Getter : std::uint32_t {
        initialFirst = 0,
        initialNext,
        relativeFirst,
        relativeNext,
        finalFirst,
        finalNext,
    };
    static constexpr std::uint32_t getterCount = 6;

    // The do-nothing state constructor and destructor of properties without state.
    static void NoConstructor(void* state);
    static void NoDestructor(const void* state);

    const GuardType* resultType = nullptr; // filled at link time
    FingerprintFunction fingerprint = nullptr;
    const GuardType* objectType = nullptr; // filled at link time
    const GuardType* indexType = nullptr;  // filled at link time
    std::size_t stateSize = 1;
    StateConstructor constructor = &NoConstructor;
    StateDestructor destructor = &NoDestructor;
    PropertyGetter getters[getterCount] = {};
    const void* userData = nullptr;
    bool iterated = false;

    bool HasGetter(Getter slot) const { return getters[slot] != nullptr; }

    // Calls the getter of `slot` with this accessor's user data and answers its answer; false
    // when the slot is empty. Exceptions pass through.
    bool CallGetter(Getter slot, void* result, const void* index, const void* object,
                    void* state) const;
    // The same, except that a NoSuchObject from the getter also answers false: no value.
    bool Get(Getter slot, void* result, const void* index, const void* object, void* state) const;
};
