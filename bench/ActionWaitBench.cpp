// Actions that wait for a program, run by the agent program as installed against the loopback
// relay (bench/AgentHarness.h). BM_WaitActions: N actions of the current kind, each "wait
// /bin/true", alone on the action site or beside 3,000 content messages that are not actions,
// become relevant together once the agent is at rest (a file they test appears); it reports the
// seconds per action from that moment until the agent log holds N "ending action" lines, the
// seconds to the first start, the agent's processor time per action, and beside them the seconds
// per run of the same /bin/true run N times by a shell loop, for scale. BM_RepeatedActions: 100
// actions of the older kind whose relevance stays true after they run, which the agent takes
// again on every walk of its relevant actions; it counts the runs by the agent log's "starting
// action" lines and reports the agent's processor milliseconds per run over runs 1-100 and over
// the last hundred of ZEL_BENCH_REPEAT_RUNS runs (3,000 by default; 10,000 for a longer look)
// and over all of them, the ratio of the first two (late over early: 1 when a run's cost does not
// grow with the runs before it), the kilobytes the agent writes per run over the same two stretches
// (a measure of its work that the machine's load does not move), the runs a second and the agent's
// share of a processor. Needs root (the mount namespace).
#include "bench/AgentHarness.h"
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace agentbench;

constexpr const char* cGoFile = "/var/opt/ZELBench/go";

// How often the log holds `text`.
std::size_t Count(const std::string& log, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos;
         at = log.find(text, at + text.size()))
        ++count;
    return count;
}

// Seconds per run of /bin/true run `count` times by a shell loop.
double ShellSecondsPerRun(int count) {
    const std::string loop = "/bin/sh -c 'i=0; while [ $i -lt " + std::to_string(count) +
                             " ]; do /bin/true; i=$((i+1)); done'";
    return benchtools::TimeCommand(loop, 1) / count;
}

void BM_WaitActions(benchmark::State& state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root for the private mount namespace");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchtools::BenchFolder folder("zel-action-wait");
        std::unique_ptr<Relay> relay;
        std::string why;
        const pid_t agent =
            StartAtRest(folder,
                        ActionContent(count, true, std::string("exists file \"") + cGoFile + "\"",
                                      "wait /bin/true", static_cast<int>(state.range(1))),
                        relay, why);
        if (agent < 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        // At rest: the evaluation has gone idle again after the first report.
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpuBefore = CpuSeconds(agent);
        fs::create_directories(folder.Path() + "/var-opt/ZELBench");
        std::ofstream(folder.Path() + "/var-opt/ZELBench/go") << "go\n";
        const auto relevant = Clock::now();
        auto firstStart = relevant;
        bool started = false;
        const auto limit = relevant + std::chrono::seconds(30 + 5 * count);
        std::size_t ended = 0;
        while (Clock::now() < limit) {
            const std::string log = AgentLog(folder.Path());
            if (!started && log.find(") starting action") != std::string::npos) {
                started = true;
                firstStart = Clock::now();
            }
            ended = Count(log, ") ending action");
            if (ended >= static_cast<std::size_t>(count)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const double seconds = benchtools::Seconds(Clock::now() - relevant);
        const double cpu = CpuSeconds(agent) - cpuBefore;
        Stop(agent);
        if (ended < static_cast<std::size_t>(count)) {
            state.SkipWithError(
                ("only " + std::to_string(ended) + " of the actions ended").c_str());
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["s_per_action"] = seconds / count;
        state.counters["to_first_start_s"] = benchtools::Seconds(firstStart - relevant);
        state.counters["cpu_ms_per_action"] = 1000 * cpu / count;
        state.counters["shell_s_per_run"] = ShellSecondsPerRun(count);
    }
}

// Counts a text in the agent log as the log grows. The agent moves a full day's log aside once
// and deletes it the next time, so each log file is followed by its inode and kept open while
// it is read: what was written to it before it was moved or deleted is still counted, and each
// byte once (a run of thousands of actions makes a log too long to read again at every look).
class LogCounter {
public:
    LogCounter(std::string root, std::string text)
        : folder_(std::move(root) + "/var-opt/ZELClient/__ZELData/__Global/Logs"),
          text_(std::move(text)) {}
    ~LogCounter() {
        for (auto& [inode, file] : files_)
            ::close(file.fd);
    }
    LogCounter(const LogCounter&) = delete;
    LogCounter& operator=(const LogCounter&) = delete;

    // The occurrences in the log as it stands now.
    std::size_t Now() {
        // A deleted file is read to its end and let go first: its inode may be a new file's.
        for (auto file = files_.begin(); file != files_.end();) {
            Read(file->second);
            struct stat status {};
            const bool gone = ::fstat(file->second.fd, &status) != 0 || status.st_nlink == 0;
            if (gone) ::close(file->second.fd);
            file = gone ? files_.erase(file) : std::next(file);
        }
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder_, error)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".log" && extension != ".bkg") continue;
            // The inode of what was opened: the name may have moved on since the listing.
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            struct stat status {};
            if (fd < 0) continue;
            if (::fstat(fd, &status) != 0 || files_.count(status.st_ino) != 0) {
                ::close(fd);
                continue;
            }
            Read(files_[status.st_ino] = Followed{fd, {}});
        }
        return count_;
    }

private:
    struct Followed {
        int fd = -1;
        std::string partial;
    };

    // What the file gained since the last look; whole lines only, so that a line being written
    // is counted once it ends.
    void Read(Followed& file) {
        char buffer[65536];
        for (ssize_t got; (got = ::read(file.fd, buffer, sizeof buffer)) > 0;)
            file.partial.append(buffer, static_cast<std::size_t>(got));
        const std::size_t lineEnd = file.partial.rfind('\n');
        if (lineEnd == std::string::npos) return;
        count_ += Count(file.partial.substr(0, lineEnd + 1), text_);
        file.partial.erase(0, lineEnd + 1);
    }

    std::string folder_, text_;
    std::map<ino_t, Followed> files_;
    std::size_t count_ = 0;
};

// The bytes the process has written through system calls (files, the log, sockets), from
// /proc/PID/io; 0 when that cannot be read.
double WrittenBytes(pid_t pid) {
    std::istringstream lines(ReadText("/proc/" + std::to_string(pid) + "/io"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("wchar:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

// The agent's processor seconds and written bytes when it had made a given number of runs.
struct RunMark {
    std::size_t runs = 0;
    double cpu = 0;
    double written = 0;
    Clock::time_point at;
};

RunMark MarkNow(pid_t agent, std::size_t runs) {
    return {runs, CpuSeconds(agent), WrittenBytes(agent), Clock::now()};
}

// Waits until `counter` has counted `runs` runs since `base` runs; false when the agent ended or
// `limit` passed first.
bool WaitForRuns(pid_t agent, LogCounter& counter, std::size_t base, std::size_t runs,
                 Clock::time_point limit, RunMark& mark) {
    while (Clock::now() < limit) {
        const std::size_t now = counter.Now() - base;
        if (now >= runs) {
            mark = MarkNow(agent, now);
            return true;
        }
        int status = 0;
        if (::waitpid(agent, &status, WNOHANG) == agent) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Processor milliseconds and written kilobytes per run between two marks.
double MsPerRun(const RunMark& from, const RunMark& to) {
    return to.runs > from.runs ? 1000 * (to.cpu - from.cpu) / double(to.runs - from.runs) : 0;
}
double KBPerRun(const RunMark& from, const RunMark& to) {
    return to.runs > from.runs ? (to.written - from.written) / 1024 / double(to.runs - from.runs)
                               : 0;
}

void BM_RepeatedActions(benchmark::State& state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root for the private mount namespace");
        return;
    }
    const char* text = std::getenv("ZEL_BENCH_REPEAT_RUNS");
    const std::size_t last = text != nullptr && std::atoi(text) >= 200 ? std::atoi(text) : 3000;
    for (auto _ : state) {
        benchtools::BenchFolder folder("zel-action-repeat");
        std::unique_ptr<Relay> relay;
        std::string why;
        const pid_t agent =
            StartAtRest(folder, ActionContent(100, false, "true", "wait /bin/true"), relay, why);
        if (agent < 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        LogCounter counter(folder.Path(), ") starting action");
        const std::size_t base = counter.Now();
        const RunMark start = MarkNow(agent, 0);
        // Far more than the runs take at even a second a run.
        const auto limit = Clock::now() + std::chrono::seconds(60 + last);
        RunMark early, lateStart, lateEnd;
        const bool reached = WaitForRuns(agent, counter, base, 100, limit, early) &&
                             WaitForRuns(agent, counter, base, last - 100, limit, lateStart) &&
                             WaitForRuns(agent, counter, base, last, limit, lateEnd);
        const std::size_t made = counter.Now() - base;
        Stop(agent);
        if (!reached) {
            state.SkipWithError(
                ("only " + std::to_string(made) + " runs of " + std::to_string(last) + " were made")
                    .c_str());
            return;
        }
        const double wall = benchtools::Seconds(lateEnd.at - start.at);
        state.SetIterationTime(wall);
        const double earlyMs = MsPerRun(start, early), lateMs = MsPerRun(lateStart, lateEnd);
        state.counters["runs"] = static_cast<double>(lateEnd.runs);
        state.counters["runs_per_s"] = static_cast<double>(lateEnd.runs) / wall;
        state.counters["cpu_share_pct"] = 100.0 * (lateEnd.cpu - start.cpu) / wall;
        state.counters["cpu_ms_per_run"] = MsPerRun(start, lateEnd);
        state.counters["cpu_ms_per_run_first_100"] = earlyMs;
        state.counters["cpu_ms_per_run_last_100"] = lateMs;
        state.counters["x_last_over_first"] = earlyMs > 0 ? lateMs / earlyMs : 0;
        // The work a run does, free of the machine's load: what it writes.
        state.counters["written_kb_per_run_first_100"] = KBPerRun(start, early);
        state.counters["written_kb_per_run_last_100"] = KBPerRun(lateStart, lateEnd);
    }
}

BENCHMARK(BM_WaitActions)
    ->ArgNames({"actions", "others"})
    ->Args({1, 0})
    ->Args({20, 0})
    ->Args({100, 0})
    ->Args({20, 3000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_RepeatedActions)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
