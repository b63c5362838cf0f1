// VersionStringResource: the program's version information (version number, names, description
// and legal texts) as a table of named text properties, the counterpart of a version resource.
// The table is filled while the program's static objects are initialised and never changes
// afterwards, so any thread may read it without a lock once main has started.
#pragma once

#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/textops/TextComparison.h"

#include <map>

class VersionStringResource {
public:
    using Map = std::map<CopiedUString<UTF8>, CopiedUString<UTF8>>;

    // Property name to value: "Version", "Comments", "CompanyName", "FileDescription",
    // "FileVersion", "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFilename",
    // "PrivateBuild", "ProductName", "ProductVersion", "SpecialBuild", "BuildTarget",
    // "ModuleName" and "HostApplication". Not for use by other static initialisers.
    static const Map versionMap;

    // The table with this build's values.
    static Map create_map();
};
