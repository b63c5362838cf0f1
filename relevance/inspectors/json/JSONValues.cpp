// The getters of "json value" and "json key" over the JSON library's trees, parser, paths,
// equality and writer.
#include "relevance/inspectors/json/JSONValues.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/formats/json/JSONPath.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/formats/jsonserial/JSONSerialize.h"
#include "foundation/text/textops/TextComparison.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <limits>

namespace {

inspector_string Text(UStringRef<UTF8> text) {
    return UTF8ToInspectorString(text);
}

// The smallest positive normal double: the significance of a float read from JSON.
constexpr double jsonFloatSignificance = std::numeric_limits<double>::min();

template <class T>
const T& NodeOrNone(const json_value& value) {
    const SharingPtr<JSONValue>& tree = value.Tree();
    if (!tree || tree->Kind() != T::kind) throw NoSuchObject();
    return static_cast<const T&>(*tree);
}

} // namespace

boolean operator==(const json_key& a, const json_key& b) {
    if (!(a.Name().Text() == b.Name().Text())) return boolean(false);
    return boolean(a.Value() == b.Value());
}

boolean operator==(const json_value& a, const json_value& b) {
    return boolean(a.Tree() == b.Tree());
}

inspector_string AsString(const json_key& key) {
    const inspector_string value = AsString(json_value(key.Value()));
    const auto format = U8("{n} : {v}");
    return InspectorStringOver(
        MakeUString(UFormat(format, format) + key.Name().Text() + value.Text()));
}

inspector_string AsString(const json_value& value) {
    if (const auto text = JSONValueGet::TryGet<JSONString>(*value.Tree()))
        return Text(text->Text());
    return InspectorStringOver(JSONSerialize(value.Tree()));
}

integer JSONToInteger(const json_value& value) {
    return integer(NodeOrNone<JSONInteger>(value).Value());
}

floating_point JSONToFloat(const json_value& value) {
    const double rounded = static_cast<double>(NodeOrNone<JSONFloat>(value).Value());
    return floating_point(rounded, jsonFloatSignificance, 0);
}

boolean JSONToBoolean(const json_value& value) {
    return boolean(NodeOrNone<JSONBool>(value).Value());
}

inspector_string Name(Of, const json_key& key) {
    return key.Name();
}

json_value Value(Of, const json_key& key) {
    return json_value(key.Value());
}

json_value JSONValueFromString(Of, const inspector_string& text) {
    return json_value(ParseJSONToTree(text.Text()));
}

inspector_string TypeOfJSONValue(Of, const json_value& value) {
    switch (value.Tree()->Kind()) {
    case JSONKind::Bool:
        return Text(U8("json bool"));
    case JSONKind::String:
        return Text(U8("json string"));
    case JSONKind::Integer:
        return Text(U8("json integer"));
    case JSONKind::Object:
        return Text(U8("json object"));
    case JSONKind::Array:
        return Text(U8("json array"));
    case JSONKind::Float:
        return Text(U8("json float"));
    case JSONKind::Null:
        return Text(U8("json null"));
    case JSONKind::UnsignedInteger:
        break;
    }
    throw NoSuchObject();
}

json_value JSONArrayValue(const integer& index, Of, const json_value& value) {
    if (index.Value() < 0 || index.Value() > std::numeric_limits<std::uint32_t>::max())
        throw RequiredValueWouldOverflow();
    const auto position = static_cast<std::uint32_t>(index.Value());
    return json_value(FindJSONFromArrayIndex(position, value.Tree()));
}

json_key JSONKeyFromString(const inspector_string& name, Of, const json_value& value) {
    const JSONString key(name.Text());
    return json_key(name, FindJSONFromKey(key, value.Tree()));
}

json_value JSONFromPath(const inspector_string& path, Of, const json_value& value) {
    return json_value(ParseJSONPath(path.Text(), value.Tree()));
}

void json_key_iterator::Start(Of, const json_value& value) {
    static_cast<void>(Get<JSONObject>(value.Tree()));
    position = 0;
}

bool json_key_iterator::Finished(Of, const json_value& value) {
    return position >= Get<JSONObject>(value.Tree()).size();
}

json_key json_key_iterator::Next(Of, const json_value& value) {
    const JSONObject& object = Get<JSONObject>(value.Tree());
    if (position >= object.size()) throw NoSuchObject();
    const JSONObject::Member& member = *(object.begin() + static_cast<std::ptrdiff_t>(position));
    ++position;
    return json_key(Text(member.first.Ref()), member.second);
}

void json_array_iterator::Start(Of, const json_value& value) {
    const JSONArray& array = Get<JSONArray>(value.Tree());
    index = 0;
    count = static_cast<std::uint32_t>(
        std::min<std::size_t>(array.size(), std::numeric_limits<std::uint32_t>::max()));
}

bool json_array_iterator::Finished(Of, const json_value&) {
    return index >= count;
}

json_value json_array_iterator::Next(Of, const json_value& value) {
    const JSONArray& array = Get<JSONArray>(value.Tree());
    if (index >= count || index >= array.size()) throw NoSuchObject();
    return json_value(array[index++]);
}
