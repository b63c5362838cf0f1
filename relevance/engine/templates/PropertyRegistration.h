// The registration objects of single-valued properties. An inspector file declares one file
// static per property; its constructor registers the property with the engine and its
// destructor unregisters it. The engine calls a thunk of the template, which finds the typed
// getter through the user data (the registration object itself), unpacks the index and object,
// calls the getter and constructs its result in the engine's storage.
//
// A getter either returns its result and throws NoSuchObject when there is none, or takes an
// InspectorResult<R> first and returns whether there is a value.
//
//   PropertyOfObject<inspector_string, file> name("name", "names", &name_of_file);  // (Of, file)
//   Prop size("size", "sizes", &size_of_file, DependsOnlyOnParameters);  // chosen by signature
#pragma once

#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/templates/PropertyArguments.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <tuple>
#include <utility>

// The untyped part: the engine's block (first, so that the object's address is the block's)
// and the getter with its type erased; the thunks restore it.
class PropertyRegistrationObject {
public:
    using ErasedFunction = void (*)();

    PropertyRegistrationObject(const PropertyRegistrationObject&) = delete;
    PropertyRegistrationObject& operator=(const PropertyRegistrationObject&) = delete;

    // The getter of the registration whose user data is `userData`, as type F.
    template <class F>
    static F FunctionOf(const void* userData) {
        return reinterpret_cast<F>(
            static_cast<const PropertyRegistrationObject*>(userData)->function);
    }
    template <class F>
    static ErasedFunction Erase(F function) {
        return reinterpret_cast<ErasedFunction>(function);
    }

protected:
    PropertyRegistrationObject(const char* singular, const char* plural, const char* indexTypeName,
                               const char* objectTypeName, const char* resultTypeName,
                               PropertyGetter thunk, ErasedFunction function,
                               FingerprintFunction fingerprint)
        : function(function) {
        Register_Property(&block, PropertyRegistrationBlock::size, singular, plural, indexTypeName,
                          objectTypeName, resultTypeName, thunk, this, fingerprint);
    }
    ~PropertyRegistrationObject() { Unregister_Property(&block); }

private:
    PropertyRegistrationBlock block;
    ErasedFunction function = nullptr;
};

template <class R, class Tuple>
struct GetterSignatures;
template <class R, class... Args>
struct GetterSignatures<R, std::tuple<Args...>> {
    using Returning = R (*)(Args...);
    using NoThrow = bool (*)(InspectorResult<R>, Args...);
};

// The thunks of a property with result R and argument shape A.
template <class R, class A>
struct PropertyThunks {
    using Arguments = decltype(A::Make(nullptr, nullptr));
    using Returning = typename GetterSignatures<R, Arguments>::Returning;
    using NoThrow = typename GetterSignatures<R, Arguments>::NoThrow;

    // Constructs the getter's result. Without storage the caller only asks whether there is a
    // value: the getter still runs (only it knows, by throwing NoSuchObject) and its result is
    // dropped.
    static bool Get(void* result, const void* index, const void* object, void*,
                    const void* userData) {
        if (!A::Admits(index)) return false;
        const Returning getter = PropertyRegistrationObject::FunctionOf<Returning>(userData);
        if (result == nullptr)
            static_cast<void>(std::apply(getter, A::Make(index, object)));
        else
            ::new (result) R(std::apply(getter, A::Make(index, object)));
        return true;
    }
    // Lets the getter construct its result through the handle and answers its answer.
    static bool GetNoThrow(void* result, const void* index, const void* object, void*,
                           const void* userData) {
        if (!A::AdmitsNoThrow(index)) return false;
        const NoThrow getter = PropertyRegistrationObject::FunctionOf<NoThrow>(userData);
        return std::apply(
            [&](auto&&... arguments) { return getter(InspectorResult<R>(result), arguments...); },
            A::Make(index, object));
    }
};

template <class R, class A>
class TypedProperty : public PropertyRegistrationObject {
    using Thunks = PropertyThunks<R, A>;

public:
    TypedProperty(const char* singular, const char* plural, typename Thunks::Returning getter,
                  FingerprintFunction fingerprint = UnknownDependency)
        : PropertyRegistrationObject(singular, plural, A::indexTypeName, A::objectTypeName,
                                     inspectorTypeNameOf<R>, &Thunks::Get, Erase(getter),
                                     fingerprint) {}
    TypedProperty(const char* singular, const char* plural, typename Thunks::NoThrow getter,
                  FingerprintFunction fingerprint = UnknownDependency)
        : PropertyRegistrationObject(singular, plural, A::indexTypeName, A::objectTypeName,
                                     inspectorTypeNameOf<R>, &Thunks::GetNoThrow, Erase(getter),
                                     fingerprint) {}
};

// getter(const O&) -> R.
template <class O, class R>
using Property = TypedProperty<R, ObjectArgument<O>>;
// getter(Of, const O&) -> R.
template <class R, class O>
using PropertyOfObject = TypedProperty<R, OfObjectArguments<O>>;
// getter(const I&, Of, const O&) -> R.
template <class R, class I, class O>
using PropertyByIndexOfObject = TypedProperty<R, IndexOfObjectArguments<I, O>>;
// getter(const I&) -> R, a property of the world.
template <class R, class I>
using PropertyByIndexOfWorld = TypedProperty<R, IndexArgument<I>>;
// getter() -> R, a property of the world.
template <class R>
using PropertyOfWorld = TypedProperty<R, NoArguments>;
template <class R>
using GlobalProperty = TypedProperty<R, NoArguments>;
// getter(const inspector_string&, const O&) -> R.
template <class O, class R>
using NamedProperty = TypedProperty<R, NameAndObjectArguments<O>>;
// getter(std::uint64_t, const O&) -> R; a negative index has no value.
template <class O, class R>
using NumberedProperty = TypedProperty<R, NumberAndObjectArguments<O>>;
// getter(const inspector_string&) -> R, a property of the world.
template <class R>
using NamedGlobalProperty = TypedProperty<R, NameArgument>;
// getter(std::uint64_t) -> R, a property of the world; a negative index has no value, except
// for a bool-returning getter, which sees it as a very large number.
template <class R>
using NumberedGlobalProperty = TypedProperty<R, NumberArgument>;

// A property registration whose template is chosen by the getter's signature: of an object
// (Of, object), by index of an object (index, Of, object), each returning the result or taking
// an InspectorResult and returning bool; or of the world, by index (index, returning the result
// or taking an InspectorResult first and returning bool) or without (no arguments), returning
// the result. A getter of one plain argument is taken as by index of the
// world: for a getter of the object alone use Property.
class Prop : public PropertyRegistrationObject {
public:
    template <class R, class O>
    Prop(const char* singular, const char* plural, R (*getter)(Of, const O&),
         FingerprintFunction fingerprint = UnknownDependency)
        : Prop(singular, plural, OfObjectArguments<O>{}, Returns<R>{}, getter, fingerprint) {}
    template <class R, class O>
    Prop(const char* singular, const char* plural, bool (*getter)(InspectorResult<R>, Of, const O&),
         FingerprintFunction fingerprint = UnknownDependency)
        : Prop(singular, plural, OfObjectArguments<O>{}, Handles<R>{}, getter, fingerprint) {}
    template <class R, class I, class O>
    Prop(const char* singular, const char* plural, R (*getter)(const I&, Of, const O&),
         FingerprintFunction fingerprint = UnknownDependency)
        : Prop(singular, plural, IndexOfObjectArguments<I, O>{}, Returns<R>{}, getter,
               fingerprint) {}
    template <class R, class I, class O>
    Prop(const char* singular, const char* plural,
         bool (*getter)(InspectorResult<R>, const I&, Of, const O&),
         FingerprintFunction fingerprint = UnknownDependency)
        : Prop(singular, plural, IndexOfObjectArguments<I, O>{}, Handles<R>{}, getter,
               fingerprint) {}
    template <class R, class I>
    Prop(const char* singular, const char* plural, R (*getter)(const I&),
         FingerprintFunction fingerprint = UnknownDependency)
        : Prop(singular, plural, IndexArgument<I>{}, Returns<R>{}, getter, fingerprint) {}
    template <class R, class I>
    Prop(const char* singular, const char* plural, bool (*getter)(InspectorResult<R>, const I&),
         FingerprintFunction fingerprint = UnknownDependency)
        : Prop(singular, plural, IndexArgument<I>{}, Handles<R>{}, getter, fingerprint) {}
    template <class R>
    Prop(const char* singular, const char* plural, R (*getter)(),
         FingerprintFunction fingerprint = UnknownDependency)
        : Prop(singular, plural, NoArguments{}, Returns<R>{}, getter, fingerprint) {}

private:
    template <class R>
    struct Returns {};
    template <class R>
    struct Handles {};

    template <class A, class R, class F>
    Prop(const char* singular, const char* plural, A, Returns<R>, F getter,
         FingerprintFunction fingerprint)
        : PropertyRegistrationObject(singular, plural, A::indexTypeName, A::objectTypeName,
                                     inspectorTypeNameOf<R>, &PropertyThunks<R, A>::Get,
                                     Erase(getter), fingerprint) {}
    template <class A, class R, class F>
    Prop(const char* singular, const char* plural, A, Handles<R>, F getter,
         FingerprintFunction fingerprint)
        : PropertyRegistrationObject(singular, plural, A::indexTypeName, A::objectTypeName,
                                     inspectorTypeNameOf<R>, &PropertyThunks<R, A>::GetNoThrow,
                                     Erase(getter), fingerprint) {}
};
