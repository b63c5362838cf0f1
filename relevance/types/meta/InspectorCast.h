// inspector_cast: the relevance "cast", a reference to one cast registration of the current
// engine context's registry (its name, source type name and result type name as registered),
// with its text form and the iteration over the registrations.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/RegistrationRecords.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/meta/InspectorType.h"
#include "relevance/types/meta/RegistrationCursor.h"

class inspector_cast {
public:
    static constexpr const char* inspectorTypeName = "cast";

    explicit inspector_cast(const CastRegistration& registration) : registration(&registration) {}

    const CastRegistration& Registration() const { return *registration; }

private:
    const CastRegistration* registration;
};

// The words after "as".
inspector_string name_of_cast(Of, const inspector_cast& cast);
// Each throws NoSuchObject when the registered name is empty or names no type.
inspector_type operand_type(Of, const inspector_cast& cast);
inspector_type result_type(Of, const inspector_cast& cast);
// "<source> as name: result", for example "<boolean> as string: string".
inspector_string asString(const inspector_cast& cast);

// The walk over the cast registrations in registration order, every one listed (also those
// that linking skipped, and duplicates). Each member throws NoSuchObject past the last match.
class inspector_cast_iterator {
public:
    inspector_cast First();
    inspector_cast Next();
    // Cast name equal to `name`.
    inspector_cast FirstWithName(const inspector_string& name);
    inspector_cast NextWithName(const inspector_string& name);
    // Source type name equal to the object type's name.
    inspector_cast FirstFrom(Of, const inspector_type& source);
    inspector_cast NextFrom(Of, const inspector_type& source);
    // Result type name equal to the type's name.
    inspector_cast FirstReturning(const inspector_type& result);
    inspector_cast NextReturning(const inspector_type& result);

private:
    RegistrationCursor<CastRegistration> cursor;
};
