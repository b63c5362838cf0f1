// The process-wide cache of the SVR4 package database: one record per package instance of the
// package directory that has a readable "pkginfo" file of at most 102400 bytes with any of the
// keys NAME, ARCH, VERSION, VENDOR, CATEGORY or PATCHLIST, and the sorted set of every patch id
// that the packages list.
//
// The cache is built on first use and rebuilt only when the relevance engine has cleared its
// inspector caches since the last build (EnableClearPackageCache) and the package directory's
// status-change time has moved since it was last looked at. The package directory is learned
// from the package-administration lookup of the agent's own package, "ZELagent".
//
// Each build makes a new generation and puts it in place only when the whole directory has been
// read; a build that fails part-way leaves the previous generation, and the next refresh tries
// again. Values hold a share of the generation they were made from.
//
// Threads: the engine lets several threads evaluate at once and any of them clear the caches, so
// the cache state is guarded by one mutex, held for a whole refresh, and the flag that a cache
// clear sets is atomic (the clear does not wait for a refresh). A generation never changes once
// it is in place, so values read it without a lock.
#pragma once

#include "foundation/core/time/Instant.h"
#include "relevance/inspectors/svr4/PackageLines.h"
#include "relevance/inspectors/svr4/PackageRecord.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// One build of the cache: the records and the patch ids read from the package directory.
struct PackageCacheGeneration {
    std::string packageDir;     // the package directory path
    std::uint32_t changeTime{}; // its status-change time (seconds) when it was read
    // The records in the order in which the directory listing gave their folders.
    std::vector<std::unique_ptr<pkginfoItem>> packages;
    // The texts of every id of every record, and the distinct ids among them: each is the text of
    // the record that listed it first, and the list is in ascending order once the build is done.
    PatchIdStore patchIdTexts;
    std::vector<std::string_view> patchIds;

    // The stored id equal to `text` byte for byte, or none.
    std::optional<std::string_view> FindPatchId(std::string_view text) const;
    // Appends `id` (a text of patchIdTexts) to patchIds unless an equal id is there.
    void AddPatchId(std::string_view id);

private:
    // The ids of patchIds, so that finding one does not search the whole list.
    std::unordered_set<std::string_view> patchIdIndex;
};

// A share of one generation: the values made from it keep it alive, so that a rebuild, which puts
// a new generation in place, never frees what a value still reads.
using PackageCacheShare = std::shared_ptr<const PackageCacheGeneration>;

// A refresh of the cache for as long as it lives: its constructor brings the cache up to date
// and its Generation is the cache to read.
class PackageCacheBuilder {
public:
    // Refreshes the cache. Throws NoSuchObject when the package directory is not known or its
    // status cannot be read, or when it must be read and cannot be opened.
    PackageCacheBuilder();
    ~PackageCacheBuilder();
    PackageCacheBuilder(const PackageCacheBuilder&) = delete;
    PackageCacheBuilder& operator=(const PackageCacheBuilder&) = delete;

    // The cache as the refresh left it.
    PackageCacheShare Generation() const { return current; }

    // Reads the package directory into a new generation and puts it in place once the whole
    // directory has been read; false, with the cache as it was, when reading it fails part-way.
    // Throws NoSuchObject when the directory cannot be opened; an interruption of the
    // evaluation passes through, the cache again as it was.
    bool BuildPackageCache();

private:
    // Looks at the package directory and rebuilds the cache when it has changed; true when a
    // build completed.
    bool Refresh();
    // Reads the pkginfo file of the entry `name` of the package directory into `generation`.
    void ReadPackage(PackageCacheGeneration& generation, std::string_view name);

    std::unique_lock<std::mutex> lock;
    LineBuffer lineBuffer;
    PackageCacheShare current;
};

// The cache-clearing callback registered with the engine: allows the next refresh to look at the
// package directory again.
void EnableClearPackageCache(Instant& until, void* context);

// For tests: puts the cache back in its start-up state (directory not learned, nothing cached,
// a build allowed).
void ResetPackageCacheForTesting();
