// TupleBinaryOperatorDefinition: one comparison ("=", "<" or "<=") of a tuple type, built from
// the same comparison of its member types, so that tuples compare member by member from the
// first. Every tuple type gets three; each lives inside the tuple type's definition.
//
// Booleans are the relevance boolean value: one byte, 1 for true and 0 for false.
#pragma once

#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/TupleNode.h"
#include "relevance/engine/syntax/BinaryOperatorID.h"

class GuardType;

class TupleBinaryOperatorDefinition {
public:
    // `id` is equal, lessThan or lessThanOrEqual; any other id never sets up.
    explicit TupleBinaryOperatorDefinition(BinaryOperatorID id);
    TupleBinaryOperatorDefinition(const TupleBinaryOperatorDefinition&) = delete;
    TupleBinaryOperatorDefinition& operator=(const TupleBinaryOperatorDefinition&) = delete;

    // Runs once. Looks up the first member type's comparison with itself on the right and, when
    // the rest is a tuple, the rest type's; when both are found and give `boolean`, installs
    // the comparison on `tuple` (tuple on both sides, boolean result). A failed lookup leaves
    // the tuple type without the operator.
    void SetUp(GuardType& tuple, const GuardType& boolean);
    bool IsInstalled() const { return installed; }

    // The installed accessor's function: stores at `out` (when not null) the comparison of the
    // tuples at `left` and `right`; `definition` is the TupleBinaryOperatorDefinition.
    static void GenericGetter(void* out, const void* left, const void* right,
                              const void* definition);

    bool GetResult(const TupleNode& p, const TupleNode& q) const;
    // Both first members equal and, when there is a rest, both rests equal.
    bool Equal(const TupleNode& p, const TupleNode& q) const;
    // p's first member less than q's, or neither less than the other and p's rest less.
    bool Less(const TupleNode& p, const TupleNode& q) const;
    // p's first member at most q's and, when also q's at most p's, p's rest at most q's.
    bool LessOrEqual(const TupleNode& p, const TupleNode& q) const;

private:
    using Comparison = bool (TupleBinaryOperatorDefinition::*)(const TupleNode&,
                                                               const TupleNode&) const;

    static Comparison ComparisonFor(BinaryOperatorID id);
    bool Head(const void* p, const void* q) const;
    bool Tail(const void* p, const void* q) const;

    BinaryOperatorID id;
    BinaryAccessor accessor;
    Comparison comparison;
    const BinaryAccessor* head = nullptr;
    const BinaryAccessor* tail = nullptr;
    const BinaryAccessor* published[1] = {};
    bool setUp = false;
    bool installed = false;
};
