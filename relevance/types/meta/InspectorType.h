// inspector_type: the relevance "type", a reference to one type of the current engine context's
// registry, with what relevance text reads of it (name, size, parent), its lookup by name and
// the iteration over every registered type.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstddef>
#include <string>
#include <vector>

class GuardType;

class inspector_type {
public:
    static constexpr const char* inspectorTypeName = "type";

    explicit inspector_type(const GuardType& type) : type(&type) {}

    const GuardType& Type() const { return *type; }

private:
    const GuardType* type;
};

// The type named `name` (exact bytes; a structured tuple name is resolved by the registry);
// NoSuchObject for a name that names no type.
inspector_type type_by_name(const inspector_string& name);
// Whether both refer to the same registered type.
boolean operator==(const inspector_type& a, const inspector_type& b);

inspector_string name_of_type(Of, const inspector_type& type);
// The value size given when the type was registered.
integer size_of_type(Of, const inspector_type& type);
// NoSuchObject when the type has no parent.
inspector_type parent_of_type(Of, const inspector_type& type);
inspector_string asString(const inspector_type& type);

// Every type of the current registry in ascending byte order of the names. The names are taken
// when the walk starts; a name that no longer names a type when it is reached is passed over.
class inspector_type_iterator {
public:
    // Both throw NoSuchObject past the last type.
    inspector_type First();
    inspector_type Next();

private:
    inspector_type Current();

    std::vector<std::string> names;
    std::size_t cursor = 0;
};
