// The download cache's cleanup of 10,000 files of mixed ages (4 KiB each, 40 MB) down to its
// limit of 20 MiB, beside the same work in the shell: find listing times and sizes, sort by time,
// and xargs rm of the oldest half. Each run starts from a fresh copy of the files.
#include "bench/ToolComparison.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "foundation/core/textview/StdTextViews.h"

#include <sys/time.h>

#include <ctime>
#include <fstream>
#include <string>

namespace {

constexpr int fileCount = 10000;
constexpr std::size_t fileSize = 4096;

// The files, each last used between 2 and 31 days ago, in an order unrelated to their names.
void MakeFiles(const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string content(fileSize, 'x');
    const std::time_t now = std::time(nullptr);
    for (int i = 0; i < fileCount; ++i) {
        const std::string path = folder + "/sha256_" + std::to_string(i);
        std::ofstream(path, std::ios::binary) << content;
        const std::time_t age = 2 * 86400 + static_cast<std::time_t>((i * 7919) % 2592000);
        const struct timeval times[2] = {{now - age, 0}, {now - age, 0}};
        ::utimes(path.c_str(), times);
    }
}

void BM_CleanDownloadCacheBesideFindSortRm(benchmark::State& state) {
    const benchtools::BenchFolder folder("zel-download-cache");
    const std::string cache = folder.Path() + "/__Cache";
    const std::string downloads = cache + "/Downloads";
    ClientDownloadManager manager;
    double ours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MakeFiles(downloads);
        manager.SetCacheLoc(FileLocation(StdToUTF8Ref(cache)));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        manager.CleanDownloadCache();
        ours += benchtools::Seconds(std::chrono::steady_clock::now() - start);
    }
    ours /= static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours;
    // The same cut in the shell: the oldest files until 20 MiB are left.
    const std::string command =
        "find '" + downloads + "' -type f -printf '%T@ %s %p\\n' | sort -n | head -n " +
        std::to_string(fileCount - (20 * 1048576) / fileSize) + " | cut -d' ' -f3 | xargs rm";
    double theirs = 0;
    for (std::int64_t i = 0; i < state.iterations(); ++i) {
        MakeFiles(downloads);
        const double seconds = benchtools::TimeCommand(command, 1);
        if (seconds < 0) {
            theirs = -1;
            break;
        }
        theirs += seconds;
    }
    benchtools::ReportTool(state, "find-sort-rm",
                           theirs < 0 ? theirs : theirs / static_cast<double>(state.iterations()),
                           ours);
    state.SetItemsProcessed(state.iterations() * fileCount);
}

} // namespace

BENCHMARK(BM_CleanDownloadCacheBesideFindSortRm)->Unit(benchmark::kMillisecond)->Iterations(3);
