// The argument shapes of typed property getters: for each, the registered index and object type
// names and how the engine's untyped index and object become the getter's arguments. A shape
// may refuse an index (Admits), in which case the property has no value and the getter is not
// called.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <cstdint>
#include <tuple>

// The engine's "integer" values are signed 64-bit counts stored as such.
using IntegerIndex = std::int64_t;

// Refuses nothing.
struct AdmitsAnyIndex {
    static bool Admits(const void*) { return true; }
    static bool AdmitsNoThrow(const void*) { return true; }
};

// getter(): a property of the world without index.
struct NoArguments : AdmitsAnyIndex {
    static constexpr const char* indexTypeName = "";
    static constexpr const char* objectTypeName = "";
    static std::tuple<> Make(const void*, const void*) { return {}; }
};

// getter(object).
template <class O>
struct ObjectArgument : AdmitsAnyIndex {
    static constexpr const char* indexTypeName = "";
    static constexpr const char* objectTypeName = inspectorTypeNameOf<O>;
    static std::tuple<const O&> Make(const void*, const void* object) {
        return {ValueAt<O>(object)};
    }
};

// getter(Of, object).
template <class O>
struct OfObjectArguments : AdmitsAnyIndex {
    static constexpr const char* indexTypeName = "";
    static constexpr const char* objectTypeName = inspectorTypeNameOf<O>;
    static std::tuple<Of, const O&> Make(const void*, const void* object) {
        return {Of{}, ValueAt<O>(object)};
    }
};

// getter(index, Of, object).
template <class I, class O>
struct IndexOfObjectArguments : AdmitsAnyIndex {
    static constexpr const char* indexTypeName = inspectorTypeNameOf<I>;
    static constexpr const char* objectTypeName = inspectorTypeNameOf<O>;
    static std::tuple<const I&, Of, const O&> Make(const void* index, const void* object) {
        return {ValueAt<I>(index), Of{}, ValueAt<O>(object)};
    }
};

// getter(index): a property of the world by index.
template <class I>
struct IndexArgument : AdmitsAnyIndex {
    static constexpr const char* indexTypeName = inspectorTypeNameOf<I>;
    static constexpr const char* objectTypeName = "";
    static std::tuple<const I&> Make(const void* index, const void*) { return {ValueAt<I>(index)}; }
};

// getter(name, object): the index is a string.
template <class O>
struct NameAndObjectArguments : AdmitsAnyIndex {
    static constexpr const char* indexTypeName = "string";
    static constexpr const char* objectTypeName = inspectorTypeNameOf<O>;
    static std::tuple<const inspector_string&, const O&> Make(const void* index,
                                                              const void* object) {
        return {ValueAt<inspector_string>(index), ValueAt<O>(object)};
    }
};

// getter(name): a property of the world by string.
using NameArgument = IndexArgument<inspector_string>;

// The numbered shapes read the index as a signed integer and pass it as unsigned; a negative
// index has no value. Only the bool-returning getter of a numbered world property sees every
// index (a negative one as a very large number) and decides itself.
inline bool IsNonNegativeIndex(const void* index) {
    return ValueAt<IntegerIndex>(index) >= 0;
}
inline std::uint64_t NumberAt(const void* index) {
    return static_cast<std::uint64_t>(ValueAt<IntegerIndex>(index));
}

// getter(number, object).
template <class O>
struct NumberAndObjectArguments {
    static constexpr const char* indexTypeName = "integer";
    static constexpr const char* objectTypeName = inspectorTypeNameOf<O>;
    static bool Admits(const void* index) { return IsNonNegativeIndex(index); }
    static bool AdmitsNoThrow(const void* index) { return IsNonNegativeIndex(index); }
    static std::tuple<std::uint64_t, const O&> Make(const void* index, const void* object) {
        return {NumberAt(index), ValueAt<O>(object)};
    }
};

// getter(number): a property of the world by number.
struct NumberArgument {
    static constexpr const char* indexTypeName = "integer";
    static constexpr const char* objectTypeName = "";
    static bool Admits(const void* index) { return IsNonNegativeIndex(index); }
    static bool AdmitsNoThrow(const void*) { return true; }
    static std::tuple<std::uint64_t> Make(const void* index, const void*) {
        return {NumberAt(index)};
    }
};
