// BoundNodeFacts: what the inspector catalogue needs to know of one node of a bound expression
// tree: which registered property, cast or operator it was bound to, read through the type
// registry's lookups as binding made them.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

class Expression;

struct BoundNodeFacts {
    enum class Kind { Other, Property, Cast, UnaryOperator, BinaryOperator };

    Kind kind = Kind::Other;
    // The registered type the node applies to: the property's object type (empty for a world
    // property), the cast's source type, the unary operand's type, the binary left type.
    ConstData subjectType;
    // The binary operator's registered right type.
    ConstData otherType;
    ConstData resultType;
    // The property phrase as the expression names it, or the cast name.
    ConstData name;
    // The unary or binary operator id.
    std::uint32_t operatorId = 0;
    bool worldProperty = false;
};

// Classifies `node` by its class, tested in the order property, cast (implicit conversions
// included), unary operator, binary operator; every other node, and a node that is not bound,
// is Kind::Other. The views live as long as the node and the registry's current link.
BoundNodeFacts DescribeBoundNode(const Expression& node);
