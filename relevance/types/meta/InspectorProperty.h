// inspector_property: the relevance "property", a reference to one property registration of the
// current engine context's registry, with what relevance text reads of it (names, types,
// whether it is multivalued and whether its dependencies are known), its text form, and the
// iteration over the registrations with its filters.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/RegistrationRecords.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/meta/InspectorType.h"
#include "relevance/types/meta/RegistrationCursor.h"

class inspector_property {
public:
    static constexpr const char* inspectorTypeName = "property";

    explicit inspector_property(const PropertyRegistration& registration)
        : registration(&registration) {}

    const PropertyRegistration& Registration() const { return *registration; }

private:
    const PropertyRegistration* registration;
};

inspector_string singular_name_of_property(Of, const inspector_property& property);
inspector_string plural_name_of_property(Of, const inspector_property& property);
// The plural name of a multivalued property, else the singular name.
inspector_string usual_name_of_property(Of, const inspector_property& property);
inspector_type result_type(Of, const inspector_property& property);
// NoSuchObject for a property without index.
inspector_type index_type(Of, const inspector_property& property);
// NoSuchObject for a property of the world.
inspector_type direct_object_type(Of, const inspector_property& property);
// True for iterated and aggregate properties.
boolean multivalued(Of, const inspector_property& property);
// Whether the registration carries a fingerprint function.
boolean dependency_known(Of, const inspector_property& property);
// The usual name, " <index>" when there is an index, " of <object>" when it is not a world
// property, then ": " and the result type: "bit <integer> of <integer>: boolean".
inspector_string asString(const inspector_property& property);

// The walk over the property registrations (the current registry's, then its parent's), with
// the filters of the iterated properties. Matching compares exact bytes.
class inspector_property_iterator {
public:
    void Start();
    void SkipToNext();
    bool TryParentRegistry();
    // Singular or plural name equal to `name`.
    void SkipToName(const inspector_string& name);
    void SkipToDirectObject(const inspector_type& object);
    void SkipToResult(const inspector_type& result);
    void SkipToNameAndDirectObject(const inspector_string& name, const inspector_type& object);
    void SkipToResultAndDirectObject(const inspector_type& result, const inspector_type& object);
    // The current registration; NoSuchObject at the end.
    inspector_property operator*() const;

    inspector_property First();
    inspector_property Next();
    inspector_property FirstWithName(const inspector_string& name);
    inspector_property NextWithName(const inspector_string& name);
    inspector_property FirstWithDirectObject(Of, const inspector_type& object);
    inspector_property NextWithDirectObject(Of, const inspector_type& object);
    inspector_property FirstWithResult(const inspector_type& result);
    inspector_property NextWithResult(const inspector_type& result);
    inspector_property FirstWithNameAndDirectObject(const inspector_string& name, Of,
                                                    const inspector_type& object);
    inspector_property NextWithNameAndDirectObject(const inspector_string& name, Of,
                                                   const inspector_type& object);
    inspector_property FirstWithResultAndDirectObject(const inspector_type& result, Of,
                                                      const inspector_type& object);
    inspector_property NextWithResultAndDirectObject(const inspector_type& result, Of,
                                                     const inspector_type& object);

private:
    RegistrationCursor<PropertyRegistration> cursor;
};
