// What every inspector registration shares: the `Of` tag of getters of an object's property,
// the fingerprint choices, UnknownDependency (the default fingerprint function: none, so results
// are not fingerprintable), the do-nothing getter, and how a value type names itself.
#pragma once

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>
#include <new>

// The empty tag that getters of a property of an object take before the object.
struct Of {};

// Whether the values of a registered type are fingerprinted.
enum class FingerprintingChoice { notFingerprinted = 0, fingerprinted = 1 };

// The fingerprint function of results whose dependencies are unknown: they are never
// fingerprinted. Every registration template takes it as its default.
inline constexpr FingerprintFunction UnknownDependency = nullptr;

// A property getter that constructs nothing and reports no value.
bool GenericNullGetter(void* result, const void* index, const void* object, void* state,
                       const void* userData);

// The relevance type name of value type T: by default the static member `inspectorTypeName`
// (for example `static constexpr const char* inspectorTypeName = "boolean";`); types that cannot
// carry one get a specialisation.
template <class T>
struct InspectorTypeName {
    static constexpr const char* value = T::inspectorTypeName;
};
template <>
struct InspectorTypeName<inspector_string> {
    static constexpr const char* value = "string";
};

template <class T>
inline constexpr const char* inspectorTypeNameOf = InspectorTypeName<T>::value;

// The engine's own view of an "integer" value: a signed 64-bit count stored as such. Results
// that the registration layer makes itself (multiplicities) are of this type; inspector files
// use their integer value type, laid out the same way.
struct EngineInteger {
    static constexpr const char* inspectorTypeName = "integer";
    std::int64_t value = 0;
};

// The typed view of an engine argument.
template <class T>
const T& ValueAt(const void* value) {
    return *static_cast<const T*>(value);
}

// A handle on a getter's result storage, for getters that answer whether there is a value
// instead of throwing NoSuchObject. The storage is null when the caller only asks whether a
// value exists; Construct then does nothing.
template <class R>
class InspectorResult {
public:
    explicit InspectorResult(void* storage) : storage(storage) {}

    // Whether the caller wants the value itself.
    bool Wanted() const { return storage != nullptr; }
    // Constructs the result from the arguments (once).
    template <class... Args>
    void Construct(Args&&... args) const {
        if (storage != nullptr) ::new (storage) R(static_cast<Args&&>(args)...);
    }

private:
    void* storage;
};
