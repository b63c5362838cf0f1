// InspectorBlacklist: the set of inspectors that the blacklist setting disables, as keys.
//
// The text is a list of entries separated by ";" (no other separator, no escapes). Each entry is
// trimmed of ASCII white space (tab, line feed, carriage return, space), dropped when empty, and
// lower-cased (ASCII letters only). Any text yields a set, possibly empty.
//
// Keys (MakeInspectorBlacklistName), built from the registered names as they stand:
//   a property:  phrase[ <index type>][ of <object type>], the parts only for non-empty names;
//   a cast:      <source type> as cast name.
// A key is blacklisted when it equals an entry byte for byte; since entries are lower-cased, an
// entry matches registered names that are themselves lower-case, as all relevance names are.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <functional>
#include <set>
#include <string>

class InspectorBlacklist {
public:
    InspectorBlacklist() = default;
    explicit InspectorBlacklist(ConstData text);

    // Trims `entry`, ignores it when empty, lower-cases and adds it.
    void AddInspector(ConstData entry);

    bool IsEmpty() const { return keys.empty(); }
    const std::set<std::string, std::less<>>& Keys() const { return keys; }

    // Whether the property key of (name, index type, object type) is listed; false at once for
    // an empty blacklist.
    bool IsBlacklisted(ConstData name, ConstData indexTypeName, ConstData objectTypeName) const;
    // Whether the cast key of (source type, cast name) is listed.
    bool IsBlacklisted(ConstData typeName, ConstData castName) const;

    // `data` without ASCII white space at either end.
    static ConstData Trim(ConstData data);
    // A copy with A-Z mapped to a-z.
    static std::string ToLower(ConstData data);

private:
    std::set<std::string, std::less<>> keys;
};

std::string MakeInspectorBlacklistName(ConstData name, ConstData indexTypeName,
                                       ConstData objectTypeName);
std::string MakeInspectorBlacklistName(ConstData typeName, ConstData castName);
