// The getters and iterators of the SVR4 package and patch phrases: packages of the database and
// their pkginfo values, parameters read afresh from a package's pkginfo file, patch ids, and
// patches (runs of ids of one base) with their bases and revisions. Stored texts are handed out
// converted from the local character set to UTF-8; index strings compared with stored ids are
// converted to the local character set first.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/svr4/PackageLookup.h"
#include "relevance/inspectors/svr4/PackageValues.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// "string" of a pkginfo: the instance name, VERSION, NAME and VENDOR, each in double quotes, one
// blank apart. NoSuchObject when NAME, VERSION or VENDOR is absent.
inspector_string AsString(const packageinfo& package);

// The value of the first line of the package's pkginfo file that begins with `key` and "=", read
// afresh; leading blanks of the value stay. NoSuchObject when the file cannot be read, is larger
// than 102400 bytes or has no such line.
inspector_string param_of_packageinfo(const inspector_string& key, const packageinfo& package);

// The record's values; NoSuchObject when the value is absent.
inspector_string pkginst_of_packageinfo(const packageinfo& package);
inspector_string name_of_packageinfo(const packageinfo& package);
inspector_string arch_of_packageinfo(const packageinfo& package);
inspector_string version_of_packageinfo(const packageinfo& package);
inspector_string vendor_of_packageinfo(const packageinfo& package);
inspector_string catg_of_packageinfo(const packageinfo& package);

// The stored id equal to the index (in the local character set), cache-wide or of one package.
inspector_string patch_id_of_packagedb(const inspector_string& id, const packagedb& db);
inspector_string patch_id_of_packageinfo(const inspector_string& id, const packageinfo& package);

// The patch of the run of ids of the index's base (PatchRuns.h FindRun).
patch patch_of_packagedb(const inspector_string& id, const packagedb& db);
patch patch_of_packageinfo(const inspector_string& id, const packageinfo& package);

inspector_string base_of_patch(const patch& value);
// The revision of a patch's first or last id; NoSuchObject when the first id has no "-" or
// begins with one.
inspector_string least_revision_of_patch(const patch& value);
inspector_string greatest_revision_of_patch(const patch& value);
// The revision of the patch equal to the index (in the local character set).
inspector_string revision_of_patch(const inspector_string& revision, const patch& value);

// Every package of the database in cache order.
class packageinfo_iterator {
public:
    packageinfo First(const packagedb& db);
    packageinfo Next(const packagedb& db);

private:
    std::uint32_t index = 0;
};

// The sorted patch ids of the database or of one package (none without a patch list).
std::span<const std::string_view> PatchIdsOf(const packagedb& db);
std::span<const std::string_view> PatchIdsOf(const packageinfo& package);

// Every patch id of the object in ascending order.
template <class O>
class patch_id_list_iterator {
public:
    inspector_string First(const O& object) {
        position = 0;
        return Next(object);
    }
    inspector_string Next(const O& object);

private:
    std::size_t position = 0;
};
using patch_id_of_db_iterator = patch_id_list_iterator<packagedb>;
using patch_id_iterator = patch_id_list_iterator<packageinfo>;

// Every patch (run of ids) of the object in order.
template <class O>
class patch_run_iterator {
public:
    patch First(const O& object) {
        position = 0;
        return Next(object);
    }
    patch Next(const O& object);

private:
    std::size_t position = 0;
};
using patch_of_db_iterator = patch_run_iterator<packagedb>;
using patch_iterator = patch_run_iterator<packageinfo>;

// The revisions of a patch's ids in order; none when its first id has no "-" or begins with one.
class revision_iterator {
public:
    inspector_string First(const patch& value) {
        position = 0;
        return Next(value);
    }
    inspector_string Next(const patch& value);

private:
    std::size_t position = 0;
};
