// Hashing the large files that the kernel generates as they are read, through the crypto
// inspector context ("sha256 of file"), beside sha256sum on the same file: /proc/kallsyms and
// /proc/PID/maps of a helper process that holds many separate mappings. Such a file has no
// length to be known, and the kernel walks it from its start again for a read behind the place
// it last read to, so a reader that reads a byte twice takes time that grows with the square of
// the file's length. Each case runs ours and the tool in turn ZEL_BENCH_RUNS times (15 by
// default) on one pinned core and reports the medians of both and the ratio of their speeds
// (ours over the tool's: 1 is as fast, above 1 faster; the goal is at least 0.67).
#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int Runs() {
    const char* runs = std::getenv("ZEL_BENCH_RUNS");
    return runs != nullptr && std::atoi(runs) > 0 ? std::atoi(runs) : 15;
}

// A child process that holds `regions` mappings of one page each, every other one with another
// protection so that none merge: its /proc/PID/maps has a line for each. Killed when destroyed.
class ManyMappings {
public:
    explicit ManyMappings(int regions) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("cannot make a pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("cannot start the helper");
        if (pid_ == 0) {
            const long page = ::sysconf(_SC_PAGESIZE);
            for (int i = 0; i < regions; ++i)
                ::mmap(nullptr, static_cast<std::size_t>(page),
                       i % 2 ? PROT_READ : PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                       0);
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!started) throw std::runtime_error("the helper did not start");
    }
    ~ManyMappings() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ManyMappings(const ManyMappings&) = delete;
    ManyMappings& operator=(const ManyMappings&) = delete;

    std::string MapsPath() const { return "/proc/" + std::to_string(pid_) + "/maps"; }

private:
    pid_t pid_ = -1;
};

void HashBesideSha256sum(benchmark::State& state, const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) {
        state.SkipWithError((path + " cannot be read here").c_str());
        return;
    }
    benchtools::PinToOneCore();
    const OpenSSLCryptoInspectorContext context;
    const FileLocation location(EncodingCast<UStringRef<UTF8>>(path));
    const auto time = [](const auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return benchtools::Seconds(std::chrono::steady_clock::now() - start);
    };
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        for (int run = 0; run < Runs(); ++run) {
            ours.push_back(time([&] {
                benchmark::DoNotOptimize(context.HashFile(location, HashAlgorithm::sha256));
            }));
            theirs.push_back(time([&] { benchtools::RunIntoPipe({"sha256sum", path}); }));
        }
    }
    const double oursMedian = benchtools::Median(ours);
    const double theirsMedian = benchtools::Median(theirs);
    state.counters["ours_s"] = oursMedian;
    state.counters["sha256sum_s"] = theirsMedian;
    state.counters["ratio"] = theirsMedian / oursMedian;
}

void BM_Kallsyms(benchmark::State& state) {
    HashBesideSha256sum(state, "/proc/kallsyms");
}

void BM_MapsOfALargeProcess(benchmark::State& state) {
    const ManyMappings helper(static_cast<int>(state.range(0)));
    HashBesideSha256sum(state, helper.MapsPath());
}

} // namespace

BENCHMARK(BM_Kallsyms)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MapsOfALargeProcess)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
