// TupleDefinition: the object behind one tuple type, which the type registry creates on first use
// of a (first member type, rest type) pair. The rest is the world type after the last member or
// another tuple type, so the tuple of a and b is (a, (b, world)). Its GuardType is named from
// the members ("( integer, string )"), has no parent, and holds one TupleNode per member.
//
// Once the registry has linked, LinkToNewFunctions gives the type its cast to "string" (the
// members' string casts joined by ", ", each member written so that TupleStringIterator can read
// it back) and its "=", "<" and "<=" (TupleBinaryOperatorDefinition). A member type without the
// cast or comparison leaves the tuple type without it.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/TupleBinaryOperatorDefinition.h"
#include "relevance/engine/registry/TupleNode.h"
#include "relevance/engine/registry/TypeTables.h"
#include "relevance/engine/registry/UnaryAccessor.h"

#include <string>

class TupleDefinition {
public:
    // `stringType` and `booleanType` are the registry's types of those names (null when none is
    // registered: the tuple then gets no cast or comparisons).
    TupleDefinition(const GuardType& first, const GuardType& rest, const GuardType* stringType,
                    const GuardType* booleanType);
    TupleDefinition(const TupleDefinition&) = delete;
    TupleDefinition& operator=(const TupleDefinition&) = delete;

    GuardType& Type() { return type; }
    const GuardType& Type() const { return type; }

    // Sets up the string cast (tried again on every call until it succeeds) and the three
    // comparisons (once).
    void LinkToNewFunctions();

    // The cast's function: constructs at `out` (when not null) the text of the tuple at `value`;
    // `context` is the TupleDefinition.
    static void GenericCastToString(void* out, const void* value, const void* context);
    static inspector_string CastToString(const TupleNode& node, const TupleDefinition& definition);

private:
    void SetUpCastToString();

    std::string name;
    GuardType type;
    const GuardType* stringType;
    const GuardType* booleanType;
    const UnaryAccessor* firstCast = nullptr;
    const UnaryAccessor* restCast = nullptr;
    UnaryAccessor ownCast;
    CastEntry castTable[1];
    bool castSetUp = false;
    TupleBinaryOperatorDefinition equal{BinaryOperatorID::equal};
    TupleBinaryOperatorDefinition less{BinaryOperatorID::lessThan};
    TupleBinaryOperatorDefinition lessOrEqual{BinaryOperatorID::lessThanOrEqual};
};

// The name of the tuple type of (first, rest): "( first )" when the rest is the world type
// (empty name), else "( first, " followed by the rest's name without its leading "( ".
std::string TupleTypeName(ConstData first, ConstData rest);
