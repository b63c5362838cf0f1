// What the benchmarks that time our code beside an outside command share: a new folder under
// /tmp for their data, removed at the end of the run, and the comparison that times our work and
// the command the same number of times and reports the mean seconds of both and the ratio of
// their speeds (ours over the tool's: 1 is as fast, above 1 faster).
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace benchtools {

// A new folder under /tmp named after `prefix`, removed with its contents when destroyed.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& prefix) {
        std::string folder = "/tmp/" + prefix + "-XXXXXX";
        if (!mkdtemp(folder.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = folder;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Mean seconds of `runs` runs of the shell command `command`; negative when it fails.
inline double TimeCommand(const std::string& command, std::int64_t runs) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < runs; ++i)
        if (std::system(command.c_str()) != 0) return -1;
    return Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(runs);
}

// Times `once` for every iteration of `state` (after one run that warms the caches), then the
// command as many times, and sets the counters ours_s, <tool>_s and ratio.
template <class Once>
void CompareWithCommand(benchmark::State& state, const std::string& tool,
                        const std::string& command, Once once) {
    once();
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(once());
        ours += Seconds(std::chrono::steady_clock::now() - start);
    }
    const double oursMean = ours / static_cast<double>(state.iterations());
    const double theirs = TimeCommand(command, state.iterations());
    if (theirs < 0) {
        state.SkipWithError((tool + " failed").c_str());
        return;
    }
    state.counters["ours_s"] = oursMean;
    state.counters[tool + "_s"] = theirs;
    state.counters["ratio"] = theirs / oursMean;
}

} // namespace benchtools
