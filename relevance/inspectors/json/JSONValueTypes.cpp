// The relevance types "json key" and "json value" and their vocabulary, registered in this
// order: the key's type, equality, string cast, name and value; then the value's type, casts,
// equality, "json" of a string, "type", and "element", "key" and "path" with and without an
// index.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/json/JSONValues.h"

namespace {

using Text = inspector_string;

const Type<json_key, FingerprintingChoice::notFingerprinted> jsonKeyType;
const RelationEqual<json_key, json_key>
    keysEqual(DependsOnlyOnParameters,
              static_cast<boolean (*)(const json_key&, const json_key&)>(&operator==));
const Cast<json_key, Text> keyAsString("string", &AsString, DependsOnlyOnParameters);
const Prop keyName("name", "names", static_cast<Text (*)(Of, const json_key&)>(&Name));
const Prop keyValue("value", "values", &Value);

const Type<json_value, FingerprintingChoice::notFingerprinted> jsonValueType;
const Cast<json_value, Text> valueAsString("string", &AsString, DependsOnlyOnParameters);
const Cast<json_value, integer> valueAsInteger("integer", &JSONToInteger, DependsOnlyOnParameters);
const Cast<json_value, floating_point> valueAsFloat("float", &JSONToFloat, DependsOnlyOnParameters);
const Cast<json_value, boolean> valueAsBoolean("boolean", &JSONToBoolean, DependsOnlyOnParameters);
const RelationEqual<json_value, json_value>
    valuesEqual(DependsOnlyOnParameters,
                static_cast<boolean (*)(const json_value&, const json_value&)>(&operator==));
const Prop parse("json", "jsons", &JSONValueFromString);
const Prop kind("type", "types", &TypeOfJSONValue);
const Prop elementAt("element", "elements", &JSONArrayValue);
const Prop keyNamed("key", "keys", &JSONKeyFromString);
const Prop valueAtPath("path", "paths", &JSONFromPath);
const IteratedPropertyOfObject<json_key_iterator, json_key, json_value>
    everyKey("key", "keys", &json_key_iterator::Start, &json_key_iterator::Finished,
             &json_key_iterator::Next);
const IteratedPropertyOfObject<json_array_iterator, json_value, json_value>
    everyElement("element", "elements", &json_array_iterator::Start, &json_array_iterator::Finished,
                 &json_array_iterator::Next);

} // namespace
