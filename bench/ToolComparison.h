// What the benchmarks that time our code beside an outside command share: a new folder under /tmp
// for their data (removed with its contents at the end), a large input file made in one, the mean
// time of a command, and the comparison that times our work and the command the same number of
// times and reports the mean seconds of both and the ratio of their speeds (ours over the tool's:
// 1 is as fast, above 1 faster), and a program run as a script runs it, its output read from a
// pipe, and the process's own memory figures.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace benchtools {

// A memory figure of this process from /proc/self/status in kB ("VmRSS:" the resident set,
// "VmHWM:" its peak), 0 when unknown.
inline double StatusKB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size()));
    return 0;
}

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

// The median of `values` (not empty).
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Pins this process, and so every program it starts from now on, to the first processor it may
// run on, so that a program and its peer run on the same core; answers that processor's number.
inline int PinToOneCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        throw std::runtime_error("cannot read the processor affinity");
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0)
            throw std::runtime_error("cannot pin to one processor");
        return cpu;
    }
    throw std::runtime_error("no processor to run on");
}

// Runs the program with standard input and standard error on /dev/null and its standard output
// into a pipe that is read to its end, then waits for it; answers the number of bytes it wrote.
// Throws when it cannot start, or when it does not exit with status 0 unless `anyStatus`.
inline std::size_t RunIntoPipe(std::vector<std::string> arguments, bool anyStatus = false) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    std::size_t bytes = 0;
    char block[65536];
    for (ssize_t got; (got = ::read(pipeEnds[0], block, sizeof block)) > 0;)
        bytes += static_cast<std::size_t>(got);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || (!anyStatus && WEXITSTATUS(status) != 0))
        throw std::runtime_error(arguments[0] + " failed");
    return bytes;
}

} // namespace benchtools
