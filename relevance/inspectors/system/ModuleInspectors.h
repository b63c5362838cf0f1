// The relevance "module": one of the modules that the evaluating program lists in its library
// context. Every module answers with the program's own version information, so a module's
// "version string" is an entry of the program's version table.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"

class InspectorLibraryInfo;

class inspector_library {
public:
    static constexpr const char* inspectorTypeName = "module";
    const InspectorLibraryInfo* info = nullptr;
};

// The module of that whole name: NoInspectorContext without a library context,
// InspectorLibraryContextError without its lookup, NoSuchObject when there is none.
inspector_library Module(const inspector_string& name);

// The entry `key` of the program's version table, whatever the module; NoSuchObject when the
// table has no such entry.
inspector_string VersionString(const inspector_string& key, Of, const inspector_library& module);
