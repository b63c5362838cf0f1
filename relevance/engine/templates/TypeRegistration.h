// Type and DerivedType: the file-static objects that register a value type T under its
// relevance name for as long as they live.
#pragma once

#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <type_traits>

// Whether a value of T can be handed to code that expects a value of P: T derives from P, or
// (by specialisation) holds a P first in its layout.
template <class T, class P>
struct IsUsableAsParent : std::bool_constant<std::is_base_of_v<P, T>> {};

template <class T, FingerprintingChoice choice, class Parent = void>
class TypeRegistrationOf {
public:
    TypeRegistrationOf() {
        Register_Type(&block, TypeRegistrationBlock::size, inspectorTypeNameOf<T>, sizeof(T),
                      &InspectorTypeInfo<T>::Destroy, ParentName(), FingerprintOf());
    }
    ~TypeRegistrationOf() { Unregister_Type(&block); }
    TypeRegistrationOf(const TypeRegistrationOf&) = delete;
    TypeRegistrationOf& operator=(const TypeRegistrationOf&) = delete;

private:
    static const char* ParentName() {
        if constexpr (std::is_void_v<Parent>)
            return nullptr;
        else
            return inspectorTypeNameOf<Parent>;
    }
    static TypeFingerprintFunction FingerprintOf() {
        if constexpr (choice == FingerprintingChoice::fingerprinted)
            return &InspectorTypeInfo<T>::Fingerprint;
        else
            return nullptr;
    }

    TypeRegistrationBlock block;
};

// A type without parent.
template <class T, FingerprintingChoice choice>
using Type = TypeRegistrationOf<T, choice>;

// A type whose values are usable as values of the parent type P.
template <class T, class P, FingerprintingChoice choice>
class DerivedType : public TypeRegistrationOf<T, choice, P> {
    static_assert(IsUsableAsParent<T, P>::value && sizeof(T) >= sizeof(P),
                  "a derived value type must be usable as a value of its parent");
};
