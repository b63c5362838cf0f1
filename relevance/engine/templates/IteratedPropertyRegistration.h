// The registration objects of iterated properties: properties with several values, produced by
// an iterator class It that the engine keeps as the property's state (constructed in place with
// It's default constructor, reused for every object, destroyed with the expression; so an
// iterator resets itself in its first or start member).
//
// Two forms: with two members (first, next), each returning a value and throwing NoSuchObject
// to end the series; or with three (start, done, current): start resets, done tells whether the
// series is over, current gives the next value.
//
//   IteratedPropertyOfObject<line_iterator, inspector_string, file> lines(
//       "line", "lines", &line_iterator::First, &line_iterator::Next);
#pragma once

#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/templates/PropertyArguments.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <new>
#include <tuple>

// Constructing and destroying iterator states in place.
template <class It>
struct IteratorBasics {
    static void Construct(void* state) { ::new (state) It(); }
    static void Destroy(const void* state) { static_cast<const It*>(state)->~It(); }
};

template <class It, class R, class Tuple>
struct IteratorMembers;
template <class It, class R, class... Args>
struct IteratorMembers<It, R, std::tuple<Args...>> {
    using Value = R (It::*)(Args...);
    using Start = void (It::*)(Args...);
    using Done = bool (It::*)(Args...);
};

template <class It, class R, class A>
class IteratedPropertyRegistration {
    using Members = IteratorMembers<It, R, decltype(A::Make(nullptr, nullptr))>;

public:
    using Value = typename Members::Value;
    using Start = typename Members::Start;
    using Done = typename Members::Done;

    // The two-member form.
    IteratedPropertyRegistration(const char* singular, const char* plural, Value first, Value next,
                                 FingerprintFunction fingerprint = UnknownDependency)
        : first(first), next(next) {
        Register(singular, plural, fingerprint);
    }
    // The three-member form.
    IteratedPropertyRegistration(const char* singular, const char* plural, Start start, Done done,
                                 Value current, FingerprintFunction fingerprint = UnknownDependency)
        : first(current), next(current), start(start), done(done) {
        Register(singular, plural, fingerprint);
    }
    ~IteratedPropertyRegistration() { Unregister_Property(&block); }
    IteratedPropertyRegistration(const IteratedPropertyRegistration&) = delete;
    IteratedPropertyRegistration& operator=(const IteratedPropertyRegistration&) = delete;

    static bool First(void* result, const void* index, const void* object, void* state,
                      const void* userData) {
        return Self(userData).Step(true, result, index, object, state);
    }
    static bool Next(void* result, const void* index, const void* object, void* state,
                     const void* userData) {
        return Self(userData).Step(false, result, index, object, state);
    }

private:
    static const IteratedPropertyRegistration& Self(const void* userData) {
        return *static_cast<const IteratedPropertyRegistration*>(userData);
    }

    void Register(const char* singular, const char* plural, FingerprintFunction fingerprint) {
        Register_Iterated_Property(&block, PropertyRegistrationBlock::size, singular, plural,
                                   A::indexTypeName, A::objectTypeName, inspectorTypeNameOf<R>,
                                   sizeof(It), &IteratorBasics<It>::Construct,
                                   &IteratorBasics<It>::Destroy, &First, &Next, this, fingerprint);
    }

    // One value of the series. Without result storage the value is still made (the members
    // advance the iterator and only they know whether there is a value) and then dropped.
    bool Step(bool isFirst, void* result, const void* index, const void* object,
              void* state) const {
        if (!A::Admits(index)) return false;
        It& iterator = *static_cast<It*>(state);
        const auto arguments = A::Make(index, object);
        auto call = [&](auto member) {
            return std::apply([&](auto&&... a) { return (iterator.*member)(a...); }, arguments);
        };
        if (isFirst && start != nullptr) call(start);
        if (done != nullptr && call(done)) return false;
        const Value member = isFirst ? first : next;
        if (result == nullptr)
            static_cast<void>(call(member));
        else
            ::new (result) R(call(member));
        return true;
    }

    PropertyRegistrationBlock block;
    Value first;
    Value next;
    Start start = nullptr;
    Done done = nullptr;
};

// Members take nothing: a property of the world.
template <class It, class R>
using IteratedPropertyOfWorld = IteratedPropertyRegistration<It, R, NoArguments>;
// Members take the index: a property of the world by index.
template <class It, class R, class I>
using IteratedPropertyByIndexOfWorld = IteratedPropertyRegistration<It, R, IndexArgument<I>>;
// Members take (Of, object).
template <class It, class R, class O>
using IteratedPropertyOfObject = IteratedPropertyRegistration<It, R, OfObjectArguments<O>>;
// Members take (index, Of, object).
template <class It, class R, class I, class O>
using IteratedPropertyByIndexOfObject =
    IteratedPropertyRegistration<It, R, IndexOfObjectArguments<I, O>>;

// Members named First and Next taking the object.
template <class It, class O, class R>
class IteratedProperty : public IteratedPropertyRegistration<It, R, ObjectArgument<O>> {
public:
    IteratedProperty(const char* singular, const char* plural,
                     FingerprintFunction fingerprint = UnknownDependency)
        : IteratedPropertyRegistration<It, R, ObjectArgument<O>>(singular, plural, &It::First,
                                                                 &It::Next, fingerprint) {}
};
