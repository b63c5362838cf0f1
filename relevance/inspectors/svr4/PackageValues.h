// The relevance values over the SVR4 package cache: "pkgdb" (packagedb, the database as the
// cache holds it), "pkginfo" (packageinfo, one package record) and "patch" (one run of ids of a
// sorted id list that share a base). Each value reads the cache generation it was made from.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/inspectors/svr4/PackageCache.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class packageinfo;

class packagedb {
public:
    static constexpr const char* inspectorTypeName = "pkgdb";

    // Refreshes the cache (PackageCacheBuilder) and takes the result. Throws NoSuchObject when
    // the refresh does, or when nothing has been cached.
    packagedb();

    std::uint32_t GetCount() const;
    // The record at `index` in cache order; NoSuchObject when the index is not below the count.
    packageinfo GetElement(std::uint32_t index) const;
    std::string_view GetPackageDir() const;
    // The distinct patch ids of all packages, in ascending byte order.
    const std::vector<std::string_view>& GetPatchIdArray() const;
    std::uint32_t GetPatchIdCount() const;
    // The id at `index`; NoSuchObject when the index is not below the count.
    std::string_view GetPatchId(std::uint32_t index) const;
    std::uint32_t GetPackageDirChangeTime() const;

    const PackageCacheShare& Generation() const { return generation; }

private:
    PackageCacheShare generation;
};

// The package directory path's bytes, then the four bytes of its change time as cached.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const packagedb& db);

class packageinfo {
public:
    static constexpr const char* inspectorTypeName = "pkginfo";

    packageinfo(PackageCacheShare generation, const pkginfoItem& record)
        : generation(std::move(generation)), record(&record) {}

    const pkginfoItem& Record() const { return *record; }
    const PackageCacheShare& Generation() const { return generation; }

private:
    PackageCacheShare generation;
    const pkginfoItem* record;
};

class patch {
public:
    static constexpr const char* inspectorTypeName = "patch";

    // The run `ids` (at least one id) of a sorted id list of `generation`.
    patch(PackageCacheShare generation, std::span<const std::string_view> ids)
        : generation(std::move(generation)), ids(ids) {}

    std::span<const std::string_view> Ids() const { return ids; }
    std::string_view First() const { return ids.front(); }
    const PackageCacheShare& Generation() const { return generation; }

private:
    PackageCacheShare generation;
    std::span<const std::string_view> ids;
};
