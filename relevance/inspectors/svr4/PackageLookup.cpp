// The package database and a package of it by instance name.
#include "relevance/inspectors/svr4/PackageLookup.h"

#include "relevance/engine/registry/NoSuchObject.h"

#include <string_view>

packagedb packagedb_of_world() {
    return packagedb();
}

packageinfo package_of_packagedb(const inspector_string& name, const packagedb& db) {
    const std::string_view wanted(reinterpret_cast<const char*>(name.begin()), name.Bytes().Size());
    for (const std::unique_ptr<pkginfoItem>& record : db.Generation()->packages)
        if (record->instance == wanted) return packageinfo(db.Generation(), *record);
    throw NoSuchObject();
}
