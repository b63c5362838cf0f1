// A download of 1 GiB through the running agent: ZELClient -noservice against the loopback relay,
// installed in a private mount namespace, given an action whose prefetch block fetches a 1 GiB
// file the relay serves (checked by its SHA-256 and size). Each run times, from the agent's debug
// log, the seconds from the action's download request ("Submitting download request") to
// "Download manager finished with this download." ("to_finished_s") and to the hash check that
// passes ("Evaluation of hash ended in … the hash is correct.": "ours_s"), counts the hash checks
// in between ("hash_checks"), and takes from the relay's log when its reply ended
// ("relay_served_s", the transfer). Beside it, in the same run, curl fetching the same URL from
// the same relay ("curl_s") and one openssl dgst -sha256 pass over the fetched file ("dgst_s").
// The floor is the slower of the two plus one hash pass at the work share of the
// fast-hash-verify speed ("paced_hash_s": dgst_s over that share); "floor_ratio" is the floor
// over ours (1 is as fast; the aim is at least 1/1.1, "aim_met"). Settings:
// _ZELClient_Download_FastHashVerify on, _ZELClient_Resource_WorkFastHashVerify 20 and
// _ZELClient_Resource_SleepFastHashVerify 60 (the defaults: a work share of 1/4), debug log
// detail 10000 (the hash check's lines need it); with the default idle pace (work 10 ms, sleep
// 480 ms) and with work 100 / sleep 100. The runs are ZEL_BENCH_RUNS (3 by default), each
// with a fresh agent against the one relay; the figures are their medians. Needs root (the mount
// namespace); reaches nothing but 127.0.0.1.
#include "bench/AgentHarness.h"
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace agentbench;

constexpr std::uint64_t fileSize = std::uint64_t(1) << 30;
constexpr int actionId = 200;
constexpr std::uint32_t workFastHashVerify = 20, sleepFastHashVerify = 60;
const char* const debugLog = "/var/opt/ZELClient/debug.log";

// 1 GiB of xorshift output: nothing a transfer or a digest could take a short cut through.
void WriteContent(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t written = 0; written < fileSize; written += block.size() * 8) {
        for (std::uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string Sha256Of(const std::string& path) {
    std::FILE* pipe = ::popen(("openssl dgst -sha256 -r '" + path + "'").c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot start openssl dgst");
    std::array<char, 65> digest{};
    const std::size_t got = std::fread(digest.data(), 1, 64, pipe);
    ::pclose(pipe);
    if (got != 64) throw std::runtime_error("openssl dgst gave no digest");
    return digest.data();
}

// The action site: one action whose prefetch block fetches the file from the relay.
std::string DownloadContent(const std::string& port, const std::string& sha256) {
    const std::string url =
        "http://127.0.0.1:" + port + "/tnmirror/downloads/" + std::to_string(actionId) + "/1";
    const std::string script =
        "begin prefetch block\\nadd prefetch item name=Content1.bin sha256=" + sha256 +
        " size=" + std::to_string(fileSize) + " url=" + url + "\\nend prefetch block\\n";
    return "[{\"tag\": \"actionsite\", \"versions\": [{\"files\": [{\"name\": \"Download.zqv\", "
           "\"messages\": [{\"id\": " +
           std::to_string(actionId) +
           ", \"subject\": \"Download of 1 GiB\", \"relevance\": \"true\", \"headers\": "
           "[[\"x-tarnel-minimum-required-client-version\", \"9.0.0.0\"]], \"action\": "
           "{\"script\": \"" +
           script + "\", \"description\": \"Fetches 1 GiB\"}}]}]}]}]";
}

// The lines appended to a log file since the last look, kept whole.
class LogFollower {
public:
    explicit LogFollower(std::string path) : path_(std::move(path)) {}

    // Reads what was appended; answers the text read so far.
    const std::string& Poll() {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return text_;
        in.seekg(static_cast<std::streamoff>(text_.size()));
        std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text_ += added;
        return text_;
    }

private:
    std::string path_;
    std::string text_;
};

struct RunFigures {
    double toVerified = 0, toFinished = 0, transfer = 0, curl = 0, dgst = 0;
    int hashChecks = 0;
};

int Count(const std::string& text, const std::string& what, std::size_t from, std::size_t to) {
    int count = 0;
    for (std::size_t at = text.find(what, from); at != std::string::npos && at < to;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The wall-clock time (seconds since the epoch) of the relay's last log record of a reply that
// served `path`, written as the reply ended; 0 when there is none.
double RelayServedAt(const std::string& relayLog, const std::string& path) {
    const std::string text = ReadText(relayLog);
    const std::string marker = "\"path\": \"" + path + "\"";
    double at = 0;
    for (std::size_t found = text.find(marker); found != std::string::npos;
         found = text.find(marker, found + 1)) {
        const std::size_t lineStart = text.rfind('\n', found) + 1;
        const std::size_t time = text.find("\"time\": ", lineStart);
        if (time != std::string::npos && time < text.find('\n', found))
            at = std::strtod(text.c_str() + time + 8, nullptr);
    }
    return at;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One agent, installed afresh, from its start to the download's end; false with `why` set when
// it did not get there.
bool TimeAgent(const Relay& relay, const std::string& relayLog, RunFigures& figures,
               std::string& why) {
    benchtools::BenchFolder folder("zel-agent-download");
    Install(folder.Path(), relay.Deployment());
    LogFollower log(folder.Path() + "/var-opt" + std::string(debugLog).substr(8));
    const pid_t agent = StartAgent(folder.Path(), relay.Deployment() + "/settings.json");
    const std::string action = "(action:" + std::to_string(actionId) + ") ";
    int ended = -1;
    const auto waitFor = [&](const std::string& text, std::size_t from, std::size_t& at) {
        return WaitUntil(
            [&] {
                at = log.Poll().find(text, from);
                return at != std::string::npos;
            },
            agent, std::chrono::minutes(5), ended, std::chrono::milliseconds(10));
    };
    const auto fail = [&](const std::string& what) {
        why = Failure(what, ended, folder.Path());
        Stop(agent);
        return false;
    };
    std::size_t requestAt = 0, finishedAt = 0, verifiedAt = 0;
    if (!waitFor(action + "Submitting download request", 0, requestAt))
        return fail("the agent asked for no download");
    const auto start = Clock::now();
    const double wallStart = WallSeconds();
    if (!waitFor(action + "Download manager finished with this download.", requestAt, finishedAt))
        return fail("the download manager did not finish");
    figures.toFinished = benchtools::Seconds(Clock::now() - start);
    if (!waitFor("the hash is correct.", requestAt, verifiedAt))
        return fail("the download was not verified");
    figures.toVerified = benchtools::Seconds(Clock::now() - start);
    figures.hashChecks =
        Count(log.Poll(), "Starting evaluation of hash for file=", requestAt, verifiedAt);
    const double served =
        RelayServedAt(relayLog, "/tnmirror/downloads/" + std::to_string(actionId) + "/1");
    figures.transfer = served > wallStart ? served - wallStart : 0;
    Stop(agent);
    return true;
}

// curl fetching the same URL from the same relay, then one dgst pass over what it wrote.
bool TimeTools(const Relay& relay, const std::string& folder, RunFigures& figures) {
    const std::string file = folder + "/curl-file";
    const std::string url = "http://127.0.0.1:" + relay.Port() + "/tnmirror/downloads/" +
                            std::to_string(actionId) + "/1";
    figures.curl = benchtools::TimeCommand("curl -s -o '" + file + "' '" + url + "'", 1);
    figures.dgst = benchtools::TimeTool("openssl dgst -sha256", file, 1);
    std::error_code ignored;
    fs::remove(file, ignored);
    return figures.curl >= 0 && figures.dgst >= 0;
}

// `settings` ("key", "value" pairs) are added to the deployment's client settings.
void BM_AgentDownload(benchmark::State& state,
                      const std::vector<std::pair<std::string, std::string>>& settings) {
    if (!CanRunAgent(state)) return;
    const int runs = BenchRuns(3, 1);
    for (auto _ : state) {
        benchtools::BenchFolder folder("zel-agent-download");
        const std::string source = folder.Path() + "/Content1.bin";
        WriteContent(source);
        const std::string sha256 = Sha256Of(source);
        const std::string content = folder.Path() + "/content.json";
        Relay relay(folder.Path(), [&](const std::string& port) {
            std::ofstream(content, std::ios::binary) << DownloadContent(port, sha256);
            std::vector<std::string> arguments = {
                "--content",
                content,
                "--download",
                std::to_string(actionId) + ":1:" + source,
                "--debug-log",
                debugLog,
                "--setting",
                "_ZELClient_EMsg_Detail=10000",
                "--setting",
                "_ZELClient_Download_FastHashVerify=1",
                "--setting",
                "_ZELClient_Resource_WorkFastHashVerify=" + std::to_string(workFastHashVerify),
                "--setting",
                "_ZELClient_Resource_SleepFastHashVerify=" + std::to_string(sleepFastHashVerify)};
            for (const auto& [key, value] : settings) {
                arguments.push_back("--setting");
                arguments.push_back(key + "=" + value);
            }
            return arguments;
        });
        // The deployment holds its own copy of the file; the source is not needed again.
        fs::remove(source);
        std::map<std::string, std::vector<double>> figures;
        for (int run = 0; run < runs; ++run) {
            RunFigures one;
            std::string why;
            if (!TimeAgent(relay, folder.Path() + "/relay.state.log", one, why)) {
                state.SkipWithError(why.c_str());
                return;
            }
            if (!TimeTools(relay, folder.Path(), one)) {
                state.SkipWithError("curl or openssl dgst failed");
                return;
            }
            const double share =
                double(workFastHashVerify) / double(workFastHashVerify + sleepFastHashVerify);
            const double floor = std::max(one.curl, one.dgst) + one.dgst / share;
            std::printf("run %d: ours %.2f s (finished %.2f s, relay served %.2f s, %d hash "
                        "checks), curl %.2f s, dgst %.2f s, floor %.2f s, floor ratio %.3f\n",
                        run + 1, one.toVerified, one.toFinished, one.transfer, one.hashChecks,
                        one.curl, one.dgst, floor, floor / one.toVerified);
            std::fflush(stdout);
            figures["ours_s"].push_back(one.toVerified);
            figures["to_finished_s"].push_back(one.toFinished);
            figures["relay_served_s"].push_back(one.transfer);
            figures["curl_s"].push_back(one.curl);
            figures["dgst_s"].push_back(one.dgst);
            figures["paced_hash_s"].push_back(one.dgst / share);
            figures["floor_s"].push_back(floor);
            figures["floor_ratio"].push_back(floor / one.toVerified);
            figures["hash_checks"].push_back(one.hashChecks);
        }
        state.SetIterationTime(benchtools::Median(figures["ours_s"]));
        for (const auto& [name, values] : figures)
            state.counters[name] = benchtools::Median(values);
        state.counters["runs"] = runs;
        state.counters["aim_met"] = benchtools::Median(figures["floor_ratio"]) >= 1 / 1.1 ? 1 : 0;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize));
}

BENCHMARK_CAPTURE(BM_AgentDownload, defaults, {})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// The main loop's idle pace charges it for the job thread's processor time too; at an even pace
// the loop comes back to the download manager soon after the job ends.
BENCHMARK_CAPTURE(BM_AgentDownload, work100_sleep100,
                  {{"_ZELClient_Resource_WorkIdle", "100"},
                   {"_ZELClient_Resource_SleepIdle", "100"}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
