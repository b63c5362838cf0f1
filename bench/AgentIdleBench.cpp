// The agent at rest: ZELClient -noservice against the loopback relay and the generated test
// deployment, as installed, in a private mount namespace whose /var/opt, /etc/opt and /opt are
// folders of the benchmark. For each set of idle settings it reports the seconds from the start
// to "Entering Service Loop." and, once the first report is posted, the agent's share of one
// processor over the window (utime + stime from /proc/<pid>/stat): with the default settings, with
// WorkIdle 10 / SleepIdle 480 and with WorkIdle 100 / SleepIdle 100, and with the default settings
// and an action site of 10,000 content messages (100 files, a mix of relevance clauses), and with
// the default settings and a console session whose user-interface program (XZELClientUI) the
// agent starts on an X server of the benchmark's own (Xvfb), the window beginning once the
// program's hidden window is up; for that run also the program's own share and memory. Beside
// them, its resident memory (VmRSS from /proc/<pid>/status) once the first report is posted, at
// the end of the window and its growth in between, sampled every second, and the peak (VmHWM);
// at the end of the window also the resident memory as /proc/<pid>/smaps_rollup sums it, the
// share of it that is pages of mapped files (the program, its libraries) rather than its own
// data, and the pages of the agent's own program file among them; and the processor time of the
// window by thread (/proc/<pid>/task/<tid>/schedstat): the main thread's share, the other
// threads' together and the busiest of them;
// beside that, the resident memory of cf-execd, a configuration-management agent at rest (a
// test-only peer: scripts/install-packages.sh bench/peer-packages.txt; "x_cf_execd_rss" is the
// agent's resident memory over cf-execd's). The window is 60 seconds;
// "--window=SECONDS" before the benchmark's own flags makes it shorter or longer. Needs root (the
// mount namespace); reaches nothing but 127.0.0.1. BM_AgentStartUp times the start-up alone, over
// ZEL_BENCH_RUNS fresh agents (10 by default), and reports the median.
#include "bench/AgentHarness.h"
#include "bench/ToolComparison.h"
#include "testing/XDesktop.h"
#include "testing/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <paths.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmpx.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace agentbench;

int windowSeconds = 60;

// The action site's content: `messages` content messages in files of 100, each with a clause of
// its own from a mix over the system, files, strings and numbers; the deployment generator's
// content list.
std::string SiteContent(int messages) {
    const auto clause = [](int i) -> std::string {
        const std::string n = std::to_string(i);
        switch (i % 5) {
        case 0:
            return "exists file \"/etc/passwd\" and " + n + " mod 7 = " + std::to_string(i % 7);
        case 1:
            return "exists folder \"/var/log\" or " + n + " = 0";
        case 2:
            return "name of operating system as lowercase starts with \"linux" + n + "\"";
        case 3:
            return "(" + n + " * 3) > " + std::to_string(i * 2);
        default:
            return "\"message" + n + "\" = \"message" + n + "\"";
        }
    };
    std::string files;
    for (int first = 0; first < messages; first += 100) {
        std::string list;
        for (int i = first; i < first + 100 && i < messages; ++i) {
            std::string relevance;
            for (const char c : clause(i)) {
                if (c == '"' || c == '\\') relevance += '\\';
                relevance += c;
            }
            list += std::string(list.empty() ? "" : ",") + "{\"id\": " + std::to_string(i + 1) +
                    ", \"relevance\": \"" + relevance + "\", \"body\": \"message " +
                    std::to_string(i) + "\"}";
        }
        files += std::string(files.empty() ? "" : ",") + "{\"name\": \"Content" +
                 std::to_string(first / 100 + 1) + ".zqv\", \"messages\": [" + list + "]}";
    }
    return "[{\"tag\": \"actionsite\", \"versions\": [{\"files\": [" + files + "]}]}]";
}

// The resident memory of cf-execd at rest (started on an empty policy in the foreground, read
// after two seconds, then stopped) in MB; 0 when it is not installed or did not start.
double PeerResidentMB() {
    static const double measured = [] {
        if (std::system("command -v cf-execd > /dev/null") != 0) return 0.0;
        benchtools::BenchFolder folder("zel-agent-peer");
        const std::string policy = folder.Path() + "/promises.cf";
        std::ofstream(policy) << "body common control\n{\n  bundlesequence => { \"main\" };\n}\n"
                                 "bundle agent main\n{\n}\n";
        const pid_t peer =
            Spawn({"/usr/bin/cf-execd", "--no-fork", "-f", policy}, folder.Path() + "/peer.out");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double resident = StatusMB(peer, "VmRSS:");
        Stop(peer);
        return resident;
    }();
    return measured;
}

// A console session on an X server of its own, as the agent finds one under its platform root:
// a login record of this process's user on ":0" whose session process holds the server's DISPLAY
// and XAUTHORITY, and the user-interface program beside the agent in `root`'s /opt.
class UISession {
public:
    explicit UISession(const std::string& root)
        : xFolder_(root + "/x"), platform_(root + "/platform") {
        fs::create_directories(xFolder_);
        server_ = std::make_unique<Testing::XvfbServer>(xFolder_);
        desktop_ = std::make_unique<Testing::XDesktop>(*server_, xFolder_);
        fs::copy_file(XZELCLIENTUI_PROGRAM, root + "/opt/ZELClient/bin/XZELClientUI",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(platform_ + "/var/run");
        fs::create_directories(platform_ + "/tmp/.X11-unix");
        std::ofstream(platform_ + "/tmp/.X11-unix/X0");
        session_ = ::fork();
        if (session_ == 0) {
            const std::string display = "DISPLAY=" + server_->Display();
            const std::string authority = "XAUTHORITY=" + server_->Authority();
            char* const argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("100000"),
                                  nullptr};
            char* const envp[] = {const_cast<char*>(display.c_str()),
                                  const_cast<char*>(authority.c_str()),
                                  const_cast<char*>("HOME=/nowhere"), nullptr};
            ::execve(argv[0], argv, envp);
            ::_exit(127);
        }
        WriteLoginRecord();
    }
    ~UISession() {
        if (session_ > 0) {
            ::kill(session_, SIGKILL);
            ::waitpid(session_, nullptr, 0);
        }
    }
    UISession(const UISession&) = delete;
    UISession& operator=(const UISession&) = delete;

    // What the agent's environment needs: the platform root with the session.
    std::vector<std::string> AgentEnvironment() const { return {"ZEL_PLATFORM_ROOT=" + platform_}; }
    // Whether the program's hidden window is up on the server.
    bool ProgramIsUp() const {
        return !desktop_->Search({"--classname", "^ZELClientUIHiddenWindow$"}).empty();
    }
    // The process of the program on this session's display, or 0.
    pid_t ProgramPid() const {
        const std::string display = "DISPLAY=" + server_->Display();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (ReadText(entry.path() / "comm") != "XZELClientUI\n") continue;
            std::string environment = ReadText(entry.path() / "environ");
            std::replace(environment.begin(), environment.end(), '\0', '\n');
            if (("\n" + environment).find("\n" + display + "\n") != std::string::npos)
                return static_cast<pid_t>(std::stol(name));
        }
        return 0;
    }

private:
    void WriteLoginRecord() const {
        const passwd* user = ::getpwuid(::geteuid());
        utmpx record;
        std::memset(&record, 0, sizeof record);
        record.ut_type = USER_PROCESS;
        record.ut_pid = session_;
        std::strncpy(record.ut_user, user != nullptr ? user->pw_name : "root",
                     sizeof record.ut_user);
        std::strncpy(record.ut_line, ":0", sizeof record.ut_line);
        std::strncpy(record.ut_id, ":0", sizeof record.ut_id);
        record.ut_tv.tv_sec = static_cast<decltype(record.ut_tv.tv_sec)>(::time(nullptr));
        std::ofstream(platform_ + _PATH_UTMPX, std::ios::binary)
            .write(reinterpret_cast<const char*>(&record), sizeof record);
    }

    std::string xFolder_;
    std::string platform_;
    std::unique_ptr<Testing::XvfbServer> server_;
    std::unique_ptr<Testing::XDesktop> desktop_;
    pid_t session_ = -1;
};

// The processor time of the window by thread: the main thread (its id is the process's), the
// sum of the others and the busiest of them, in seconds; threads that ended in the window are
// left out, those that began in it count from 0.
struct ThreadShares {
    double main = 0;
    double others = 0;
    double busiestOther = 0;
    int count = 0;
};
ThreadShares SharesOver(const std::map<long, double>& before, const std::map<long, double>& after,
                        pid_t process) {
    ThreadShares shares;
    for (const auto& [thread, seconds] : after) {
        const auto earlier = before.find(thread);
        const double spent = seconds - (earlier != before.end() ? earlier->second : 0.0);
        ++shares.count;
        if (thread == process) {
            shares.main = spent;
            continue;
        }
        shares.others += spent;
        shares.busiestOther = std::max(shares.busiestOther, spent);
    }
    return shares;
}

struct AgentRun {
    std::vector<std::pair<std::string, std::string>> settings;
    int messages = 0;
    bool uiSession = false;
};

void BM_AgentIdle(benchmark::State& state, AgentRun run) {
    if (!CanRunAgent(state)) return;
    if (run.uiSession) {
        const std::string why = Testing::XDesktop::Unavailable();
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    auto settings = run.settings;
    if (run.uiSession)
        settings.emplace_back("_ZELClient_ActionManager_UISessionDirectory",
                              "/var/opt/ZELClient/ui");
    for (auto _ : state) {
        benchtools::BenchFolder folder("zel-agent-idle");
        std::vector<std::string> content;
        if (run.messages > 0) {
            content = {"--content", folder.Path() + "/content.json"};
            std::ofstream(content[1], std::ios::binary) << SiteContent(run.messages);
        }
        Relay relay(folder.Path(), content);
        Install(folder.Path(), relay.Deployment());
        const std::string settingsFile = SettingsWith(relay.Deployment(), settings, folder.Path());
        std::unique_ptr<UISession> ui;
        if (run.uiSession) ui = std::make_unique<UISession>(folder.Path());
        const auto started = Clock::now();
        const pid_t agent = StartAgent(folder.Path(), settingsFile,
                                       ui ? ui->AgentEnvironment() : std::vector<std::string>{});
        int ended = -1;
        const bool entered = WaitForLog(folder.Path(), agent, "Entering Service Loop.",
                                        std::chrono::minutes(3), ended);
        const double toLoop = benchtools::Seconds(Clock::now() - started);
        // The first gather and report are start-up work; the window begins once they are done.
        const bool reported =
            entered && WaitForLog(folder.Path(), agent, "Full Report posted successfully",
                                  std::chrono::minutes(3), ended);
        if (!reported) {
            Stop(agent);
            state.SkipWithError(Failure(entered ? "the agent posted no report"
                                                : "the agent did not reach its service loop",
                                        ended, folder.Path())
                                    .c_str());
            return;
        }
        // With a session, the window begins once its program is up.
        pid_t program = 0;
        if (ui) {
            const auto end = Clock::now() + std::chrono::minutes(2);
            bool up = false;
            while (!up && Clock::now() < end) {
                program = ui->ProgramPid();
                up = program > 0 && ui->ProgramIsUp();
                if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            if (!up) {
                const std::string why =
                    Failure("the user-interface program did not come up", ended, folder.Path());
                Stop(agent);
                state.SkipWithError(why.c_str());
                return;
            }
        }
        const double cpuBefore = CpuSeconds(agent);
        const std::map<long, double> threadsBefore = ThreadCpuSeconds(agent);
        const double programCpuBefore = program > 0 ? CpuSeconds(program) : 0;
        const double residentFirst = StatusMB(agent, "VmRSS:");
        double residentMost = residentFirst;
        const auto windowStart = Clock::now();
        const auto windowEnd = windowStart + std::chrono::seconds(windowSeconds);
        while (Clock::now() < windowEnd) {
            std::this_thread::sleep_for(
                std::min<Clock::duration>(std::chrono::seconds(1), windowEnd - Clock::now()));
            residentMost = std::max(residentMost, StatusMB(agent, "VmRSS:"));
        }
        const double cpu = CpuSeconds(agent) - cpuBefore;
        const ThreadShares threads = SharesOver(threadsBefore, ThreadCpuSeconds(agent), agent);
        const double programCpu = program > 0 ? CpuSeconds(program) - programCpuBefore : 0;
        const double programResident = program > 0 ? StatusMB(program, "VmRSS:") : 0;
        const bool programStayed = program > 0 && ui->ProgramPid() == program;
        const double wall = benchtools::Seconds(Clock::now() - windowStart);
        const double residentEnd = StatusMB(agent, "VmRSS:");
        const double peak = StatusMB(agent, "VmHWM:");
        const ResidentMemory rollup = RollupMB(agent);
        const double programPages = ProgramResidentMB(agent);
        Stop(agent);
        state.SetIterationTime(wall);
        state.counters["to_service_loop_s"] = toLoop;
        state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
        state.counters["cpu_s"] = cpu;
        state.counters["main_thread_cpu_pct"] = 100.0 * threads.main / wall;
        state.counters["other_threads_cpu_pct"] = 100.0 * threads.others / wall;
        state.counters["busiest_other_thread_cpu_pct"] = 100.0 * threads.busiestOther / wall;
        state.counters["threads"] = threads.count;
        state.counters["rss_first_report_MB"] = residentFirst;
        state.counters["rss_end_MB"] = residentEnd;
        state.counters["rss_growth_MB"] = residentMost - residentFirst;
        state.counters["peak_rss_MB"] = peak;
        state.counters["rss_rollup_MB"] = rollup.total;
        state.counters["rss_file_MB"] = rollup.fileBacked;
        state.counters["rss_file_pct"] =
            rollup.total > 0 ? 100.0 * rollup.fileBacked / rollup.total : 0;
        state.counters["rss_program_MB"] = programPages;
        const double peerResident = PeerResidentMB();
        state.counters["cf_execd_rss_MB"] = peerResident;
        if (peerResident > 0) state.counters["x_cf_execd_rss"] = rollup.total / peerResident;
        if (program > 0) {
            state.counters["ui_cpu_share_pct"] = 100.0 * programCpu / wall;
            state.counters["ui_rss_MB"] = programResident;
            state.counters["ui_stayed"] = programStayed ? 1 : 0;
        }
    }
}

// The start-up alone: ZEL_BENCH_RUNS agents (10 by default, at least 10), one after another,
// each installed in fresh folders against one relay and stopped once it has reached its service
// loop; the median, fastest and slowest seconds from the start (its settings applied, then
// "ZELClient -noservice") to "Entering Service Loop.", registration included.
void BM_AgentStartUp(benchmark::State& state) {
    if (!CanRunAgent(state)) return;
    const int runs = BenchRuns(10, 10);
    for (auto _ : state) {
        benchtools::BenchFolder relayFolder("zel-agent-start");
        Relay relay(relayFolder.Path(), std::vector<std::string>{});
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            benchtools::BenchFolder folder("zel-agent-start");
            Install(folder.Path(), relay.Deployment());
            const std::string settingsFile = SettingsWith(relay.Deployment(), {}, folder.Path());
            const auto started = Clock::now();
            const pid_t agent = StartAgent(folder.Path(), settingsFile);
            int ended = -1;
            const bool entered = WaitForLog(folder.Path(), agent, "Entering Service Loop.",
                                            std::chrono::minutes(3), ended);
            const double seconds = benchtools::Seconds(Clock::now() - started);
            if (!entered) {
                const std::string why =
                    Failure("the agent did not reach its service loop", ended, folder.Path());
                Stop(agent);
                state.SkipWithError(why.c_str());
                return;
            }
            Stop(agent);
            times.push_back(seconds);
        }
        double total = 0;
        for (const double seconds : times)
            total += seconds;
        state.SetIterationTime(total);
        state.counters["to_service_loop_median_s"] = benchtools::Median(times);
        state.counters["to_service_loop_min_s"] = *std::min_element(times.begin(), times.end());
        state.counters["to_service_loop_max_s"] = *std::max_element(times.begin(), times.end());
        state.counters["runs"] = runs;
    }
}

void RegisterAll() {
    const auto add = [](const char* name, std::vector<std::pair<std::string, std::string>> set,
                        int messages = 0, bool uiSession = false) {
        benchmark::RegisterBenchmark(name, BM_AgentIdle,
                                     AgentRun{std::move(set), messages, uiSession})
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    };
    add("BM_AgentIdle/defaults", {});
    add("BM_AgentIdle/work10_sleep480",
        {{"_ZELClient_Resource_WorkIdle", "10"}, {"_ZELClient_Resource_SleepIdle", "480"}});
    add("BM_AgentIdle/work100_sleep100",
        {{"_ZELClient_Resource_WorkIdle", "100"}, {"_ZELClient_Resource_SleepIdle", "100"}});
    add("BM_AgentIdle/site10000", {}, 10000);
    add("BM_AgentIdle/ui_session", {}, 0, true);
    benchmark::RegisterBenchmark("BM_AgentStartUp", BM_AgentStartUp)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
}

} // namespace

int main(int argc, char** argv) {
    // "--window=SECONDS" is ours; the rest goes to the benchmark library.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--window=", 0) == 0) {
            windowSeconds = std::max(1, std::atoi(argument.c_str() + 9));
            continue;
        }
        rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
