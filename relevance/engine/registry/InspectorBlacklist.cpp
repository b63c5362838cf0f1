// Building the blacklist from its text and the keys it is searched for.
#include "relevance/engine/registry/InspectorBlacklist.h"

#include "foundation/core/bytes/Ascii.h"

#include <string_view>

namespace {

std::string_view View(const std::string& text) {
    return text;
}

} // namespace

InspectorBlacklist::InspectorBlacklist(ConstData text) {
    for (ConstData entry : text.Split(ConstData(";"), false, true))
        AddInspector(entry);
}

void InspectorBlacklist::AddInspector(ConstData entry) {
    const ConstData trimmed = Trim(entry);
    if (trimmed.IsEmpty()) return;
    keys.insert(ToLower(trimmed));
}

bool InspectorBlacklist::IsBlacklisted(ConstData name, ConstData indexTypeName,
                                       ConstData objectTypeName) const {
    if (keys.empty()) return false;
    return keys.contains(View(MakeInspectorBlacklistName(name, indexTypeName, objectTypeName)));
}

bool InspectorBlacklist::IsBlacklisted(ConstData typeName, ConstData castName) const {
    if (keys.empty()) return false;
    return keys.contains(View(MakeInspectorBlacklistName(typeName, castName)));
}

ConstData InspectorBlacklist::Trim(ConstData data) {
    return TrimAsciiWhitespace(data);
}

std::string InspectorBlacklist::ToLower(ConstData data) {
    return Ascii::LowerCase(data);
}

std::string MakeInspectorBlacklistName(ConstData name, ConstData indexTypeName,
                                       ConstData objectTypeName) {
    std::string key;
    AppendBytes(key, name);
    if (!indexTypeName.IsEmpty()) {
        key += " <";
        AppendBytes(key, indexTypeName);
        key += ">";
    }
    if (!objectTypeName.IsEmpty()) {
        key += " of <";
        AppendBytes(key, objectTypeName);
        key += ">";
    }
    return key;
}

std::string MakeInspectorBlacklistName(ConstData typeName, ConstData castName) {
    std::string key = "<";
    AppendBytes(key, typeName);
    key += "> as ";
    AppendBytes(key, castName);
    return key;
}
