// The registration objects of aggregate properties: properties that reduce all values of their
// argument (the "object", of type T) to a series of results of type R. An aggregator class A is
// the property's state (constructed once at binding with A's default constructor, reused for every
// evaluation, destroyed with the expression). The engine runs three stages per evaluation, each
// a first and a next getter: initial, then per argument value, then final; every value a getter
// gives is a result of the property, and a getter gives none by throwing NoSuchObject.
//
// Two forms:
//  - AggregatePropertyOfObject / AggregatePropertyByIndexOfObject hold four members of A: the
//    start of an aggregation and the per-value member (taking the tag and one value of T, or the
//    index, the tag and the value), which give no value, and the first and next final members
//    that give the results and end the series by throwing NoSuchObject.
//
//      AggregatePropertyOfObject<integer_sum, integer, integer> sum(
//          "sum", "sums", &integer_sum::Initialize, &integer_sum::Add, &integer_sum::FirstFinal,
//          &integer_sum::NextFinal, DependsOnlyOnParameters);
//
//    The initial-next and relative-next slots hold GenericNullGetter.
//  - IteratedAggregatePropertyOfObject / IteratedAggregatePropertyByIndexOfObject hold six
//    members, a first and a next for each stage, all of which give values of R (or throw
//    NoSuchObject for none): results may come at the start, for any argument value, and at the
//    end.
//
//      IteratedAggregatePropertyOfObject<joined, text, text> join(
//          "join", "joins", &joined::FirstInitial, &joined::NextInitial, &joined::First,
//          &joined::Next, &joined::FirstFinal, &joined::NextFinal, DependsOnlyOnParameters);
#pragma once

#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyArguments.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <new>
#include <tuple>

// The stages of an aggregate that give values through a member of the state taking nothing
// (the initial and final stages). Without result storage the value is still made (only the
// member knows whether there is one) and dropped.
template <class A, class R>
struct AggregatorBasics {
    using Member = R (A::*)();

    static bool Give(void* result, void* state, Member member) {
        A& aggregator = *static_cast<A*>(state);
        if (result == nullptr)
            static_cast<void>((aggregator.*member)());
        else
            ::new (result) R((aggregator.*member)());
        return true;
    }
};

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
            S::objectTypeName, inspectorTypeNameOf<R>, sizeof(A), &IteratorBasics<A>::Construct,
            &IteratorBasics<A>::Destroy, &Initialize, &GenericNullGetter, &Aggregate,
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
    // The first and further results.
    static bool FirstFinal(void* result, const void*, const void*, void* state,
                           const void* userData) {
        return AggregatorBasics<A, R>::Give(result, state, Self(userData).firstFinal);
    }
    static bool NextFinal(void* result, const void*, const void*, void* state,
                          const void* userData) {
        return AggregatorBasics<A, R>::Give(result, state, Self(userData).nextFinal);
    }

private:
    static const AggregateRegistration& Self(const void* userData) {
        return *static_cast<const AggregateRegistration*>(userData);
    }
    static A& StateOf(void* state) { return *static_cast<A*>(state); }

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

// An aggregate of argument shape S whose six members all give values.
template <class A, class R, class S>
class IteratedAggregateRegistration {
public:
    using Stage = typename AggregatorBasics<A, R>::Member;
    using PerValue = typename IteratorMembers<A, R, decltype(S::Make(nullptr, nullptr))>::Value;

    IteratedAggregateRegistration(const char* singular, const char* plural, Stage firstInitial,
                                  Stage nextInitial, PerValue first, PerValue next,
                                  Stage firstFinal, Stage nextFinal,
                                  FingerprintFunction fingerprint = UnknownDependency)
        : firstInitial(firstInitial), nextInitial(nextInitial), first(first), next(next),
          firstFinal(firstFinal), nextFinal(nextFinal) {
        Register_Aggregate_Property(
            &block, PropertyRegistrationBlock::size, singular, plural, S::indexTypeName,
            S::objectTypeName, inspectorTypeNameOf<R>, sizeof(A), &IteratorBasics<A>::Construct,
            &IteratorBasics<A>::Destroy, &Staged<&Self::firstInitial>, &Staged<&Self::nextInitial>,
            &PerValued<&Self::first>, &PerValued<&Self::next>, &Staged<&Self::firstFinal>,
            &Staged<&Self::nextFinal>, this, fingerprint);
    }
    ~IteratedAggregateRegistration() { Unregister_Property(&block); }
    IteratedAggregateRegistration(const IteratedAggregateRegistration&) = delete;
    IteratedAggregateRegistration& operator=(const IteratedAggregateRegistration&) = delete;

private:
    using Self = IteratedAggregateRegistration;

    static const Self& From(const void* userData) { return *static_cast<const Self*>(userData); }

    // The getter of an initial or final slot: calls the member the field holds.
    template <Stage Self::*field>
    static bool Staged(void* result, const void*, const void*, void* state, const void* userData) {
        return AggregatorBasics<A, R>::Give(result, state, From(userData).*field);
    }
    // The getter of a per-value slot: calls the member with the index and the argument value.
    template <PerValue Self::*field>
    static bool PerValued(void* result, const void* index, const void* object, void* state,
                          const void* userData) {
        if (!S::Admits(index)) return false;
        A& aggregator = *static_cast<A*>(state);
        const PerValue member = From(userData).*field;
        auto call = [&](auto&&... arguments) { return (aggregator.*member)(arguments...); };
        if (result == nullptr)
            static_cast<void>(std::apply(call, S::Make(index, object)));
        else
            ::new (result) R(std::apply(call, S::Make(index, object)));
        return true;
    }

    PropertyRegistrationBlock block;
    Stage firstInitial;
    Stage nextInitial;
    PerValue first;
    PerValue next;
    Stage firstFinal;
    Stage nextFinal;
};

// Members take (Of, const T&) per value.
template <class A, class R, class T>
using IteratedAggregatePropertyOfObject = IteratedAggregateRegistration<A, R, OfObjectArguments<T>>;
// Members take (const I&, Of, const T&) per value.
template <class A, class R, class I, class T>
using IteratedAggregatePropertyByIndexOfObject =
    IteratedAggregateRegistration<A, R, IndexOfObjectArguments<I, T>>;
