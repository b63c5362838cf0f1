// The operations of the relevance "property" values and the walk over the registrations.
#include "relevance/types/meta/InspectorProperty.h"

#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/types/meta/MetaTypeSupport.h"

namespace {

// Describes property registrations and walks them with an iterator that moves in separate steps. A
// First member runs Start, then a skip to the wanted filter, then reads the current registration;
// a Next member replaces Start with SkipToNext. The skip members can also be called on their own,
// in that same order. Filters compare registered names, and the combined ones join two predicates
// into one.
const PropertyRegistration& RecordOf(const inspector_property& property) {
    return property.Registration();
}

// The accessor's flag decides this, not the names: single-valued properties have a plural too,
// such as "setuids".
bool IsMultivalued(const PropertyRegistration& registration) {
    return registration.accessor.iterated;
}

// Iterated properties go by their plural, others by their singular, so the single-valued "sticky"
// is not called "stickies". The text form uses this choice as well.
const char* UsualName(const PropertyRegistration& registration) {
    return IsMultivalued(registration) ? registration.plural : registration.singular;
}

// The filters as predicates over a registration.
struct NameIs {
    ConstData name;
    bool operator()(const PropertyRegistration& r) const {
        // Either form matches, so "sticky" and "stickies" find the same registration.
        return NameBytes(r.singular) == name || NameBytes(r.plural) == name;
    }
};
struct DirectObjectIs {
    ConstData typeName;
    bool operator()(const PropertyRegistration& r) const {
        // A property without a direct object has an empty name here, so it does not match a type
        // that has a name.
        return NameBytes(r.objectTypeName) == typeName;
    }
};
struct ResultIs {
    ConstData typeName;
    bool operator()(const PropertyRegistration& r) const {
        return NameBytes(r.resultTypeName) == typeName;
    }
};
// Joins two filters over the same registration; `b` is evaluated only when `a` holds.
template <class A, class B>
struct Both {
    A a;
    B b;
    bool operator()(const PropertyRegistration& r) const { return a(r) && b(r); }
};

const RegistrationList<PropertyRegistration>& CurrentList() {
    return CurrentTypeRegistry().PropertyRegistrations();
}

} // namespace

inspector_string singular_name_of_property(Of, const inspector_property& property) {
    return AsInspectorString(NameBytes(RecordOf(property).singular));
}

inspector_string plural_name_of_property(Of, const inspector_property& property) {
    return AsInspectorString(NameBytes(RecordOf(property).plural));
}

inspector_string usual_name_of_property(Of, const inspector_property& property) {
    return AsInspectorString(NameBytes(UsualName(RecordOf(property))));
}

// Goes through TypeNamed, while the index and object types, whose names may be empty, go through
// RegisteredTypeNamed.
inspector_type result_type(Of, const inspector_property& property) {
    return inspector_type(TypeNamed(NameBytes(RecordOf(property).resultTypeName)));
}

// A property that takes no index has an empty name here, and the lookup then throws NoSuchObject.
inspector_type index_type(Of, const inspector_property& property) {
    return inspector_type(RegisteredTypeNamed(RecordOf(property).indexTypeName));
}

inspector_type direct_object_type(Of, const inspector_property& property) {
    return inspector_type(RegisteredTypeNamed(RecordOf(property).objectTypeName));
}

boolean multivalued(Of, const inspector_property& property) {
    return boolean(IsMultivalued(RecordOf(property)));
}

// A null fingerprint function means the dependency is unknown, so "setuid" of a mode, registered
// with UnknownDependency, answers False.
boolean dependency_known(Of, const inspector_property& property) {
    return boolean(RecordOf(property).accessor.fingerprint != nullptr);
}

inspector_string asString(const inspector_property& property) {
    const PropertyRegistration& r = RecordOf(property);
    const ConstData index = NameBytes(r.indexTypeName);
    const ConstData object = NameBytes(r.objectTypeName);
    // An empty type name means the property takes no index or no direct object; the brackets and
    // the "of" are then left out as well.
    const bool hasIndex = !index.IsEmpty();
    const bool hasObject = !object.IsEmpty();
    // All pieces are always passed, and absent ones are empty and add nothing. "setuid" gives
    // "setuid of <mode>: boolean", and the binary operators indexed by string give "binary
    // operators <string>: binary operator".
    return JoinInInspectorMemory({NameBytes(UsualName(r)), hasIndex ? ConstData(" <") : ConstData(),
                                  index, hasIndex ? ConstData(">") : ConstData(),
                                  hasObject ? ConstData(" of <") : ConstData(), object,
                                  hasObject ? ConstData(">") : ConstData(), ConstData(": "),
                                  NameBytes(r.resultTypeName)});
}

// Has to run before any other step, since it gives the cursor its lists. Both are fetched anew, so
// reusing an iterator begins a fresh walk.
void inspector_property_iterator::Start() {
    cursor.Start(CurrentList(), ParentRegistrationList<PropertyRegistration>());
}

void inspector_property_iterator::SkipToNext() {
    cursor.SkipToNext();
}

bool inspector_property_iterator::TryParentRegistry() {
    return cursor.TryParentRegistry();
}

// Stays where it is when the current registration already matches. That lets it follow Start
// without losing the first entry, and means it cannot advance past a match by itself.
void inspector_property_iterator::SkipToName(const inspector_string& name) {
    cursor.SkipTo(NameIs{name.Bytes()});
}

void inspector_property_iterator::SkipToDirectObject(const inspector_type& object) {
    cursor.SkipTo(DirectObjectIs{object.Type().NameData()});
}

void inspector_property_iterator::SkipToResult(const inspector_type& result) {
    cursor.SkipTo(ResultIs{result.Type().NameData()});
}

void inspector_property_iterator::SkipToNameAndDirectObject(const inspector_string& name,
                                                            const inspector_type& object) {
    // Both conditions must go into one skip. With two skips in a row, the second could move on to
    // a registration that has the right object type but another name.
    cursor.SkipTo(Both<NameIs, DirectObjectIs>{{name.Bytes()}, {object.Type().NameData()}});
}

void inspector_property_iterator::SkipToResultAndDirectObject(const inspector_type& result,
                                                              const inspector_type& object) {
    cursor.SkipTo(
        Both<ResultIs, DirectObjectIs>{{result.Type().NameData()}, {object.Type().NameData()}});
}

// Does not test for the end itself; reading the cursor is left to deal with that.
inspector_property inspector_property_iterator::operator*() const {
    return inspector_property(*cursor);
}

inspector_property inspector_property_iterator::First() {
    Start();
    // The first star reaches this iterator and the second calls its operator*, so all First and
    // Next members read through one place.
    return **this;
}

inspector_property inspector_property_iterator::Next() {
    SkipToNext();
    return **this;
}

inspector_property inspector_property_iterator::FirstWithName(const inspector_string& name) {
    Start();
    SkipToName(name);
    return **this;
}

inspector_property inspector_property_iterator::NextWithName(const inspector_string& name) {
    // Without this step the filter would accept the current match again and the walk would never
    // move on.
    SkipToNext();
    SkipToName(name);
    return **this;
}

inspector_property
inspector_property_iterator::FirstWithDirectObject(Of, const inspector_type& object) {
    // Start also discards the position of an earlier walk on the same iterator, whichever filter
    // that walk used.
    Start();
    SkipToDirectObject(object);
    return **this;
}

inspector_property inspector_property_iterator::NextWithDirectObject(Of,
                                                                     const inspector_type& object) {
    // The step and the filter are separate, so the object given here need not be remembered from
    // the First call, but it has to be the same for the walk to be consistent.
    SkipToNext();
    SkipToDirectObject(object);
    return **this;
}

inspector_property inspector_property_iterator::FirstWithResult(const inspector_type& result) {
    Start();
    SkipToResult(result);
    return **this;
}

// Goes on from the last match; calling it before FirstWithResult would step a cursor that has no
// lists yet.
inspector_property inspector_property_iterator::NextWithResult(const inspector_type& result) {
    SkipToNext();
    SkipToResult(result);
    return **this;
}

inspector_property
inspector_property_iterator::FirstWithNameAndDirectObject(const inspector_string& name, Of,
                                                          const inspector_type& object) {
    // Given "name" and the type "cast", this passes over the "name" property of binary operators,
    // since its object type differs.
    Start();
    SkipToNameAndDirectObject(name, object);
    return **this;
}

inspector_property
inspector_property_iterator::NextWithNameAndDirectObject(const inspector_string& name, Of,
                                                         const inspector_type& object) {
    // Leaves the last match first, then looks for the next registration that meets both
    // conditions.
    SkipToNext();
    SkipToNameAndDirectObject(name, object);
    return **this;
}

inspector_property
inspector_property_iterator::FirstWithResultAndDirectObject(const inspector_type& result, Of,
                                                            const inspector_type& object) {
    // Result and object are tested together: "boolean" with "mode" accepts "setuid", but not
    // "read", whose object is a mode_mask, nor "user mask", whose result is one.
    Start();
    SkipToResultAndDirectObject(result, object);
    return **this;
}

inspector_property
inspector_property_iterator::NextWithResultAndDirectObject(const inspector_type& result, Of,
                                                           const inspector_type& object) {
    // After "setuid" in that example, the step moves off it and the filter can go on to "setgid".
    SkipToNext();
    SkipToResultAndDirectObject(result, object);
    return **this;
}
