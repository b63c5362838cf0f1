// Actions that wait for a program, run by the agent program as installed against the loopback
// relay (bench/AgentHarness.h). BM_WaitActions: N actions of the current kind, each "wait
// /bin/true", alone on the action site or beside 3,000 content messages that are not actions,
// become relevant together once the agent is at rest (a file they test appears); it reports the
// seconds per action from that moment until the agent log holds N "ending action" lines, the
// seconds to the first start, the agent's processor time per action, and beside them the seconds
// per run of the same /bin/true run N times by a shell loop, for scale. BM_RepeatedActions: 100
// actions of the older kind whose relevance stays true after they run, which the agent takes
// again on every walk of its relevant actions; over a window of ZEL_BENCH_WINDOW seconds (60 by
// default) it reports the runs, the runs a second, the agent's share of a processor and its
// processor milliseconds per run. Needs root (the mount namespace).
#include "bench/AgentHarness.h"
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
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

// The deployment generator's content: `count` actions with ids from 1 whose script is `script`;
// of the current kind (`current`) or of the older kind, relevant while `relevance` holds; beside
// them `others` content messages that are not actions.
std::string ActionContent(int count, bool current, const std::string& relevance,
                          const std::string& script, int others = 0) {
    std::string escaped;
    for (const char c : relevance) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    std::string list;
    for (int id = 1; id <= count; ++id) {
        list += std::string(list.empty() ? "" : ",") + "{\"id\": " + std::to_string(id) +
                ", \"subject\": \"Action " + std::to_string(id) + "\", \"relevance\": \"" +
                escaped + "\",";
        if (current)
            list += " \"headers\": [[\"x-tarnel-minimum-required-client-version\", \"9.0.0.0\"]],";
        list += " \"action\": {\"script\": \"" + script + "\"}}";
    }
    for (int id = 100001; id <= 100000 + others; ++id)
        list += ",{\"id\": " + std::to_string(id) +
                ", \"relevance\": \"exists folder \\\"/var/log\\\" or " + std::to_string(id) +
                " = 0\", \"body\": \"message\"}";
    return "[{\"tag\": \"actionsite\", \"versions\": [{\"files\": [{\"name\": \"Actions.zqv\", "
           "\"messages\": [" +
           list + "]}]}]}]";
}

// An agent installed in `folder` for a relay serving `content`, started and at rest after its
// first full report; -1 (with the reason in `why`) when it got no further.
pid_t StartAtRest(const benchtools::BenchFolder& folder, const std::string& content,
                  std::unique_ptr<Relay>& relay, std::string& why) {
    const std::string contentFile = folder.Path() + "/content.json";
    std::ofstream(contentFile, std::ios::binary) << content;
    relay =
        std::make_unique<Relay>(folder.Path(), std::vector<std::string>{"--content", contentFile});
    Install(folder.Path(), relay->Deployment());
    const std::string settingsFile = SettingsWith(relay->Deployment(), {}, folder.Path());
    const pid_t agent = StartAgent(folder.Path(), settingsFile);
    int ended = -1;
    if (!WaitForLog(folder.Path(), agent, "Full Report posted successfully",
                    std::chrono::minutes(3), ended)) {
        Stop(agent);
        why = Failure("the agent posted no report", ended, folder.Path());
        return -1;
    }
    return agent;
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

void BM_RepeatedActions(benchmark::State& state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root for the private mount namespace");
        return;
    }
    const char* text = std::getenv("ZEL_BENCH_WINDOW");
    const int window = text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 60;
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
        const std::size_t runsBefore = Count(AgentLog(folder.Path()), ") starting action");
        const double cpuBefore = CpuSeconds(agent);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(window));
        const double cpu = CpuSeconds(agent) - cpuBefore;
        const double wall = benchtools::Seconds(Clock::now() - start);
        const std::size_t runs = Count(AgentLog(folder.Path()), ") starting action") - runsBefore;
        Stop(agent);
        state.SetIterationTime(wall);
        state.counters["runs"] = static_cast<double>(runs);
        state.counters["runs_per_s"] = static_cast<double>(runs) / wall;
        state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
        state.counters["cpu_ms_per_run"] = runs > 0 ? 1000 * cpu / static_cast<double>(runs) : 0;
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
