// Peer sharing on one subnet of real agents: N release ZELClients (2, 10, 25), each in a network
// namespace of its own on one bridge (Testing::PeerNetwork) with its own private folders, against
// one loopback relay in the hub that gives each agent a computer id of its own and serves one
// action that prefetches a 100 MB file. The agents start together on their very first run. Each
// case runs once, with sharing off, with sharing on and the default retry settings, and with
// sharing on and failed downloads retried at once (_ZELClient_Download_RetryMinutes 0); peers
// answer within 5 s (_ZELClient_Vornhive_ResponseTimeoutSeconds), peer messages go by IPv4.
//
// What it reports: the relay's fetches of the file ("relay_requests") and the megabytes it served
// ("relay_MB"); the agents that got the file from a peer ("from_peers"); the peer picks (each
// "Download peer URL" an agent logged: "picks"), those that named the first holder (the agent
// that fetched the file from the relay first: "first_holder_picks", "first_holder_share"); the
// most fetches one serving peer served ("most_served"), with a line "served by" listing each
// serving peer's count; and the seconds from the first agent's first step towards the file (its
// request to the peers, or to its download manager) to the end of the last agent's action
// ("last_end_s", the manual time), and from the agents' start ("from_start_s"). With
// ZEL_BENCH_LOGS naming a folder, the agents' logs are kept there. Needs root (the namespaces);
// reaches nothing but the peer network's own addresses.
#include "testing/PatternBytes.h"
#include "testing/PeerAction.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackRelay.h"
#include "testing/PeerAgent.h"
#include "testing/PeerClient.h"
#include "testing/PeerNetwork.h"
#include "testing/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Testing::PeerAgent;

constexpr std::size_t cFileSize = 100'000'000;
const std::string cEnded = "ActionLogMessage: (action:100) ending action";
const std::string cSubmitted = "ActionLogMessage: (action:100) Submitting download request";
const std::string cAsked = "Vornhive: Asking for file";
const std::string cPicked = "Vornhive: Download peer URL https://";

enum Sharing : std::int64_t { Off = 0, OnDefaultRetry = 1, OnRetryAtOnce = 2 };

Testing::SettingPairs Settings(Sharing sharing) {
    Testing::SettingPairs settings = {
        {"_ZELClient_Vornhive_ResponseTimeoutSeconds", "5"},
        {"_ZELClient_Vornhive_DebugOutPath", "/var/opt/ZELClient/peers.log"},
        {"_ZELClient_Comm_IPCommunicationsMode", "OnlyIpv4"},
        {"_ZELClient_Download_CheckAvailabilitySeconds", "60"},
        {"_ZELClient_Resource_WorkIdle", "500"},
        {"_ZELClient_Resource_SleepIdle", "1"},
        {"_ZELClient_Resource_WorkNormal", "500"},
        {"_ZELClient_Resource_SleepNormal", "1"}};
    if (sharing == OnRetryAtOnce) settings.emplace_back("_ZELClient_Download_RetryMinutes", "0");
    return settings;
}

// Runs `work(i)` for every agent index on threads of its own, and waits for them all.
template <class Work>
void ForEachAgent(std::size_t count, const Work& work) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back([&work, i] { work(i); });
    for (std::thread& thread : threads)
        thread.join();
}

// The hosts the agent's "Download peer URL" lines named, in order.
std::vector<std::string> Picks(const std::string& log) {
    std::vector<std::string> hosts;
    for (std::size_t at = log.find(cPicked); at != std::string::npos;
         at = log.find(cPicked, at + 1)) {
        const std::size_t from = at + cPicked.size();
        hosts.push_back(log.substr(from, log.find(':', from) - from));
    }
    return hosts;
}

std::uint64_t ContentLength(const std::string& head) {
    static const std::regex field("\r\ncontent-length: *([0-9]+)", std::regex::icase);
    std::smatch match;
    return std::regex_search(head, match, field) ? std::stoull(match[1]) : 0;
}

// With ZEL_BENCH_LOGS naming a folder, each agent's agent log, peer log and debug log are copied
// there ("<agents>-<sharing>-<index>.agent.log" and so on) before the agents stop.
void KeepLogs(const std::vector<std::unique_ptr<PeerAgent>>& peers, int agents, Sharing sharing) {
    const char* folder = std::getenv("ZEL_BENCH_LOGS");
    if (folder == nullptr || *folder == '\0') return;
    for (std::size_t i = 0; i < peers.size(); ++i) {
        const std::string stem = std::string(folder) + "/" + std::to_string(agents) + "-" +
                                 std::to_string(int(sharing)) + "-" + std::to_string(i);
        std::ofstream(stem + ".agent.log") << peers[i]->Log();
        std::ofstream(stem + ".peers.log") << peers[i]->PeersLog();
        std::ofstream(stem + ".debug.log") << peers[i]->DebugLog();
    }
}

void BM_PeerSubnet(benchmark::State& state) {
    std::string why;
    if (!Testing::PeerNetwork::Available(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const int agents = static_cast<int>(state.range(0));
    const auto sharing = static_cast<Sharing>(state.range(1));
    for (auto _ : state) {
        Testing::TemporaryFolder work;
        const std::string bytes = PatternBytes(cFileSize, 88675123u);
        const std::string hash = Testing::Sha256Hex(bytes);
        const std::string file = work.WriteFile("got.bin", bytes);
        Testing::PeerNetwork network(agents);
        Testing::LoopbackRelayOptions options;
        options.networkNamespace = network.Hub();
        options.address = Testing::PeerNetwork::cHubAddress;
        options.agentUdpPort = 52311;
        options.makeArguments = {
            "--debug-log",
            "/var/opt/ZELClient/debug.log",
            "--content",
            work.WriteFile("content.json", Testing::ActionSiteContent(
                                               Testing::PrefetchActionMessage(hash, cFileSize))),
            "--download",
            "100:1:" + file,
            "--peer-serving",
            "--setting",
            std::string("_ZELClient_Vornhive_Enabled=") + (sharing == Off ? "0" : "1")};
        Testing::LoopbackRelay relay(options);
        relay.Set("version", "8.5.595.0");
        relay.Set("authenticating", "true");
        relay.Set("computer-ids", "each");
        relay.Set("computer-id", "20001");

        const Testing::PeerAgentPrograms programs{ZEL_CLIENT_LAUNCHER, ZEL_CLIENT_PROGRAM,
                                                  ZEL_CRYPTO_BUILDS};
        std::vector<std::unique_ptr<PeerAgent>> peers;
        for (int i = 0; i < agents; ++i)
            peers.push_back(std::make_unique<PeerAgent>(programs, network.Agent(i),
                                                        Testing::PeerNetwork::AgentAddress(i), ""));
        const std::vector<std::string> environment = Testing::ServiceEnvironment("C.UTF-8");
        std::string failure;
        ForEachAgent(peers.size(), [&](std::size_t i) {
            try {
                peers[i]->Install(relay.MastheadPath(), relay.SettingsPath(), Settings(sharing),
                                  environment, false);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }

        const auto start = Clock::now();
        for (const auto& peer : peers)
            peer->Start(environment);
        // Each agent's first step towards the file, and the end of its action, as seen.
        std::vector<std::optional<Clock::time_point>> began(peers.size()), ended(peers.size());
        const auto deadline = start + std::chrono::minutes(10);
        for (bool all = false; !all && Clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            all = true;
            for (std::size_t i = 0; i < peers.size(); ++i) {
                if (ended[i]) continue;
                const std::string log = peers[i]->Log();
                if (!began[i] && (log.find(cSubmitted) != std::string::npos ||
                                  peers[i]->PeersLog().find(cAsked) != std::string::npos))
                    began[i] = Clock::now();
                if (log.find(cEnded) != std::string::npos)
                    ended[i] = Clock::now();
                else
                    all = false;
            }
        }
        const std::vector<Testing::RelayRequest> requests = relay.Requests();
        std::string unfinished;
        for (std::size_t i = 0; i < peers.size(); ++i)
            if (!ended[i]) unfinished += peers[i]->LogTail() + "\n";

        // The relay's fetches, by the agent that made them, in order.
        std::uint64_t relayFetches = 0, relayBytes = 0;
        std::vector<std::string> fetchedFromRelay;
        for (const Testing::RelayRequest& request : requests) {
            if (!Testing::IsPrefetchFileRequest(request)) continue;
            ++relayFetches;
            if (request.status == 200 || request.status == 206)
                relayBytes += ContentLength(request.replyHead);
        }
        for (const Testing::RelayRequest& request : requests)
            if (Testing::IsPrefetchFileRequest(request) &&
                (request.status == 200 || request.status == 206))
                fetchedFromRelay.push_back(request.peer.substr(0, request.peer.rfind(':')));
        const std::string firstHolder = fetchedFromRelay.empty() ? "" : fetchedFromRelay.front();

        std::size_t picks = 0, firstHolderPicks = 0, fromPeers = 0;
        std::map<std::string, std::size_t> served;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            const std::vector<std::string> hosts = Picks(peers[i]->Log());
            picks += hosts.size();
            for (const std::string& host : hosts)
                if (host == firstHolder) ++firstHolderPicks;
            const bool fromRelay = std::find(fetchedFromRelay.begin(), fetchedFromRelay.end(),
                                             peers[i]->Address()) != fetchedFromRelay.end();
            if (ended[i] && !fromRelay && !hosts.empty()) {
                ++fromPeers;
                ++served[hosts.back()];
            }
        }
        std::optional<Clock::time_point> first, last;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (began[i] && (!first || *began[i] < *first)) first = began[i];
            if (ended[i] && (!last || *ended[i] > *last)) last = ended[i];
        }
        KeepLogs(peers, agents, sharing);
        ForEachAgent(peers.size(),
                     [&](std::size_t i) { peers[i]->Stop(std::chrono::seconds(60)); });
        if (!unfinished.empty()) {
            std::fprintf(stderr, "%s\n", unfinished.c_str());
            state.SkipWithError("an agent did not end the action within 10 minutes");
            return;
        }
        const double lastEnd =
            std::chrono::duration<double>(*last - (first ? *first : start)).count();
        state.SetIterationTime(lastEnd);
        state.counters["relay_requests"] = double(relayFetches);
        state.counters["relay_MB"] = double(relayBytes) / 1e6;
        state.counters["from_peers"] = double(fromPeers);
        state.counters["picks"] = double(picks);
        state.counters["first_holder_picks"] = double(firstHolderPicks);
        state.counters["first_holder_share"] =
            picks == 0 ? 0 : double(firstHolderPicks) / double(picks);
        std::size_t most = 0;
        std::string line;
        for (const auto& [host, count] : served) {
            most = std::max(most, count);
            line += " " + host + "=" + std::to_string(count);
        }
        state.counters["most_served"] = double(most);
        state.counters["last_end_s"] = lastEnd;
        state.counters["from_start_s"] = std::chrono::duration<double>(*last - start).count();
        std::printf("%d agents, sharing %s: served by%s\n", agents,
                    sharing == Off              ? "off"
                    : sharing == OnDefaultRetry ? "on"
                                                : "on (retry at once)",
                    line.empty() ? " none" : line.c_str());
    }
}

} // namespace

BENCHMARK(BM_PeerSubnet)
    ->ArgNames({"agents", "sharing"})
    ->ArgsProduct({{2, 10, 25}, {Off, OnDefaultRetry, OnRetryAtOnce}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
