// The registration objects of aggregate properties: properties that reduce all values of their
// argument (the "object", of type T) to a series of results of type R. An aggregator class A is
// the property's state (constructed once at binding with A's default constructor, reused for every
// evaluation, destroyed with the expression). The registration holds four members of A: the
// start of an aggregation, the per-value member (taking the tag and one value of T, or the
// index, the tag and the value), and the first and next final members that give the results
// and end the series by throwing NoSuchObject.
//
//   AggregatePropertyOfObject<integer_sum, integer, integer> sum(
//       "sum", "sums", &integer_sum::Initialize, &integer_sum::Add, &integer_sum::FirstFinal,
//       &integer_sum::NextFinal, DependsOnlyOnParameters);
//
// The engine calls the getters in slot order: Initialize (initial first) once per evaluation,
// Aggregate (relative first) once per argument value, then FirstFinal and NextFinal (final
// first, final next). The initial-next and relative-next slots hold GenericNullGetter.
#pragma once

#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyArguments.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <new>
#include <tuple>

// Constructing and destroying aggregator states in place.
template <class A>
using AggregatorBasics = IteratorBasics<A>;

template <class A, class Tuple>
struct AggregatingMember;
template <class A, class... Args>
struct AggregatingMember<A, std::tuple<Args...>> {
    using Type = void (A::*)(Args...);
};

// An aggregate of argument shape S (OfObjectArguments<T> or IndexOfObjectArguments<I, T>).
template <class A, class R, class S>
class AggregateRegistration {
public:
    using Start = void (A::*)();
    using Aggregating = typename AggregatingMember<A, decltype(S::Make(nullptr, nullptr))>::Type;
    using Final = R (A::*)();

    AggregateRegistration(const char* singular, const char* plural, Start start,
                          Aggregating aggregate, Final firstFinal, Final nextFinal,
                          FingerprintFunction fingerprint = UnknownDependency)
        : start(start), aggregate(aggregate), firstFinal(firstFinal), nextFinal(nextFinal) {
        Register_Aggregate_Property(
            &block, PropertyRegistrationBlock::size, singular, plural, S::indexTypeName,
            S::objectTypeName, inspectorTypeNameOf<R>, sizeof(A), &AggregatorBasics<A>::Construct,
            &AggregatorBasics<A>::Destroy, &Initialize, &GenericNullGetter, &Aggregate,
            &GenericNullGetter, &FirstFinal, &NextFinal, this, fingerprint);
    }
    ~AggregateRegistration() { Unregister_Property(&block); }
    AggregateRegistration(const AggregateRegistration&) = delete;
    AggregateRegistration& operator=(const AggregateRegistration&) = delete;

    // Starts an aggregation; never a value.
    static bool Initialize(void*, const void*, const void*, void* state, const void* userData) {
        (StateOf(state).*Self(userData).start)();
        return false;
    }
    // Adds the argument value `object`; never a value.
    static bool Aggregate(void*, const void* index, const void* object, void* state,
                          const void* userData) {
        A& aggregator = StateOf(state);
        const Aggregating member = Self(userData).aggregate;
        std::apply([&](auto&&... arguments) { (aggregator.*member)(arguments...); },
                   S::Make(index, object));
        return false;
    }
    // The first and further results. Without storage the result is still made (only the
    // members know whether there is one) and dropped.
    static bool FirstFinal(void* result, const void*, const void*, void* state,
                           const void* userData) {
        return Produce(result, state, Self(userData).firstFinal);
    }
    static bool NextFinal(void* result, const void*, const void*, void* state,
                          const void* userData) {
        return Produce(result, state, Self(userData).nextFinal);
    }

private:
    static const AggregateRegistration& Self(const void* userData) {
        return *static_cast<const AggregateRegistration*>(userData);
    }
    static A& StateOf(void* state) { return *static_cast<A*>(state); }
    static bool Produce(void* result, void* state, Final member) {
        if (result == nullptr)
            static_cast<void>((StateOf(state).*member)());
        else
            ::new (result) R((StateOf(state).*member)());
        return true;
    }

    PropertyRegistrationBlock block;
    Start start;
    Aggregating aggregate;
    Final firstFinal;
    Final nextFinal;
};

// Aggregates values of T; the per-value member takes (Of, const T&).
template <class A, class R, class T>
using AggregatePropertyOfObject = AggregateRegistration<A, R, OfObjectArguments<T>>;
// Aggregates values of T with an index of type I; the per-value member takes
// (const I&, Of, const T&).
template <class A, class R, class I, class T>
using AggregatePropertyByIndexOfObject = AggregateRegistration<A, R, IndexOfObjectArguments<I, T>>;
