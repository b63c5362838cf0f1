// What the benchmarks that compare us with a command-line tool share: a large input file made in
// a new temporary folder (removed with its folder at the end), the mean time of the tool on it,
// and the comparison itself, which reports the mean seconds of both and the ratio of their
// speeds (ours over the tool's: 1 is as fast, above 1 faster).
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace benchtools {

inline double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Mean seconds of `runs` runs of the tool on the file; negative when the tool fails.
inline double TimeTool(const std::string& tool, const std::string& path, std::int64_t runs) {
    const std::string command = tool + " '" + path + "' > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < runs; ++i)
        if (std::system(command.c_str()) != 0) return -1;
    return Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(runs);
}

// A file named `name` in a new temporary folder whose prefix is `folderPrefix`, its content
// written by `write`.
class TemporaryInputFile {
public:
    TemporaryInputFile(const std::string& folderPrefix, const std::string& name,
                       const std::function<void(std::ofstream&)>& write) {
        std::string folder = "/tmp/" + folderPrefix + "-XXXXXX";
        if (!mkdtemp(folder.data())) throw std::runtime_error("cannot make a temporary folder");
        folder_ = folder;
        path_ = folder_ + "/" + name;
        std::ofstream out(path_, std::ios::binary);
        write(out);
        if (!out.flush()) throw std::runtime_error("cannot write " + path_);
    }
    ~TemporaryInputFile() {
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    TemporaryInputFile(const TemporaryInputFile&) = delete;
    TemporaryInputFile& operator=(const TemporaryInputFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

// Runs `ours` once to bring the file into the page cache, then in the benchmark's loop, then the
// tool (when one is named) as many times; reports "ours_s", "<tool>_s" and "ratio", and `bytes`
// per iteration. Answers our mean seconds.
template <class Ours>
double CompareWithTool(benchmark::State& state, const std::string& tool, const std::string& path,
                       std::int64_t bytes, Ours ours) {
    ours();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ours());
        seconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    const double mean = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["ours_s"] = mean;
    if (tool.empty()) return mean;
    const double theirs = TimeTool(tool, path, state.iterations());
    if (theirs < 0) {
        state.SkipWithError((tool + " failed").c_str());
        return mean;
    }
    state.counters[tool + "_s"] = theirs;
    state.counters["ratio"] = theirs / mean;
    return mean;
}

} // namespace benchtools
