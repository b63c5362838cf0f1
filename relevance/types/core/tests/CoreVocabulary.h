// Test access to the core types as the engine sees them: lookups by name in the global type
// registry (where the core types register themselves at start-up) and calls through the
// registry's accessors, with each result copied out of the engine's storage.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/PropertyAccessor.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/engine/registry/UnaryAccessor.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/core/StringFunctions.h"
#include "testing/ResultSlot.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corevocabulary {

inline TypeRegistry& Registry() {
    return GetEngineContext().GetTypeRegistry();
}

inline const GuardType& TypeNamed(const char* name) {
    const GuardType* type = Registry().MutableLookup(ConstData(name, std::strlen(name)));
    if (type == nullptr) throw std::runtime_error(std::string("no type \"") + name + "\"");
    return *type;
}

inline ConstData Words(const char* text) {
    return ConstData(text, std::strlen(text));
}

// The property `phrase` of objects of type `object` ("" for the world) with an index of type
// `index` ("" for none). Throws OperationNotDefined when there is none.
inline const PropertyAccessor& PropertyOf(const char* object, const char* phrase,
                                          const char* index = "") {
    return *TypeNamed(object).Property(Words(phrase), TypeNamed(index)).accessor;
}

inline const UnaryAccessor& CastOf(const char* type, const char* castName) {
    return TypeNamed(type).Cast(Words(castName));
}

inline const BinaryAccessor& OperatorOf(BinaryOperatorID id, const char* left, const char* right) {
    return TypeNamed(left).BinaryOperator(id, TypeNamed(right));
}

// The property's value, or nothing when the getter reports none or throws NoSuchObject.
template <class R>
std::optional<R> Get(const PropertyAccessor& property, const void* index, const void* object) {
    Testing::ResultSlot<R> slot;
    return slot.Take(
        property.Get(PropertyAccessor::relativeFirst, slot.Storage(), index, object, nullptr));
}

template <class R>
std::optional<R> Apply(const UnaryAccessor& function, const void* operand) {
    Testing::ResultSlot<R> slot;
    return slot.Take(function.Get(slot.Storage(), operand));
}

template <class R>
std::optional<R> Apply(const BinaryAccessor& function, const void* left, const void* right) {
    Testing::ResultSlot<R> slot;
    return slot.Take(function.Get(slot.Storage(), left, right));
}

// One aggregation state, made and destroyed as a property expression does, and the engine's
// calls: initialise, one call per argument value, then the final results until there is none.
class Aggregation {
public:
    explicit Aggregation(const PropertyAccessor& accessor)
        : accessor(accessor), storage(accessor.stateSize + alignof(std::max_align_t)) {
        void* raw = storage.data();
        std::size_t space = storage.size();
        state = std::align(alignof(std::max_align_t), accessor.stateSize, raw, space);
        accessor.constructor(state);
    }
    ~Aggregation() { accessor.destructor(state); }
    Aggregation(const Aggregation&) = delete;
    Aggregation& operator=(const Aggregation&) = delete;

    // The results of aggregating `values`, each turned into a comparable form by `read`.
    template <class R, class T, class Read>
    auto Run(const std::vector<T>& values, Read read) {
        accessor.Get(PropertyAccessor::initialFirst, nullptr, nullptr, nullptr, state);
        for (const T& value : values)
            accessor.Get(PropertyAccessor::relativeFirst, nullptr, nullptr, &value, state);
        std::vector<decltype(read(std::declval<const R&>()))> results;
        for (auto slot = PropertyAccessor::finalFirst;; slot = PropertyAccessor::finalNext) {
            Testing::ResultSlot<R> result;
            const std::optional<R> value =
                result.Take(accessor.Get(slot, result.Storage(), nullptr, nullptr, state));
            if (!value) break;
            results.push_back(read(*value));
        }
        return results;
    }

private:
    const PropertyAccessor& accessor;
    std::vector<unsigned char> storage;
    void* state = nullptr;
};

// A string of exactly these bytes, as a relevance literal is kept (not normalised).
inline inspector_string Literal(const std::string& bytes) {
    return AsPlainInspectorString(ConstData(bytes));
}

inline std::string BytesOf(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

inline std::optional<std::string> BytesOf(const std::optional<inspector_string>& text) {
    if (!text) return std::nullopt;
    return BytesOf(*text);
}

inline std::optional<std::int64_t> ValueOf(const std::optional<integer>& value) {
    if (!value) return std::nullopt;
    return value->Value();
}

inline std::optional<bool> ValueOf(const std::optional<boolean>& value) {
    if (!value) return std::nullopt;
    return static_cast<bool>(*value);
}

} // namespace corevocabulary
