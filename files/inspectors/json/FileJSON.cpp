// The getter of "json of file": a whole-document parse of the file at the value's location.
#include "files/inspectors/json/FileJSON.h"

#include "foundation/formats/json/ParseJSONToTree.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <utility>

json_value JSONValueFromFile(Of, const file& jsonFile) {
    SharingPtr<JSONValue> tree = ParseJSONToTree(jsonFile.Location());
    if (tree->Kind() == JSONKind::Null) throw NoSuchObject();
    return json_value(std::move(tree));
}
