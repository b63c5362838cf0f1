// The registration records that the registration functions place in their callers' blocks, one
// kind per list of the type registry. All names are NUL-terminated UTF-8 kept by pointer: they
// must live as long as the registration. The empty name is the world type's.
#pragma once

#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/PropertyAccessor.h"
#include "relevance/engine/registry/RegistrationList.h"
#include "relevance/engine/registry/UnaryAccessor.h"
#include "relevance/engine/registry/UnaryOperatorID.h"

#include <cstddef>

// The link is declared last here and in the records below, and that order matters. Members are
// built in declaration order, so names and functions are set before the link's constructor hands
// the record's address to the list. Members are destroyed in reverse, so the record leaves the
// list while its other fields still stand.
struct TypeRegistration {
    // The list stores the address of this object, so the record must stay where it was built for
    // as long as it is registered.
    TypeRegistration(const char* typeName, std::size_t valueSize, DestroyFunction destroy,
                     TypeFingerprintFunction fingerprint, const char* parentTypeName,
                     RegistrationList<TypeRegistration>& list)
        : typeName(typeName), valueSize(valueSize), destroy(destroy), fingerprint(fingerprint),
          parentTypeName(parentTypeName), link(*this, list) {}

    const char* typeName;
    std::size_t valueSize;
    DestroyFunction destroy;
    TypeFingerprintFunction fingerprint; // null: values are not fingerprinted
    const char* parentTypeName;          // null: no parent
    RegistrationLink<TypeRegistration> link;
};

// The three type names are plain text here, not types, so a record can be built before the types
// it names are registered.
struct PropertyRegistration {
    PropertyRegistration(const PropertyAccessor& accessor, const char* singular, const char* plural,
                         const char* indexTypeName, const char* objectTypeName,
                         const char* resultTypeName, RegistrationList<PropertyRegistration>& list)
        : accessor(accessor), singular(singular), plural(plural), indexTypeName(indexTypeName),
          objectTypeName(objectTypeName), resultTypeName(resultTypeName), link(*this, list) {}

    // A copy of the constructor's argument, so the caller's accessor may go once the record is
    // built. The names beside it are only pointed to and must stay.
    PropertyAccessor accessor;
    const char* singular;
    const char* plural;
    const char* indexTypeName;  // "": no index
    const char* objectTypeName; // "": a property of the world
    const char* resultTypeName;
    RegistrationLink<PropertyRegistration> link;
};

// The source type is named, not referenced, and the cast name is kept apart from the result type's
// name, so the two may differ.
struct CastRegistration {
    CastRegistration(const UnaryAccessor& accessor, const char* castName,
                     const char* sourceTypeName, const char* resultTypeName,
                     RegistrationList<CastRegistration>& list)
        : accessor(accessor), castName(castName), sourceTypeName(sourceTypeName),
          resultTypeName(resultTypeName), link(*this, list) {}

    UnaryAccessor accessor;
    const char* castName; // the words after "as"
    const char* sourceTypeName;
    const char* resultTypeName;
    RegistrationLink<CastRegistration> link;
};

// The operator's id is an argument of its own here, while the binary record below reads it from
// its accessor.
struct UnaryOperatorRegistration {
    UnaryOperatorRegistration(const UnaryAccessor& accessor, UnaryOperatorID id,
                              const char* operandTypeName, const char* resultTypeName,
                              RegistrationList<UnaryOperatorRegistration>& list)
        : accessor(accessor), id(id), operandTypeName(operandTypeName),
          resultTypeName(resultTypeName), link(*this, list) {}

    UnaryAccessor accessor;
    UnaryOperatorID id;
    const char* operandTypeName;
    const char* resultTypeName;
    RegistrationLink<UnaryOperatorRegistration> link;
};

struct BinaryOperatorRegistration {
    BinaryOperatorRegistration(const BinaryAccessor& accessor, const char* leftTypeName,
                               const char* rightTypeName, const char* resultTypeName,
                               RegistrationList<BinaryOperatorRegistration>& list)
        : accessor(accessor), id(accessor.id), leftTypeName(leftTypeName),
          rightTypeName(rightTypeName), resultTypeName(resultTypeName), link(*this, list) {}

    // Declared before the id and copied whole, including the accessor's own id field.
    BinaryAccessor accessor;
    // Taken from accessor.id at construction. Changing either one afterwards does not change the
    // other, so they agree only while both are left alone.
    BinaryOperatorID id;
    const char* leftTypeName;
    const char* rightTypeName;
    const char* resultTypeName;
    RegistrationLink<BinaryOperatorRegistration> link;
};
