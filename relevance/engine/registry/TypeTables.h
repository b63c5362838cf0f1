// The tables through which a linked GuardType finds its properties, casts and binary operators.
// They are slices of arrays that the type registry owns and fills when it links; the registry
// sorts them so that lookups can search them. Types are compared by identity (address), which
// is stable until the next link.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <span>

class GuardType;
struct PropertyAccessor;
struct UnaryAccessor;
struct BinaryAccessor;

// One phrase of a linked property: a registration gives two, the singular and the plural.
struct PropertyAssociation {
    ConstData phrase;
    const GuardType* indexType = nullptr;
    const GuardType* objectType = nullptr;
    const PropertyAccessor* accessor = nullptr;
    bool plural = false;
    bool blacklisted = false;
};

// What a property lookup finds: the accessor, and whether the phrase was the plural one.
struct PropertyDefinition {
    const PropertyAccessor* accessor = nullptr;
    bool plural = false;
};

// A cast of a type; the empty definition (no accessor) stands for "no such cast".
struct CastDefinition {
    const UnaryAccessor* accessor = nullptr;
    bool blacklisted = false;
};

// One entry of a type's cast table, which is sorted by name.
struct CastEntry {
    ConstData name;
    CastDefinition definition;
};

// The binary operators of one id whose left operand is one type, sorted by the identity of the
// right operand's type.
class BinaryOperatorTable {
public:
    // The operator whose right operand type is exactly `right`; null when there is none.
    const BinaryAccessor* Lookup(const GuardType& right) const;
    void SetOperators(std::span<const BinaryAccessor* const> slice) { operators = slice; }
    std::span<const BinaryAccessor* const> Operators() const { return operators; }

private:
    std::span<const BinaryAccessor* const> operators;
};
