// WithMultiplicity<T>: a value of T with the number of times it occurred, the result of the
// "unique values" aggregate. It is registered as a type derived from T, named T's name followed
// by " with multiplicity", so every property of T applies to it: the value comes first in its
// layout (T is its base when T is a class, its first member otherwise).
#pragma once

#include "relevance/engine/templates/ComposedTypeName.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/engine/templates/TypeRegistration.h"

#include <cstdint>
#include <type_traits>

template <class T, bool = std::is_class_v<T>>
class WithMultiplicity : public T {
public:
    WithMultiplicity(const T& value, std::int64_t multiplicity)
        : T(value), multiplicity(multiplicity) {}

    const T& Value() const { return *this; }
    std::int64_t Multiplicity() const { return multiplicity; }

private:
    std::int64_t multiplicity;
};

template <class T>
class WithMultiplicity<T, false> {
public:
    WithMultiplicity(const T& value, std::int64_t multiplicity)
        : value(value), multiplicity(multiplicity) {}

    const T& Value() const { return value; }
    std::int64_t Multiplicity() const { return multiplicity; }

private:
    T value;
    std::int64_t multiplicity;
};

inline constexpr char withMultiplicitySuffix[] = " with multiplicity";

template <class T, bool isClass>
struct InspectorTypeName<WithMultiplicity<T, isClass>>
    : JoinedTypeName<InspectorTypeName<T>, NamePiece<withMultiplicitySuffix>> {};

// A plain value first in the layout is usable where a T is expected.
template <class T>
struct IsUsableAsParent<WithMultiplicity<T, false>, T> : std::true_type {};
