// What the benchmarks that time our code beside an outside command share: a new folder under /tmp
// for their data (removed with its contents at the end), a large input file made in one, the mean
// time of a command, and the comparison that times our work and the command the same number of
// times and reports the mean seconds of both and the ratio of their speeds (ours over the tool's:
// 1 is as fast, above 1 faster).
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace benchtools {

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

// Mean seconds of `runs` runs of the tool on the file; negative when the tool fails.
inline double TimeTool(const std::string& tool, const std::string& path, std::int64_t runs) {
    return TimeCommand(tool + " '" + path + "' > /dev/null", runs);
}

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

// A file named `name` in a new temporary folder whose prefix is `folderPrefix`, its content
// written by `write`.
class TemporaryInputFile {
public:
    TemporaryInputFile(const std::string& folderPrefix, const std::string& name,
                       const std::function<void(std::ofstream&)>& write)
        : folder_(folderPrefix), path_(folder_.Path() + "/" + name) {
        std::ofstream out(path_, std::ios::binary);
        write(out);
        if (!out.flush()) throw std::runtime_error("cannot write " + path_);
    }

    const std::string& Path() const { return path_; }

private:
    BenchFolder folder_;
    std::string path_;
};

// Runs `ours` once to warm the caches, then in the benchmark's loop; sets "ours_s" and answers
// the mean seconds.
template <class Ours>
double TimeOurs(benchmark::State& state, Ours ours) {
    ours();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ours());
        seconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    const double mean = seconds / static_cast<double>(state.iterations());
    state.counters["ours_s"] = mean;
    return mean;
}

// Sets "<tool>_s" and "ratio" from the tool's mean seconds (negative: it failed) and ours.
inline void ReportTool(benchmark::State& state, const std::string& tool, double theirs,
                       double ours) {
    if (theirs < 0) {
        state.SkipWithError((tool + " failed").c_str());
        return;
    }
    state.counters[tool + "_s"] = theirs;
    state.counters["ratio"] = theirs / ours;
}

// Times `once` for every iteration of `state`, then the shell command as many times.
template <class Once>
void CompareWithCommand(benchmark::State& state, const std::string& tool,
                        const std::string& command, Once once) {
    const double ours = TimeOurs(state, once);
    ReportTool(state, tool, TimeCommand(command, state.iterations()), ours);
}

// Times `ours` as TimeOurs does, then the tool (when one is named) on the file as many times, and
// reports `bytes` per iteration. Answers our mean seconds.
template <class Ours>
double CompareWithTool(benchmark::State& state, const std::string& tool, const std::string& path,
                       std::int64_t bytes, Ours ours) {
    const double mean = TimeOurs(state, ours);
    state.SetBytesProcessed(state.iterations() * bytes);
    if (!tool.empty()) ReportTool(state, tool, TimeTool(tool, path, state.iterations()), mean);
    return mean;
}

} // namespace benchtools
