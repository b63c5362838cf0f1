// Floods of forged notices on the running agent's listen port, each datagram with a sequence
// number and arguments of its own, as a sender that holds no key may send them: notices of the
// control kinds that the main thread only logs, commands that take a turn of the main loop (and
// may ask the relay for something), wakes from a deep sleep, and fast-query notices while a query
// worker is configured. After each flood a genuine notice from the relay (once the agent has read
// what the flood left in its socket's buffer) is taken promptly, the agent log keeps its lines
// from before the flood, and what was dropped, replaced or left unwritten is counted in the log;
// the relay hears from the agent within the turns the commands may have, and a woken agent rests
// before it sleeps again; after the fast-query flood the main thread is back within its idle
// share once the notices that waited are taken, also with the accelerate setting on.
//
// The floods here are short, just past the bounds. ZEL_NOTICE_FLOOD_SECONDS and
// ZEL_NOTICE_FLOOD_RATE set a flood's length and rate for a measurement by hand; the figures
// (resident size, the threads' shares of a processor, the relay's requests, the genuine notice's
// delay) are printed.
#include "agent/client/tests/ProgramFixture.h"
#include "agent/control/commands/NetworkCommandTurns.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/eval/fastquery/tests/QueryDocuments.h"
#include "testing/NoticeFlood.h"

#include <cstdlib>
#include <iostream>

namespace {

using namespace ProgramTesting;

std::uint32_t EnvironmentNumber(const char* name, std::uint32_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? static_cast<std::uint32_t>(std::stoul(value))
                                              : fallback;
}

// The resident size of process `pid` in kilobytes; -1 when it cannot be read.
long ResidentKilobytes(pid_t pid) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The CPU time of every thread of process `pid`, in clock ticks, by thread id.
std::map<pid_t, long> ThreadTicks(pid_t pid) {
    std::map<pid_t, long> ticks;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const auto tid = static_cast<pid_t>(std::stol(entry.path().filename()));
        if (const long used = ThreadCpuTicks(pid, tid); used >= 0) ticks[tid] = used;
    }
    return ticks;
}

// What the threads of a process took of a processor over a time.
class ThreadShares {
public:
    explicit ThreadShares(pid_t pid)
        : pid_(pid), before_(ThreadTicks(pid)), start_(std::chrono::steady_clock::now()) {}

    // Each thread's share since the start, by thread id.
    std::map<pid_t, double> Now() const {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::map<pid_t, double> shares;
        for (const auto& [tid, ticks] : ThreadTicks(pid_)) {
            const auto was = before_.find(tid);
            const long used = ticks - (was != before_.end() ? was->second : 0);
            shares[tid] =
                static_cast<double>(used) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
        }
        return shares;
    }

private:
    pid_t pid_;
    std::map<pid_t, long> before_;
    std::chrono::steady_clock::time_point start_;
};

std::string SharesText(const std::map<pid_t, double>& shares) {
    std::ostringstream text;
    for (const auto& [tid, share] : shares)
        text << " " << tid << ":" << share;
    return text.str();
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// How long a genuine notice waits after a flood: until the agent has read what the flood left in
// its socket's buffer, which would drop the notice while it is full, as the network would.
constexpr auto cAfterTheFlood = 2s;

// The main thread's idle share (work 10 of every 490 ms by default) twice over, and five points
// for a loaded machine; a loop that never sleeps takes a whole processor.
constexpr double cIdleShareBound = 2 * 10.0 / 490.0 + 0.05;
// The main thread's share during a flood with the accelerate setting on, which lets waiting work
// end the loop's sleeps: within the allowance of such ends it sleeps most of the time, where a
// loop whose every sleep a waiting notice ends takes a whole processor for as long as the flood
// lasts.
constexpr double cFloodShareBound = 0.35;

class NoticeFloodTest : public ZELClientProgramTest {
protected:
    // A run of the agent up to its first full report, with a small log (a few seconds of lines
    // would fill it) and `more` settings.
    std::unique_ptr<Testing::ChildProcess>
    StartAgent(std::vector<std::pair<std::string, std::string>> more = {}) {
        more.emplace_back("_ZELClient_Log_MaxSize", "65536");
        ApplySettings(more, HeldComputerId());
        auto agent = std::make_unique<Testing::ChildProcess>(
            Command({"-noservice"}), WithFreedMemoryReturned(Environment()), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return agent;
        EXPECT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
        return agent;
    }

    // Floods the listen port with `datagram` for the time and at the rate the environment gives,
    // else those given here; prints what the agent took meanwhile, and answers the threads' shares
    // of a processor during the flood.
    std::map<pid_t, double>
    Flood(pid_t agent, const std::string& what,
          const std::function<std::vector<std::uint8_t>(std::uint32_t, std::uint32_t)>& datagram,
          std::uint32_t seconds, std::uint32_t rate) {
        Testing::NoticeFloodOptions options;
        options.port = relay->AgentUdpPort();
        options.perSecond = EnvironmentNumber("ZEL_NOTICE_FLOOD_RATE", rate);
        options.limit =
            std::chrono::seconds(EnvironmentNumber("ZEL_NOTICE_FLOOD_SECONDS", seconds));
        options.datagram = datagram;
        const long before = ResidentKilobytes(agent);
        const ThreadShares shares(agent);
        const Testing::NoticeFloodRun run = Testing::RunNoticeFlood(options);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.failure, "");
        std::cout << what << ": " << run.sent << " sent" << std::endl;
        const std::map<pid_t, double> during = shares.Now();
        std::cout << "  resident " << before << " kB before, " << ResidentKilobytes(agent)
                  << " kB after; threads' shares during the flood (the main thread is " << agent
                  << "):" << SharesText(during) << std::endl;
        return during;
    }

    // Whether the log still begins with `before`: it was not rotated away.
    bool LogKept(const std::string& before) const {
        return Log().compare(0, before.size(), before) == 0;
    }
};

// The action site's version as the last synchronisation logged it; 0 before one.
std::uint32_t HeldActionSiteVersion(const std::string& log) {
    const std::string line = "Successful Synchronization with site 'actionsite' (version ";
    const std::size_t at = log.rfind(line);
    return at == std::string::npos
               ? 0
               : static_cast<std::uint32_t>(std::stoul(log.substr(at + line.size())));
}

// DownloadAvailable, DownloadCRC, WakeFromDeepSleep, a GatherHash of no site held and a
// GatherAction of the version held: the main thread only logs each, and no two are the same.
std::vector<std::uint8_t> ControlNotice(std::uint32_t n, std::uint32_t sequence,
                                        std::uint32_t heldVersion) {
    switch (n % 5) {
    case 0:
        return Testing::TwoArgumentNotice(sequence, 8, n, 1);
    case 1:
        return Testing::OneArgumentNotice(sequence, 21, n);
    case 2:
        return Testing::OneArgumentNotice(sequence, 22, n);
    case 3:
        return Testing::TwoArgumentNotice(sequence, 9, n, n);
    default:
        return Testing::TwoArgumentNotice(sequence, 2, heldVersion, n);
    }
}

// Three seconds at 3,000 a second: more than the control queue holds and than the log's lines of
// a minute, and so many that the main thread would take minutes for the commands that queued. A
// genuine register command after them is taken within seconds.
TEST_P(NoticeFloodTest, ForgedControlNoticesNeitherDelayAGenuineOneNorPushOutTheLog) {
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
    if (HasFatalFailure()) return;
    const std::string before = Log();
    const std::uint32_t held = HeldActionSiteVersion(before);
    ASSERT_NE(held, 0u) << LogTail();
    const std::size_t registrations = RequestsFor("clientregister.exe");

    Flood(
        agent->Pid(), "control notices",
        [held](std::uint32_t n, std::uint32_t sequence) {
            return ControlNotice(n, sequence, held);
        },
        3, 3000);
    std::this_thread::sleep_for(cAfterTheFlood);
    const auto sent = std::chrono::steady_clock::now();
    relay->Notify(7, 1);
    EXPECT_TRUE(WaitUntil([&] { return RequestsFor("clientregister.exe") > registrations; }, 30s))
        << LogTail();
    std::cout << "  the genuine notice taken after " << Seconds(sent) << " s" << std::endl;

    EXPECT_TRUE(LogKept(before)) << LogTail();
    EXPECT_TRUE(WaitForLog("Log lines of commands from the network not written, more than 30 "
                           "came in a minute: ",
                           10s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("Commands from the network dropped, the main thread has not taken "
                           "those before them: ",
                           10s))
        << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// The relay's requests by the first part of their paths, for a failure's message.
std::string RequestKinds(const std::vector<Testing::RelayRequest>& requests, std::size_t from) {
    std::map<std::string, std::size_t> kinds;
    for (std::size_t i = from; i < requests.size(); ++i) {
        const std::string& path = requests[i].path;
        ++kinds[path.substr(0, path.find('?')) + " " + requests[i].requestType];
    }
    std::ostringstream text;
    for (const auto& [kind, count] : kinds)
        text << " " << kind << ":" << count;
    return text.str();
}

// Every kind of command that takes a turn of the main loop, each in turn: gathers of the action
// site (by its version, its multi-part version and the checksum of its URL), refreshes, a
// registration, a report resent, a reachability ping, a heartbeat and a type the loop does
// nothing with. Every one of them new: a version never held, arguments from its number.
std::vector<std::uint8_t> TurnNotice(std::uint32_t n, std::uint32_t sequence,
                                     std::uint32_t siteChecksum) {
    const std::uint32_t version = 0x10000000 + n;
    switch (n % 11) {
    case 0:
        return Testing::OneArgumentNotice(sequence, 2, version);
    case 1:
        return Testing::OneArgumentNotice(sequence, 13, version);
    case 2:
        return Testing::TwoArgumentNotice(sequence, 9, version, siteChecksum);
    case 3:
        return Testing::TwoArgumentNotice(sequence, 16, version, siteChecksum);
    case 4:
        return Testing::OneArgumentNotice(sequence, 4, n);
    case 5:
        return Testing::OneArgumentNotice(sequence, 14, n);
    case 6:
        return Testing::OneArgumentNotice(sequence, 7, n);
    case 7:
        return Testing::TwoArgumentNotice(sequence, 12, n, n + 1);
    case 8:
        return Testing::OneArgumentNotice(sequence, 25, n);
    case 9:
        return Testing::OneArgumentNotice(sequence, 27, n);
    default:
        return Testing::TwoArgumentNotice(sequence, 100 + n, n, n);
    }
}

// What the turn of one command asks of the relay at most: a gather of the action site and of the
// mailbox site, and a report.
constexpr std::size_t cRelayRequestsPerTurn = 3;

// Ten seconds of commands that each take a turn of the loop, of every kind in turn and each new,
// with the accelerate setting on, which ends the loop's sleeps for a command that waits: the relay
// hears from the agent within what the turns that commands from datagrams may have in that time
// ask of it, and the main thread stays within its idle share. A genuine GatherAction after the
// flood, of a version the relay has just published, is acted on within seconds.
TEST_P(NoticeFloodTest, ForgedCommandsThatTakeATurnAskTheRelayWithinTheirBound) {
    relay->SetSiteVersion("actionsite", 1);
    const std::unique_ptr<Testing::ChildProcess> agent =
        StartAgent({{"_ZELClient_Resource_AccelerateForPendingMessage", "1"}});
    if (HasFatalFailure()) return;
    const std::uint32_t held = HeldActionSiteVersion(Log());
    ASSERT_NE(held, 0u) << LogTail();
    const std::uint32_t siteChecksum = SiteUrlChecksum(relay->Url("/sites/actionsite"));

    const std::size_t before = relay->Requests().size();
    const auto start = std::chrono::steady_clock::now();
    std::map<pid_t, double> shares = Flood(
        agent->Pid(), "commands that take a turn",
        [siteChecksum](std::uint32_t n, std::uint32_t sequence) {
            return TurnNotice(n, sequence, siteChecksum);
        },
        10, 500);
    const double seconds = Seconds(start);
    const std::vector<Testing::RelayRequest> requests = relay->Requests();
    const std::size_t asked = requests.size() - before;
    std::cout << "  the relay's requests during the flood: " << asked << " in " << seconds << " s, "
              << asked * 60 / seconds << " a minute;" << RequestKinds(requests, before)
              << std::endl;
    const double turns =
        NetworkCommandTurns::cTurnsAtOnce +
        seconds / (static_cast<double>(NetworkCommandTurns::cTurnSpacing.Microseconds()) / 1e6) + 1;
    EXPECT_LE(static_cast<double>(asked), cRelayRequestsPerTurn * turns)
        << RequestKinds(requests, before);
    // The commands that wait for their turn do not end the loop's sleeps.
    EXPECT_LT(shares[agent->Pid()], cIdleShareBound);

    std::this_thread::sleep_for(cAfterTheFlood);
    relay->SetSiteVersion("actionsite", held + 1);
    const auto sent = std::chrono::steady_clock::now();
    relay->Notify(2, held + 1);
    EXPECT_TRUE(WaitForLog("Successful Synchronization with site 'actionsite' (version " +
                               std::to_string(held + 1) + ")",
                           30s))
        << LogTail();
    std::cout << "  the genuine GatherAction acted on after " << Seconds(sent) << " s" << std::endl;
    EXPECT_TRUE(WaitForLog("Commands from the network replaced by a newer one of their kind "
                           "before their turn, the loop takes at most 18 of them a minute: ",
                           10s))
        << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// Fifteen seconds of forged wakes from a deep sleep, 100 a second: each ends the deep sleep at
// once, and the agent then rests a minute before it sleeps again, instead of sleeping, polling
// the relay and logging its sleep at every wake.
TEST_P(NoticeFloodTest, ForgedWakesEndTheDeepSleepAtMostOnceAMinute) {
    const std::unique_ptr<Testing::ChildProcess> agent =
        StartAgent({{"_ZELClient_Resource_PowerSaveDeepSleepEnable", "1"},
                    {"_ZELClient_Resource_PowerSaveTimeout0", "1"}});
    if (HasFatalFailure()) return;
    const std::string sleeps = "Entering Client Power DeepSleep mode (1mins)";
    ASSERT_TRUE(WaitForLog(sleeps, 120s)) << LogTail();
    const std::string polls = "PollForCommands: Requesting commands";
    const std::size_t sleptBefore = LogCount(sleeps), polledBefore = LogCount(polls);
    Flood(
        agent->Pid(), "wakes",
        [](std::uint32_t n, std::uint32_t sequence) {
            return Testing::OneArgumentNotice(sequence, 22, n);
        },
        15, 100);
    const std::size_t slept = LogCount(sleeps) - sleptBefore;
    const std::size_t polled = LogCount(polls) - polledBefore;
    std::cout << "  deep sleeps begun during the wakes: " << slept << ", command polls: " << polled
              << std::endl;
    // The one the flood woke, and one after its minute's rest.
    EXPECT_LE(slept, 2u) << LogTail();
    EXPECT_LE(polled, 2u) << LogTail();
    EXPECT_GE(polled, 1u) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// With a query worker: the relay answers fast queries, and the accelerate setting is on, so that
// every notice that waits ends the main loop's sleeps.
class QueryNoticeFloodTest : public NoticeFloodTest {
protected:
    void SetUp() override {
        NoticeFloodTest::SetUp();
        if (!IsSkipped()) ServeFastQueries();
    }
    // Whether the relay took the fast-query report of query `id`.
    bool Answered(std::uint32_t id) {
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.path.find("PostResults.exe") != std::string::npos &&
                request.Body().find("DravinContext: " + std::to_string(id) + "\r\n") !=
                    std::string::npos)
                return true;
        return false;
    }
};

// Three seconds at 1,000 a second, each notice with a query id of its own: the worker fetches
// each from the relay at about ten a second, so that all of them would keep a real query announced
// after them waiting for minutes. While they come, the notices that wait end the loop's sleeps
// only within their allowance; the notices that may wait are taken within seconds, and then the
// main thread is back within its idle share.
TEST_P(QueryNoticeFloodTest, ForgedQueryNoticesDoNotShutOutARealQuery) {
    const std::unique_ptr<Testing::ChildProcess> agent =
        StartAgent({{"_ZELClient_Resource_AccelerateForPendingMessage", "1"}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("SetupListener success", 60s)) << LogTail();
    const std::string before = Log();
    const std::string path =
        FastQueryTesting::WriteQueryDocument(work, {"--id", "7", "--question", "1+1"});
    relay->Control("query", {{"id", "7"}, {"file", path}});

    std::map<pid_t, double> during = Flood(
        agent->Pid(), "query notices",
        [](std::uint32_t n, std::uint32_t sequence) {
            return Testing::TwoArgumentNotice(sequence, 23, 1000000 + n, 0);
        },
        3, 1000);
    EXPECT_LT(during[agent->Pid()], cFloodShareBound);
    std::this_thread::sleep_for(cAfterTheFlood);
    const auto sent = std::chrono::steady_clock::now();
    const std::size_t fetched = RequestsFor("retrieve-query-content");
    relay->NotifyTwo(23, 7, 0);
    EXPECT_TRUE(WaitUntil([&] { return Answered(7); }, 90s)) << LogTail();
    const double answeredAfter = Seconds(sent);
    std::cout << "  the real query answered " << answeredAfter << " s after its notice; the "
              << "worker took " << (RequestsFor("retrieve-query-content") - fetched) / answeredAfter
              << " notices a second meanwhile" << std::endl;

    // Once the notices that waited are taken, the loop sleeps again.
    const ThreadShares shares(agent->Pid());
    std::this_thread::sleep_for(3s);
    const double mainShare = shares.Now()[agent->Pid()];
    std::cout << "  the main thread's share after: " << mainShare << std::endl;
    EXPECT_LT(mainShare, cIdleShareBound);

    EXPECT_TRUE(LogKept(before)) << LogTail();
    for (const char* line :
         {"Query notices dropped, the query worker has not taken those before them: ",
          "Log lines of query notices not written, more than 15 came in a minute: "})
        EXPECT_NE(Log().find(line), std::string::npos) << line << "\n" << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// In the C locale alone: the notices carry no text the agent reads, and what is measured is time
// and memory, which no locale changes.
INSTANTIATE_TEST_SUITE_P(Locales, NoticeFloodTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) { return "C"; });
INSTANTIATE_TEST_SUITE_P(Locales, QueryNoticeFloodTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) { return "C"; });

} // namespace
