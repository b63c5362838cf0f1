// The agent at rest: ZELClient -noservice against the loopback relay and the generated test
// deployment, as installed, in a private mount namespace whose /var/opt, /etc/opt and /opt are
// folders of the benchmark. For each set of idle settings it reports the seconds from the start
// to "Entering Service Loop." and, once the first report is posted, the agent's share of one
// processor over the window (utime + stime from /proc/<pid>/stat): with the default settings, with
// WorkIdle 10 / SleepIdle 480 and with WorkIdle 100 / SleepIdle 100. The window is 60 seconds;
// "--window=SECONDS" before the benchmark's own flags makes it shorter or longer. Needs root (the
// mount namespace); reaches nothing but 127.0.0.1.
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int windowSeconds = 60;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts `arguments` with its output in `output`; the child's process id.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

int WaitFor(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Sends SIGTERM and waits up to a minute, then kills.
void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto end = Clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (Clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// The loopback relay serving a deployment made for its port; stopped when destroyed.
class Relay {
public:
    explicit Relay(const std::string& folder) {
        const std::string state = folder + "/relay.state";
        deployment_ = folder + "/deployment";
        pid_ = Spawn({ZEL_PYTHON3, ZEL_SOURCE_DIR "/testing/relay/zelrelay", "serve",
                      "--deployment", deployment_, "--port", "0", "--control-port", "0", "--tls",
                      "auto", "--state", state},
                     folder + "/relay.out");
        std::string port;
        for (int i = 0; i < 300 && port.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::istringstream lines(ReadText(state));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("port=", 0) == 0) port = line.substr(5);
        }
        if (port.empty()) throw std::runtime_error("the relay wrote no port");
        const pid_t make =
            Spawn({ZEL_PYTHON3, ZEL_SOURCE_DIR "/testing/deployment/zeldeploy", "make", "--ca",
                   ZEL_TEST_CA_DIR, "--out", deployment_, "--port", port},
                  folder + "/deploy.out");
        if (WaitFor(make) != 0) throw std::runtime_error("zeldeploy make failed");
    }
    ~Relay() { Stop(pid_); }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    const std::string& Deployment() const { return deployment_; }

private:
    pid_t pid_ = -1;
    std::string deployment_;
};

// The deployment's settings with `extra` ("key", "value" pairs) added to the client settings.
std::string SettingsWith(const std::string& deployment,
                         const std::vector<std::pair<std::string, std::string>>& extra,
                         const std::string& folder) {
    std::string text = ReadText(deployment + "/settings.json");
    const std::string anchor = "\"client_settings\": [";
    const std::size_t at = text.find(anchor);
    if (at == std::string::npos) throw std::runtime_error("settings.json has no client settings");
    std::string added;
    for (const auto& [key, value] : extra)
        added += "{\"key\": \"" + key + "\", \"value\": \"" + value + "\"},";
    text.insert(at + anchor.size(), added);
    const std::string path = folder + "/settings.json";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The agent's folders as an installation leaves them.
void Install(const std::string& root, const std::string& deployment) {
    for (const char* sub : {"var-opt/ZELClient", "etc-opt/ZELClient", "opt/ZELClient/bin"})
        fs::create_directories(root + "/" + sub);
    std::ofstream(root + "/var-opt/ZELClient/zelclient.config");
    fs::copy_file(deployment + "/actionsite.azqm", root + "/etc-opt/ZELClient/actionsite.azqm");
    const fs::path bin = root + "/opt/ZELClient/bin";
    std::ofstream(bin / "ZELClient") << "the installed program's place\n";
    const fs::path builds = fs::path(ZEL_CLIENT_PROGRAM).parent_path();
    for (const char* build : {"libZELcrypto.so", "libZELcryptoFIPS.so"})
        fs::create_symlink(fs::read_symlink(builds / build), bin / build);
}

// Applies the settings in a process-id namespace of its own: the command refuses to run while it
// sees an agent running, and agents of other runs may be running on this computer.
int ApplySettings(const std::string& settings, const std::string& output) {
    const pid_t outer = ::fork();
    if (outer != 0) return WaitFor(outer);
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(125);
    const pid_t init = ::fork();
    if (init != 0) ::_exit(WaitFor(init));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        ::_exit(124);
    ::_exit(WaitFor(Spawn({ZEL_CLIENT_PROGRAM, "-setSettings", settings}, output)));
}

// In a child: the private namespace, the settings applied, then the agent in the foreground.
pid_t StartAgent(const std::string& root, const std::string& settings) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int fd = ::open((root + "/agent.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    const std::string varOpt = root + "/var-opt", etcOpt = root + "/etc-opt", opt = root + "/opt";
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(varOpt.c_str(), "/var/opt", nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(etcOpt.c_str(), "/etc/opt", nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(opt.c_str(), "/opt", nullptr, MS_BIND, nullptr) != 0) {
        std::perror("private folders");
        ::_exit(127);
    }
    // As a service runs: no locale but the one it is given, nothing of the benchmark's own.
    for (const char* name :
         {"LANG", "LANGUAGE", "LC_CTYPE", "LC_MESSAGES", "LC_COLLATE", "LC_NUMERIC", "LC_TIME",
          "LC_MONETARY", "ZELClientActionMastheadPath", "ZEL_LIBPATH"})
        ::unsetenv(name);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    if (::chdir("/") != 0) ::_exit(127);
    if (ApplySettings(settings, root + "/settings.out") != 0) ::_exit(126);
    ::execl(ZEL_CLIENT_PROGRAM, ZEL_CLIENT_PROGRAM, "-noservice", static_cast<char*>(nullptr));
    ::_exit(127);
}

std::string AgentLog(const std::string& root) {
    std::string text;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator(root + "/var-opt/ZELClient/__ZELData/__Global/Logs", error))
        if (entry.path().extension() == ".log") text += ReadText(entry.path());
    return text;
}

// Waits (at most `limit`) for `text` in the agent log; false when it did not come or the agent
// ended (`ended` then holds its exit status).
bool WaitForLog(const std::string& root, pid_t agent, const std::string& text,
                std::chrono::seconds limit, int& ended) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (AgentLog(root).find(text) != std::string::npos) return true;
        int status = 0;
        if (::waitpid(agent, &status, WNOHANG) == agent) {
            ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Why a run failed: the agent's exit status, its output and the end of its log.
std::string Failure(const std::string& what, int ended, const std::string& root) {
    std::string why = what;
    if (ended >= 0) why += " (it ended with status " + std::to_string(ended) + ")";
    const std::string log = AgentLog(root);
    return why + "; settings: " + ReadText(root + "/settings.out") +
           "; output: " + ReadText(root + "/agent.out") +
           "; log: " + log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
}

// utime + stime of the process, in seconds.
double CpuSeconds(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command name, which ends with the last ')'.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

void BM_AgentIdle(benchmark::State& state,
                  std::vector<std::pair<std::string, std::string>> settings) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root for the private mount namespace");
        return;
    }
    for (auto _ : state) {
        benchtools::BenchFolder folder("zel-agent-idle");
        Relay relay(folder.Path());
        Install(folder.Path(), relay.Deployment());
        const std::string settingsFile = SettingsWith(relay.Deployment(), settings, folder.Path());
        const auto started = Clock::now();
        const pid_t agent = StartAgent(folder.Path(), settingsFile);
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
        const double cpuBefore = CpuSeconds(agent);
        const auto windowStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(windowSeconds));
        const double cpu = CpuSeconds(agent) - cpuBefore;
        const double wall = benchtools::Seconds(Clock::now() - windowStart);
        Stop(agent);
        state.SetIterationTime(wall);
        state.counters["to_service_loop_s"] = toLoop;
        state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
        state.counters["cpu_s"] = cpu;
    }
}

void RegisterAll() {
    const auto add = [](const char* name, std::vector<std::pair<std::string, std::string>> set) {
        benchmark::RegisterBenchmark(name, BM_AgentIdle, std::move(set))
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    };
    add("BM_AgentIdle/defaults", {});
    add("BM_AgentIdle/work10_sleep480",
        {{"_ZELClient_Resource_WorkIdle", "10"}, {"_ZELClient_Resource_SleepIdle", "480"}});
    add("BM_AgentIdle/work100_sleep100",
        {{"_ZELClient_Resource_WorkIdle", "100"}, {"_ZELClient_Resource_SleepIdle", "100"}});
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
