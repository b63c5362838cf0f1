// The process table under the shapes a local user controls: one pass over N paths of one tracked
// program name (2,000, 8,000 and 16,000) with usage summaries on, the usage summary of that name
// and the statistics written at the end; and the memory the table holds after a user has run
// 102,000 programs of 993-byte paths.
//
// The pass cases come in two shapes, chosen by the second argument: 0, path tracking on (every
// path its own record, compared ignoring case); 1, path tracking off with executables of N
// different sizes (every size its own record). `BM_PassWhileRunning` is a pass in which every
// instance keeps running (the statistics step alone), `BM_PassLaunchOrEnd` one in which all of
// them start or all end (the statistics step and the write of the name's file of N records),
// `BM_AppUsage` the usage summary of the name (its file and live entries merged), and
// `BM_SerializeStatistics` the write of the running programs' statistics that the agent makes as
// it stops. The programs are described to the table through its process lister, as the tests do;
// the clock is the table's hook, one second per pass. No outside tool keeps this table: the
// figures are compared with those of an earlier build of the same benchmark.
//
// `BM_PassOverPathsOfFixedHash` is a pass over 4,000 running programs of names of their own, with
// summaries off: with the second argument 0 ordinary paths, with 1 paths whose std::hash (fixed,
// so that a user can search for such paths offline) agrees in the bits that pick an index slot.
//
// `BM_TableFedManyPrograms` feeds 102,000 programs of 993-byte paths, 1,000 at a time, each batch
// ending as the next starts, and reports the entries kept, the memory the table counts itself
// (`table_MB`; every figure in MiB), the heap it holds above the heap before (`heap_MB`, from
// mallinfo2), the resident size above the idle size (`rss_MB`) and the anonymous part of it
// (`anon_MB`: the rest is pages of the program's own code first run), and that part again once
// malloc_trim gave back what it could (`anon_trimmed_MB`).
#include "ToolComparison.h"

#include "agent/main/ProcessStatFiles.h"
#include "agent/main/ProcessTable.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "foundation/core/textview/StdTextViews.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::int64_t cSecond = 1000000;
Instant fakeNow(1700000000 * cSecond);

UStringRef<UTF8> Ref(const std::string& text) {
    return StdToUTF8Ref(text);
}

// A settings file and a statistics folder of their own, and the table with summaries on for the
// program "tracked".
class UsageSetUp {
public:
    explicit UsageSetUp(bool pathTracking) : folder_("zelbench-processes") {
        ConfigFilePaths paths;
        for (std::string* path : {&paths.client, &paths.relay, &paths.pluginPortal, &paths.server,
                                  &paths.reportsServer, &paths.webUIService})
            *path = folder_.Path() + "/" + std::filesystem::path(*path).filename().string();
        std::ofstream(paths.client).flush();
        UseConfigFiles(paths);
        configobfuscator::PasswordFilePaths passwords;
        passwords.client = folder_.Path() + "/zelclient.obf";
        configobfuscator::UsePasswordFiles(passwords);
        Set("EnableAppUsageSummary", "1");
        Set("EnableAppUsageSummaryPath", pathTracking ? "1" : "0");
        Set("EnableAppUsageSummaryApps", "+:tracked:");
        std::filesystem::create_directory(Statistics());
        SetProcessTableClock([] { return fakeNow; });
        Table().RefreshConfigurationStatistics(FileLocation(Ref(Statistics())));
    }
    ~UsageSetUp() {
        // Summaries off first, so that forgetting every entry writes nothing.
        Table().RefreshConfigurationStatistics(FileLocation());
        Table().SetProcessLister([](const auto&) {});
        Table().BeginLoop();
        Table().SetMaxEndedEntries(0);
        Table().BeginLoop();
        Table().SetMaxEndedEntries(ProcessTable::cMaxEndedEntries);
        Table().SetProcessLister(nullptr);
        SetProcessTableClock(nullptr);
    }

    static ProcessTable& Table() { return ProcessTable::TheProcessTable(); }
    std::string Statistics() const { return folder_.Path() + "/UsageData"; }
    std::string Programs() const { return folder_.Path() + "/programs"; }

    // One pass with `running` as the running processes, a second after the last.
    static void Pass(const std::vector<std::string>& running) {
        fakeNow = fakeNow + TimeInterval(cSecond);
        Table().SetProcessLister([&running](const auto& found) {
            for (const std::string& path : running)
                found(Ref(path));
        });
        Table().BeginLoop();
    }

private:
    static void Set(const std::string& name, const std::string& value) {
        const std::string key =
            "Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_UsageManager_" + name;
        SetRegString(0, Ref(key), Ref("value"), Ref(value));
    }

    benchtools::BenchFolder folder_;
};

// `count` paths of the program "tracked": with shape 1 each an executable of a size of its own.
std::vector<std::string> TrackedPaths(const UsageSetUp& setUp, std::int64_t count, int shape) {
    std::vector<std::string> paths;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string folder = setUp.Programs() + "/" + std::to_string(i);
        paths.push_back(folder + "/tracked");
        if (shape != 1) continue;
        std::filesystem::create_directories(folder);
        std::ofstream(paths.back()).flush();
        std::filesystem::resize_file(paths.back(), static_cast<std::uintmax_t>(i + 1));
    }
    return paths;
}

void BM_PassWhileRunning(benchmark::State& state) {
    const UsageSetUp setUp(state.range(1) == 0);
    const std::vector<std::string> paths = TrackedPaths(setUp, state.range(0), state.range(1));
    UsageSetUp::Pass(paths);
    for (auto _ : state)
        UsageSetUp::Pass(paths);
    state.counters["entries"] = UsageSetUp::Table().GetProcessCount();
}

void BM_PassLaunchOrEnd(benchmark::State& state) {
    const UsageSetUp setUp(state.range(1) == 0);
    const std::vector<std::string> paths = TrackedPaths(setUp, state.range(0), state.range(1));
    const std::vector<std::string> none;
    UsageSetUp::Pass(paths);
    UsageSetUp::Pass(none);
    bool running = false;
    for (auto _ : state) {
        running = !running;
        UsageSetUp::Pass(running ? paths : none);
    }
    state.counters["entries"] = UsageSetUp::Table().GetProcessCount();
}

void BM_AppUsage(benchmark::State& state) {
    const UsageSetUp setUp(state.range(1) == 0);
    const std::vector<std::string> paths = TrackedPaths(setUp, state.range(0), state.range(1));
    UsageSetUp::Pass(paths);
    UsageSetUp::Pass(paths);
    std::uint32_t records = 0;
    for (auto _ : state) {
        ProcessStatImage* image = nullptr;
        std::uint32_t running = 0;
        if (!UsageSetUp::Table().GetAppUsage(
                Ref("tracked"), image, records, running,
                [](unsigned bytes) { return std::calloc(bytes, 1); })) {
            state.SkipWithError("no usage summary");
            return;
        }
        FreeProcessStatImagePaths(*image, records);
        std::free(image);
    }
    state.counters["records"] = records;
}

void BM_SerializeStatistics(benchmark::State& state) {
    const UsageSetUp setUp(state.range(1) == 0);
    const std::vector<std::string> paths = TrackedPaths(setUp, state.range(0), state.range(1));
    UsageSetUp::Pass(paths);
    for (auto _ : state) {
        state.PauseTiming();
        UsageSetUp::Pass(paths);
        state.ResumeTiming();
        UsageSetUp::Table().SerializeStatistics();
    }
}

void PassArguments(benchmark::internal::Benchmark* benchmark) {
    for (const int shape : {0, 1})
        for (const int count : {2000, 8000, 16000})
            benchmark->Args({count, shape});
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PassWhileRunning)->Apply(PassArguments);
BENCHMARK(BM_PassLaunchOrEnd)->Apply(PassArguments);
BENCHMARK(BM_AppUsage)->Apply(PassArguments);
BENCHMARK(BM_SerializeStatistics)->Apply(PassArguments)->Iterations(1);

// `count` paths of programs of names of their own. When `colliding`, each path's fixed hash (the
// one std::hash gives any program, which a user can work out offline) agrees with the first's in
// the bits that pick a slot of a table of `count` entries: a suffix is tried until it does.
std::vector<std::string> OwnNamedPaths(std::int64_t count, bool colliding) {
    std::size_t mask = 1;
    while (mask < static_cast<std::size_t>(count) * 4)
        mask *= 2;
    --mask;
    std::vector<std::string> paths;
    std::string path = "/home/user/programs/program-";
    const std::size_t prefix = path.size();
    std::size_t target = 0;
    for (std::uint64_t suffix = 0; static_cast<std::int64_t>(paths.size()) < count; ++suffix) {
        char digits[24];
        path.resize(prefix);
        path.append(digits, static_cast<std::size_t>(
                                std::snprintf(digits, sizeof digits, "%016llx",
                                              static_cast<unsigned long long>(suffix))));
        const std::size_t slot = std::hash<std::string_view>()(path) & mask;
        if (paths.empty()) target = slot;
        if (!colliding || slot == target) paths.push_back(path);
    }
    return paths;
}

// One pass over `count` running programs of names of their own, with summaries off: each one's
// path looked up in the table. With the second argument 1 the paths collide under the fixed hash.
void BM_PassOverPathsOfFixedHash(benchmark::State& state) {
    const UsageSetUp setUp(false);
    UsageSetUp::Table().RefreshConfigurationStatistics(FileLocation());
    const std::vector<std::string> paths = OwnNamedPaths(state.range(0), state.range(1) == 1);
    UsageSetUp::Pass(paths);
    for (auto _ : state)
        UsageSetUp::Pass(paths);
    state.counters["entries"] = UsageSetUp::Table().GetProcessCount();
}
BENCHMARK(BM_PassOverPathsOfFixedHash)
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond);

// The bytes the heap hands out now.
double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void BM_TableFedManyPrograms(benchmark::State& state) {
    constexpr int cPrograms = 102000;
    constexpr int cPerPass = 1000;
    constexpr std::size_t cPathBytes = 993;
    const std::string folders = "/home/user/" + std::string(700, 'd') + "/";
    // Made in place in `path`, as the agent reads a process's path into a buffer of its own.
    const auto makePath = [&](std::string& path, int i) {
        path.assign(folders);
        path.append("program-");
        char number[16];
        path.append(number,
                    static_cast<std::size_t>(std::snprintf(number, sizeof number, "%d-", i)));
        path.resize(cPathBytes, 'n');
    };
    for (auto _ : state) {
        state.PauseTiming();
        const UsageSetUp setUp(false);
        UsageSetUp::Table().RefreshConfigurationStatistics(FileLocation());
        malloc_trim(0);
        const double idleHeap = HeapBytes();
        const double idleRSS = benchtools::StatusKB("VmRSS:");
        const double idleAnon = benchtools::StatusKB("RssAnon:");
        state.ResumeTiming();
        // Each pass makes its thousand paths as it lists them, so that the holder holds no more
        // than one.
        for (int first = 0; first < cPrograms; first += cPerPass) {
            fakeNow = fakeNow + TimeInterval(cSecond);
            UsageSetUp::Table().SetProcessLister([&](const auto& found) {
                std::string path;
                path.reserve(cPathBytes);
                for (int i = first; i < first + cPerPass; ++i) {
                    makePath(path, i);
                    found(Ref(path));
                }
            });
            UsageSetUp::Table().BeginLoop();
        }
        UsageSetUp::Pass({});
        state.PauseTiming();
        state.counters["entries"] = UsageSetUp::Table().GetProcessCount();
        state.counters["table_MB"] =
            static_cast<double>(UsageSetUp::Table().MemoryBytes()) / 1048576.0;
        state.counters["heap_MB"] = (HeapBytes() - idleHeap) / 1048576.0;
        state.counters["rss_MB"] = (benchtools::StatusKB("VmRSS:") - idleRSS) / 1024.0;
        state.counters["anon_MB"] = (benchtools::StatusKB("RssAnon:") - idleAnon) / 1024.0;
        malloc_trim(0);
        state.counters["anon_trimmed_MB"] = (benchtools::StatusKB("RssAnon:") - idleAnon) / 1024.0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableFedManyPrograms)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
