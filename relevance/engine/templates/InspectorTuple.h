// InspectorTuple2<A, B> and InspectorTuple3<A, B, C>: tuple values laid out as the engine's
// tuples are, a chain of TupleNodes, each pointing at its member and at the next node. An
// inspector that returns a tuple builds the nodes inside the value (the last one with a null
// rest); the tuple does not own its members, which must outlive it (an aggregator's state, or
// the evaluation's inspector memory). A tuple that the engine hands over as an index or object
// is read through the same classes: the members are found by following the chain, never by the
// node's position, since the engine's nodes lie wherever its tuple expressions keep them. The
// type names are the engine's tuple names, "( A, B )" and "( A, B, C )".
#pragma once

#include "relevance/engine/registry/TupleNode.h"
#include "relevance/engine/templates/ComposedTypeName.h"
#include "relevance/engine/templates/RegistrationBasics.h"

// Member `index` of the tuple whose first node is `head`, found along the chain.
template <class T>
const T& InspectorTupleMember(const TupleNode& head, unsigned long index) {
    return *static_cast<const T*>(TupleItem(index, &head));
}

template <class A, class B>
class InspectorTuple2 {
public:
    InspectorTuple2(const A& first, const B& second) { PointTo(&first, &second); }
    InspectorTuple2(const InspectorTuple2& other) { *this = other; }
    InspectorTuple2& operator=(const InspectorTuple2& other) {
        PointTo(&other.First(), &other.Second());
        return *this;
    }

    const A& First() const { return InspectorTupleMember<A>(head, 0); }
    const B& Second() const { return InspectorTupleMember<B>(head, 1); }

private:
    void PointTo(const A* first, const B* second) {
        head.PointTo(first, &tail);
        tail.PointTo(second, nullptr);
    }

    // First, so that the value's address is its first node's.
    TupleNode head;
    TupleNode tail;
};

template <class A, class B, class C>
class InspectorTuple3 {
public:
    InspectorTuple3(const A& first, const B& second, const C& third) {
        PointTo(&first, &second, &third);
    }
    InspectorTuple3(const InspectorTuple3& other) { *this = other; }
    InspectorTuple3& operator=(const InspectorTuple3& other) {
        PointTo(&other.First(), &other.Second(), &other.Third());
        return *this;
    }

    const A& First() const { return InspectorTupleMember<A>(head, 0); }
    const B& Second() const { return InspectorTupleMember<B>(head, 1); }
    const C& Third() const { return InspectorTupleMember<C>(head, 2); }

private:
    void PointTo(const A* first, const B* second, const C* third) {
        head.PointTo(first, &middle);
        middle.PointTo(second, &tail);
        tail.PointTo(third, nullptr);
    }

    TupleNode head;
    TupleNode middle;
    TupleNode tail;
};

inline constexpr char tupleOpening[] = "( ";
inline constexpr char tupleSeparator[] = ", ";
inline constexpr char tupleClosing[] = " )";

template <class A, class B>
struct InspectorTypeName<InspectorTuple2<A, B>>
    : JoinedTypeName<NamePiece<tupleOpening>, InspectorTypeName<A>, NamePiece<tupleSeparator>,
                     InspectorTypeName<B>, NamePiece<tupleClosing>> {};

template <class A, class B, class C>
struct InspectorTypeName<InspectorTuple3<A, B, C>>
    : JoinedTypeName<NamePiece<tupleOpening>, InspectorTypeName<A>, NamePiece<tupleSeparator>,
                     InspectorTypeName<B>, NamePiece<tupleSeparator>, InspectorTypeName<C>,
                     NamePiece<tupleClosing>> {};
