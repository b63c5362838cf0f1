// The first "latest packages of ips image" of a new image value over a generated image catalog
// of 100,000 versions (10,000 package stems of ten versions each, listed out of order), which
// reads, orders and numbers the whole catalog, beside `jq length` on the same file. Reports
// milliseconds per run and the catalog's bytes per second. The image is made below a new
// platform root under /tmp when the run starts and removed at its end.
#include "bench/ToolComparison.h"
#include "relevance/inspectors/ips/IpsImage.h"
#include "relevance/inspectors/ips/IpsIterators.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

constexpr int stemCount = 10000;
constexpr int versionsPerStem = 10;

const std::string& PlatformRoot() {
    static const benchtools::BenchFolder folder("zel-ips-bench");
    static const std::string root = [] {
        const std::string image = folder.Path() + "/var/pkg";
        std::filesystem::create_directories(image + "/state/known");
        std::ofstream(image + "/pkg5.image") << "[image]\nversion = 3\n";
        std::ofstream out(image + "/state/known/catalog.base.C", std::ios::binary);
        out << "{\"_SIGNATURE\": {\"sha-1\": \"0\"}, \"solaris\": {";
        for (int s = 0; s < stemCount; ++s) {
            out << (s ? ", " : "") << "\"group" << s % 97 << "/package" << s << "\": [";
            for (int v = 0; v < versionsPerStem; ++v) {
                const int minor = (v * 7) % versionsPerStem; // out of order
                out << (v ? ", " : "") << "{\"signature-sha-1\": \"" << std::hex << s * 31 + v
                    << std::dec << "\", \"version\": \"1." << minor << "." << s % 13
                    << ",5.11-0.175.3." << minor << ":2015111" << minor
                    << "T210437Z\", \"metadata\": {\"states\": [0" << (minor == 3 ? ", 2" : "")
                    << "]}}";
            }
            out << "]";
        }
        out << "}}";
        if (!out.flush()) throw std::runtime_error("cannot write the catalog");
        return folder.Path();
    }();
    return root;
}

void BM_FirstLatestPackagesBesideJq(benchmark::State& state) {
    const std::string& root = PlatformRoot();
    ::setenv("ZEL_PLATFORM_ROOT", root.c_str(), 1);
    const std::string catalog = root + "/var/pkg/state/known/catalog.base.C";
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(catalog));
    benchtools::CompareWithTool(state, "jq length", catalog, bytes, [] {
        const ips_image image{ConstData()};
        ips_package_list_iterator<imageCatalogFolder, latestVersions, ipsImageKind> latest;
        int count = 0;
        try {
            for (ips_versioned_package_insp p = latest.First(Of{}, image);;
                 p = latest.Next(Of{}, image))
                ++count;
        } catch (const NoSuchObject&) {
        }
        if (count != stemCount) throw std::runtime_error("not one latest version per package");
        return count;
    });
}

BENCHMARK(BM_FirstLatestPackagesBesideJq)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
