// The system facts an inventory gathers, asked of ovk from one question file, beside the
// configuration-management agents a user would run for the same facts on this computer:
// `cf-promises --show-vars` (its whole system discovery, over an empty policy) and `facter --json`.
// Every program runs as a script runs it, its output read from a pipe, pinned to the same
// processor, ovk and its peers in turn; each figure is the median wall time of the runs
// (ZEL_BENCH_RUNS, 20 by default, at least 10). "<peer>_ms" is the peer's median and
// "x_<peer>" ovk's median wall time over the peer's (0.5 takes half its time).
//   Ten facts: operating system name, release and version, computer name, interface addresses,
//     processors, memory size, number of processes, uptime and local users; facter is asked for
//     the facts of these it has (it has none for the processes nor the users).
//   Fifty facts: those and forty more over files, packages (the package database's records),
//     interfaces, processes, users and mounts; facter gathers all its facts.
//   Start-up: ovk with one question beside cf-promises' discovery run over the empty policy
//     (`--show-vars`, "cf_promises") and its shortest run, printing its version and nothing else
//     (`cf-promises --version`, "cf_promises_version").
// The peers are test-only tools: `scripts/install-packages.sh bench/peer-packages.txt`. ovk runs
// against this computer's agent folders read-only.
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Command = std::vector<std::string>;

const std::vector<std::string> cTenFacts = {
    "name of operating system",
    "release of operating system",
    "version of operating system",
    "computer name",
    "addresses of ip interfaces of network",
    "number of processors",
    "size of ram",
    "number of processes",
    "uptime of operating system",
    "names of local users",
};

// The facter facts that answer the ten above, where it has one.
const std::vector<std::string> cFacterTenFacts = {
    "os.name",
    "os.release.full",
    "kernelrelease",
    "networking.hostname",
    "networking.interfaces",
    "processors.count",
    "memory.system.total_bytes",
    "system_uptime",
};

const std::vector<std::string> cFortyMoreFacts = {
    // files
    "exists file \"/etc/passwd\"",
    "size of file \"/etc/passwd\"",
    "modification time of file \"/etc/hosts\"",
    "accessed time of file \"/etc/hosts\"",
    "mode of file \"/etc/passwd\"",
    "number of lines of file \"/etc/group\"",
    "sha1 of file \"/etc/hostname\"",
    "sha256 of file \"/etc/passwd\"",
    "md5 of file \"/etc/group\"",
    "lines of file \"/etc/hostname\"",
    "number of files of folder \"/etc\"",
    "number of folders of folder \"/etc\"",
    "names of files of folder \"/etc/default\"",
    "exists folder \"/var/log\"",
    "size of file \"/etc/os-release\"",
    // packages
    "number of lines whose (it starts with \"Package: \") of file \"/var/lib/dpkg/status\"",
    "exists line whose (it = \"Package: bash\") of file \"/var/lib/dpkg/status\"",
    // interfaces
    "number of ip interfaces of network",
    "names of ip interfaces of network",
    "subnet masks of ip interfaces of network",
    "mac addresses of ip interfaces of network",
    "addresses of ip interfaces whose (loopback of it) of network",
    // processes
    "names of processes",
    "pids of processes",
    "ppids of processes",
    "number of processes whose (ppid of it = 1)",
    "names of processes whose (pid of it = 1)",
    "exists process \"bash\"",
    // users
    "number of local users",
    "ids of local users",
    "id of local user \"root\"",
    "names of local users whose (id of it >= 1000)",
    // mounts
    "number of filesystems",
    "mount points of filesystems",
    "types of filesystems",
    "free space of drive of folder \"/\"",
    "total space of drive of folder \"/\"",
    // the computer
    "architecture of operating system",
    "boot time of operating system",
    "speed of main processor",
};

std::string QuestionText(const std::vector<std::vector<std::string>>& lists) {
    std::string text;
    for (const auto& list : lists)
        for (const std::string& question : list)
            text += "Q: " + question + "\n";
    return text;
}

int Runs() {
    const char* text = std::getenv("ZEL_BENCH_RUNS");
    const int runs = text ? std::atoi(text) : 20;
    return runs < 10 ? 10 : runs;
}

// Where a peer is not installed: the benchmark says how to install it instead of timing nothing.
bool HasPeer(benchmark::State& state, const std::string& program) {
    if (benchtools::TimeCommand("command -v " + program + " > /dev/null", 1) >= 0) return true;
    state.SkipWithError((program + " is not installed: scripts/install-packages.sh "
                                   "bench/peer-packages.txt")
                            .c_str());
    return false;
}

double TimeRun(const Command& command, bool anyStatus) {
    const auto start = std::chrono::steady_clock::now();
    if (benchtools::RunIntoPipe(command, anyStatus) == 0)
        throw std::runtime_error(command[0] + " printed nothing");
    return benchtools::Seconds(std::chrono::steady_clock::now() - start);
}

struct Peer {
    std::string name;
    Command command;
    // facter exits with 1 when a fact it gathers cannot be read (a container's /proc/1/environ),
    // after printing every other fact.
    bool anyStatus = false;
};

// Runs ovk and each peer in turn, once to warm the caches and `Runs()` times, and reports the
// medians and ovk's time over each peer's.
void CompareWithPeers(benchmark::State& state, const Command& ovk, const std::vector<Peer>& peers) {
    for (const Peer& peer : peers)
        if (!HasPeer(state, peer.command[0])) return;
    state.counters["cpu"] = benchtools::PinToOneCore();
    const int runs = Runs();
    std::vector<double> ours;
    std::map<std::string, std::vector<double>> theirs;
    for (auto _ : state) {
        TimeRun(ovk, false);
        for (const Peer& peer : peers)
            TimeRun(peer.command, peer.anyStatus);
        for (int run = 0; run < runs; ++run) {
            ours.push_back(TimeRun(ovk, false));
            for (const Peer& peer : peers)
                theirs[peer.name].push_back(TimeRun(peer.command, peer.anyStatus));
        }
    }
    const double median = benchtools::Median(ours);
    state.counters["ovk_ms"] = median * 1e3;
    state.counters["runs"] = runs;
    for (const Peer& peer : peers) {
        const double peerMedian = benchtools::Median(theirs[peer.name]);
        state.counters[peer.name + "_ms"] = peerMedian * 1e3;
        state.counters["x_" + peer.name] = median / peerMedian;
    }
}

// An empty policy for cf-promises, which otherwise looks for the machine's own.
class EmptyPolicy {
public:
    EmptyPolicy()
        : file_("zel-fact-sweep", "promises.cf", [](std::ofstream& out) {
              out << "body common control\n{\n  bundlesequence => { \"main\" };\n}\n"
                     "bundle agent main\n{\n}\n";
          }) {}

    Peer CfPromises() const {
        return {"cf_promises", {"cf-promises", "-f", file_.Path(), "--show-vars"}};
    }

private:
    benchtools::TemporaryInputFile file_;
};

benchtools::TemporaryInputFile Questions(const std::string& text) {
    return benchtools::TemporaryInputFile("zel-fact-sweep", "questions.txt",
                                          [&](std::ofstream& out) { out << text; });
}

Peer Facter(const std::vector<std::string>& facts) {
    Peer peer{"facter", {"facter", "--json"}, true};
    peer.command.insert(peer.command.end(), facts.begin(), facts.end());
    return peer;
}

void BM_TenFacts(benchmark::State& state) {
    const EmptyPolicy policy;
    const auto questions = Questions(QuestionText({cTenFacts}));
    CompareWithPeers(state, {OVK_PROGRAM, questions.Path()},
                     {policy.CfPromises(), Facter(cFacterTenFacts)});
}
BENCHMARK(BM_TenFacts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FiftyFacts(benchmark::State& state) {
    const EmptyPolicy policy;
    const auto questions = Questions(QuestionText({cTenFacts, cFortyMoreFacts}));
    CompareWithPeers(state, {OVK_PROGRAM, questions.Path()}, {policy.CfPromises(), Facter({})});
}
BENCHMARK(BM_FiftyFacts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartUpOneQuestion(benchmark::State& state) {
    const EmptyPolicy policy;
    const auto questions = Questions("Q: 1+1\n");
    CompareWithPeers(state, {OVK_PROGRAM, questions.Path()},
                     {policy.CfPromises(), {"cf_promises_version", {"cf-promises", "--version"}}});
}
BENCHMARK(BM_StartUpOneQuestion)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
