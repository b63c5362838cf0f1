// The relevance "json value" and "json key": a JSON tree as parsed by the JSON library, and one
// member of an object (its name and its value). Both share their tree with every copy; nothing
// ever changes a tree after parsing, so values may be copied freely between evaluations and
// threads.
//
// The getters here are the vocabulary of both types: parsing a string, the kind of a value,
// members and elements by name, position and path, and the casts to string, integer, floating
// point and boolean. There is no conversion between kinds: only an integer node is an integer,
// only a float node a floating point, only a boolean node a boolean.
#pragma once

#include "foundation/formats/json/JSONValue.h"
#include "foundation/core/threads/SharingPtr.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/numeric/FloatingPoint.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class json_value {
public:
    static constexpr const char* inspectorTypeName = "json value";

    explicit json_value(SharingPtr<JSONValue> tree) : tree(std::move(tree)) {}

    const SharingPtr<JSONValue>& Tree() const { return tree; }

private:
    SharingPtr<JSONValue> tree;
};

class json_key {
public:
    static constexpr const char* inspectorTypeName = "json key";

    json_key(const inspector_string& name, SharingPtr<JSONValue> value)
        : name(name), value(std::move(value)) {}

    const inspector_string& Name() const { return name; }
    const SharingPtr<JSONValue>& Value() const { return value; }

private:
    inspector_string name;
    SharingPtr<JSONValue> value;
};

// Equal names (as strings) and deep-equal values; the values are compared only when the names
// agree.
boolean operator==(const json_key& a, const json_key& b);
// Deep equality of the trees: same kinds, same content (1 and 1.0 differ).
boolean operator==(const json_value& a, const json_value& b);

// "{n} : {v}": the name and the value's string cast, through the {name} formatter.
inspector_string AsString(const json_key& key);
// A JSON string's own text (no quotes, no escapes); any other value's compact JSON text.
inspector_string AsString(const json_value& value);
// The value of an integer node; NoSuchObject for any other kind.
integer JSONToInteger(const json_value& value);
// The value of a float node rounded to a double, with the smallest normal double as its
// significance and no flags; NoSuchObject for any other kind.
floating_point JSONToFloat(const json_value& value);
// The value of a boolean node; NoSuchObject for any other kind.
boolean JSONToBoolean(const json_value& value);

inspector_string Name(Of, const json_key& key);
json_value Value(Of, const json_key& key);

// The tree parsed from the string's UTF-8 text; InvalidJSON when it is not a JSON document.
json_value JSONValueFromString(Of, const inspector_string& text);
// "json bool", "json string", "json integer", "json object", "json array", "json float" or
// "json null"; NoSuchObject for an unsigned-integer node, which has no relevance kind.
inspector_string TypeOfJSONValue(Of, const json_value& value);
// The array element at a 0-based index: RequiredValueWouldOverflow for an index outside 0 to
// 4294967295, JSONTypeMismatch for a value that is no array, InvalidJSONPath for an index past
// the end.
json_value JSONArrayValue(const integer& index, Of, const json_value& value);
// The member of exactly that name: JSONTypeMismatch for a value that is no object,
// InvalidJSONPath for a name no member has.
json_key JSONKeyFromString(const inspector_string& name, Of, const json_value& value);
// The value a JSON path ("$", "$.a[1]", "$['x.y']") selects; the failures of ParseJSONPath.
json_value JSONFromPath(const inspector_string& path, Of, const json_value& value);

// Every member of an object, in ascending byte order of the names. JSONTypeMismatch for a value
// that is no object.
class json_key_iterator {
public:
    void Start(Of, const json_value& value);
    bool Finished(Of, const json_value& value);
    json_key Next(Of, const json_value& value);

private:
    std::size_t position = 0;
};

// Every element of an array, in order. JSONTypeMismatch for a value that is no array.
class json_array_iterator {
public:
    void Start(Of, const json_value& value);
    bool Finished(Of, const json_value& value);
    json_value Next(Of, const json_value& value);

private:
    std::uint32_t index = 0;
    std::uint32_t count = 0;
};
