// InspectorTuple2<A, B>: a tuple value that an inspector returns, laid out as the engine's
// tuples are: two TupleNodes, the first pointing at the first member and at the second node, the
// second pointing at the second member with a null rest. The tuple does not own its members:
// they must outlive it (an aggregator's state, or the evaluation's inspector memory). Its type
// name is the engine's tuple name, "( A, B )".
#pragma once

#include "relevance/engine/registry/TupleNode.h"
#include "relevance/engine/templates/ComposedTypeName.h"
#include "relevance/engine/templates/RegistrationBasics.h"

template <class A, class B>
class InspectorTuple2 {
public:
    InspectorTuple2(const A& first, const B& second) {
        head.PointTo(&first, &tail);
        tail.PointTo(&second, nullptr);
    }
    InspectorTuple2(const InspectorTuple2& other) { *this = other; }
    InspectorTuple2& operator=(const InspectorTuple2& other) {
        head.PointTo(other.head.first, &tail);
        tail.PointTo(other.tail.first, nullptr);
        return *this;
    }

    const A& First() const { return *static_cast<const A*>(head.first); }
    const B& Second() const { return *static_cast<const B*>(tail.first); }

private:
    // First, so that the value's address is its first node's.
    TupleNode head;
    TupleNode tail;
};

inline constexpr char tupleOpening[] = "( ";
inline constexpr char tupleSeparator[] = ", ";
inline constexpr char tupleClosing[] = " )";

template <class A, class B>
struct InspectorTypeName<InspectorTuple2<A, B>>
    : JoinedTypeName<NamePiece<tupleOpening>, InspectorTypeName<A>, NamePiece<tupleSeparator>,
                     InspectorTypeName<B>, NamePiece<tupleClosing>> {};
