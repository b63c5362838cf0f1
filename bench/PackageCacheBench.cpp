// Building the SVR4 package cache from a package directory of 2,000 packages whose PATCHLIST lines
// name 40,000 distinct patch ids, each id listed by two packages in no particular order, beside
// the shell pipeline that gathers the same distinct ids in sorted order (cat, sed, tr and
// sort -u). The directory is made below a new platform root under /tmp when the run starts and
// removed at its end; every build starts from an empty cache, as the first "pkgdb" of a process
// does.
#include "bench/ToolComparison.h"
#include "relevance/inspectors/svr4/PackageCache.h"
#include "relevance/inspectors/svr4/PackageLookup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

constexpr int packageCount = 2000;
constexpr int idCount = 40000;
constexpr int idsPerPackage = 2 * idCount / packageCount;

// Patch id `i`: 10,000 scattered bases of four revisions each.
std::string PatchId(int i) {
    char id[16];
    const long base = 100000 + (static_cast<long>(i / 4) * 7919) % 900000;
    std::snprintf(id, sizeof id, "%06ld-%02d", base, i % 4 + 1);
    return id;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// The platform root holding var/sadm/pkg with the agent's own package and the 2,000 others.
// Package p lists ids 20p .. 20p+39 (modulo the count), so that every id is listed twice.
const std::string& PlatformRoot() {
    static const benchtools::BenchFolder folder("zel-package-bench");
    static const std::string root = [] {
        const std::string packages = folder.Path() + "/var/sadm/pkg";
        std::filesystem::create_directories(packages + "/ZELagent");
        WriteFile(packages + "/ZELagent/pkginfo", "PKG=ZELagent\nNAME=ZEL agent\nVERSION=1.0\n");
        for (int p = 0; p < packageCount; ++p) {
            const std::string instance = "SUNWp" + std::to_string(p * 7 % packageCount);
            std::string text = "PKG=" + instance + "\nNAME=Package " + instance +
                               "\nARCH=sparc\nVERSION=11.10.0,REV=2005.01.21.15.53\n"
                               "VENDOR=Tarnel Systems\nCATEGORY=system\nBASEDIR=/\n"
                               "CLASSES=none\nPATCHLIST=";
            for (int k = 0; k < idsPerPackage; ++k) {
                // the ids of a line out of order
                const int i = (idsPerPackage / 2 * p + (k * 17) % idsPerPackage) % idCount;
                text += (k == 0 ? "" : " ") + PatchId(i);
            }
            text += "\nPSTAMP=bench\n";
            std::filesystem::create_directory(packages + "/" + instance);
            WriteFile(packages + "/" + instance + "/pkginfo", text);
        }
        return folder.Path();
    }();
    return root;
}

void BM_BuildPackageCacheBesideShellPipeline(benchmark::State& state) {
    const std::string& root = PlatformRoot();
    ::setenv("ZEL_PLATFORM_ROOT", root.c_str(), 1);
    const std::string command = "cat '" + root +
                                "'/var/sadm/pkg/*/pkginfo | sed -n "
                                "'s/^PATCHLIST=//p' | tr ' ' '\\n' | LC_ALL=C sort -u > /dev/null";
    benchtools::CompareWithCommand(state, "pipeline", command, [] {
        ResetPackageCacheForTesting();
        const packagedb db = packagedb_of_world();
        if (db.GetPatchIdCount() != idCount || db.GetCount() != packageCount + 1)
            throw std::runtime_error("the cache does not hold what the directory lists");
        return db.GetPatchIdCount();
    });
    state.SetItemsProcessed(state.iterations() * packageCount);
}

BENCHMARK(BM_BuildPackageCacheBesideShellPipeline)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
