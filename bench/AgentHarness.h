// What the benchmarks of the running agent share: the loopback relay serving a deployment made
// for its port, the agent's folders as an installation leaves them, the agent started with its
// settings in a private mount namespace whose /var/opt, /etc/opt and /opt are folders of the
// benchmark, the waits for the lines of its log, and its processor time and memory read from
// /proc. The including target defines ZEL_CLIENT_PROGRAM, ZEL_PYTHON3, ZEL_SOURCE_DIR and
// ZEL_AGENT_CA_DIR (the test CA).
#pragma once

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace agentbench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts `arguments` with its output in `output`; the child's process id.
inline pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output) {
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
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

inline int WaitFor(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Sends SIGTERM and waits up to a minute, then kills.
inline void Stop(pid_t pid) {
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

// The loopback relay serving a deployment made for its port, with `makeArguments` given to the
// deployment generator; stopped when destroyed.
class Relay {
public:
    Relay(const std::string& folder, const std::vector<std::string>& makeArguments)
        : Relay(folder, [makeArguments](const std::string&) { return makeArguments; }) {}
    // `makeArguments` is given the relay's port, for content that names the relay.
    Relay(const std::string& folder,
          const std::function<std::vector<std::string>(const std::string& port)>& makeArguments) {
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
        port_ = port;
        std::vector<std::string> make = {ZEL_PYTHON3,
                                         ZEL_SOURCE_DIR "/testing/deployment/zeldeploy",
                                         "make",
                                         "--ca",
                                         ZEL_AGENT_CA_DIR,
                                         "--out",
                                         deployment_,
                                         "--port",
                                         port,
                                         "--no-demo"};
        const std::vector<std::string> extra = makeArguments(port);
        make.insert(make.end(), extra.begin(), extra.end());
        const pid_t maker = Spawn(make, folder + "/deploy.out");
        if (WaitFor(maker) != 0) throw std::runtime_error("zeldeploy make failed");
    }
    ~Relay() { Stop(pid_); }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    const std::string& Deployment() const { return deployment_; }
    const std::string& Port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::string deployment_;
    std::string port_;
};

// The deployment's settings with `extra` ("key", "value" pairs) added to the client settings.
inline std::string SettingsWith(const std::string& deployment,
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

// The agent program to run: the one built with the benchmark, or the one ZEL_BENCH_CLIENT names
// (a copy taken from the same build folder before a change, beside its two crypto library links:
// it trusts that folder's test CA), to compare two versions in one sitting.
inline std::string ClientProgram() {
    const char* other = std::getenv("ZEL_BENCH_CLIENT");
    return other != nullptr && *other != '\0' ? other : ZEL_CLIENT_PROGRAM;
}

// The agent's folders as an installation leaves them.
inline void Install(const std::string& root, const std::string& deployment) {
    for (const char* sub : {"var-opt/ZELClient", "etc-opt/ZELClient", "opt/ZELClient/bin"})
        fs::create_directories(root + "/" + sub);
    std::ofstream(root + "/var-opt/ZELClient/zelclient.config");
    fs::copy_file(deployment + "/actionsite.azqm", root + "/etc-opt/ZELClient/actionsite.azqm");
    const fs::path bin = root + "/opt/ZELClient/bin";
    std::ofstream(bin / "ZELClient") << "the installed program's place\n";
    const fs::path builds = fs::path(ClientProgram()).parent_path();
    for (const char* build : {"libZELcrypto.so", "libZELcryptoFIPS.so"})
        fs::create_symlink(fs::read_symlink(builds / build), bin / build);
}

// Applies the settings in a process-id namespace of its own: the command refuses to run while it
// sees an agent running, and agents of other runs may be running on this computer.
inline int ApplySettings(const std::string& settings, const std::string& output) {
    const pid_t outer = ::fork();
    if (outer != 0) return WaitFor(outer);
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(125);
    const pid_t init = ::fork();
    if (init != 0) ::_exit(WaitFor(init));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        ::_exit(124);
    ::_exit(WaitFor(Spawn({ClientProgram(), "-setSettings", settings}, output)));
}

// In a child: the private namespace, the settings applied, then the agent in the foreground
// with `environment` ("NAME=value") added to its own.
inline pid_t StartAgent(const std::string& root, const std::string& settings,
                        const std::vector<std::string>& environment = {}) {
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
    for (const std::string& entry : environment)
        ::putenv(const_cast<char*>(entry.c_str()));
    if (::chdir("/") != 0) ::_exit(127);
    if (ApplySettings(settings, root + "/settings.out") != 0) ::_exit(126);
    // ZEL_BENCH_AGENT_WRAPPER: a command, its words separated by spaces, that runs the agent
    // (a profiler, as scripts/hot-functions.py asks for); the agent's own command follows it.
    std::vector<std::string> command;
    if (const char* wrapper = std::getenv("ZEL_BENCH_AGENT_WRAPPER")) {
        std::istringstream words(wrapper);
        for (std::string word; words >> word;)
            command.push_back(word);
    }
    command.insert(command.end(), {ClientProgram(), "-noservice"});
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

inline std::string AgentLog(const std::string& root) {
    std::string text;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator(root + "/var-opt/ZELClient/__ZELData/__Global/Logs", error))
        if (entry.path().extension() == ".log") text += ReadText(entry.path());
    return text;
}

// Waits (at most `limit`) until `found()` answers true, looking every `step`; false when it did
// not or the agent ended (`ended` then holds its exit status).
inline bool WaitUntil(const std::function<bool()>& found, pid_t agent, std::chrono::seconds limit,
                      int& ended, std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (found()) return true;
        int status = 0;
        if (::waitpid(agent, &status, WNOHANG) == agent) {
            ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return false;
}

// Waits (at most `limit`) for `text` in the agent log; false when it did not come or the agent
// ended (`ended` then holds its exit status).
inline bool WaitForLog(const std::string& root, pid_t agent, const std::string& text,
                       std::chrono::seconds limit, int& ended) {
    return WaitUntil([&] { return AgentLog(root).find(text) != std::string::npos; }, agent, limit,
                     ended);
}

// Why a run failed: the agent's exit status, its output and the end of its log.
inline std::string Failure(const std::string& what, int ended, const std::string& root) {
    std::string why = what;
    if (ended >= 0) why += " (it ended with status " + std::to_string(ended) + ")";
    const std::string log = AgentLog(root);
    return why + "; settings: " + ReadText(root + "/settings.out") +
           "; output: " + ReadText(root + "/agent.out") +
           "; log: " + log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
}

// Whether this process may make the private mount namespace; when not, the benchmark is skipped
// with the reason.
inline bool CanRunAgent(benchmark::State& state) {
    if (::geteuid() == 0) return true;
    state.SkipWithError("needs root for the private mount namespace");
    return false;
}

// The number of runs ZEL_BENCH_RUNS asks for, `byDefault` without it, at least `least`.
inline int BenchRuns(int byDefault, int least) {
    const char* text = std::getenv("ZEL_BENCH_RUNS");
    return std::max(least, text != nullptr ? std::atoi(text) : byDefault);
}

// utime + stime of the process, in seconds.
inline double CpuSeconds(pid_t pid) {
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

// The processor time of each thread of the process in seconds, by thread id: the first field of
// /proc/<pid>/task/<tid>/schedstat (nanoseconds on a processor), finer than the clock ticks of
// /proc/<pid>/stat. A thread that ends between the listing and the read is left out.
inline std::map<long, double> ThreadCpuSeconds(pid_t pid) {
    std::map<long, double> threads;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : fs::directory_iterator(tasks, error)) {
        std::istringstream fields(ReadText(entry.path() / "schedstat"));
        unsigned long long nanoseconds = 0;
        if (fields >> nanoseconds)
            threads[std::stol(entry.path().filename())] = double(nanoseconds) / 1e9;
    }
    return threads;
}

// The first line of `text` that begins with `field` ("VmRSS:", "Rss:"), its number of kB in MB;
// 0 when there is none.
inline double FieldMB(const std::string& text, const std::string& field) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024;
    return 0;
}

// A line of the process's /proc status ("VmRSS:", "VmHWM:") in MB; 0 when it cannot be read.
inline double StatusMB(pid_t pid, const std::string& field) {
    return FieldMB(ReadText("/proc/" + std::to_string(pid) + "/status"), field);
}

// The process's resident memory as its /proc smaps_rollup sums it, in MB: all of it, and the
// pages of mapped files (all but the anonymous ones).
struct ResidentMemory {
    double total = 0;
    double fileBacked = 0;
};
inline ResidentMemory RollupMB(pid_t pid) {
    const std::string rollup = ReadText("/proc/" + std::to_string(pid) + "/smaps_rollup");
    const double total = FieldMB(rollup, "Rss:");
    return {total, total - FieldMB(rollup, "Anonymous:")};
}

// The resident pages of the process's mappings of its own program file, in MB.
inline double ProgramResidentMB(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    const std::string program = fs::read_symlink(proc + "/exe", error).string();
    if (error) return 0;
    std::istringstream lines(ReadText(proc + "/smaps"));
    double total = 0;
    bool ofProgram = false;
    for (std::string line; std::getline(lines, line);) {
        // A mapping's first line: address range, permissions, offset, device, inode, path.
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        if (fields >> range >> permissions >> offset >> device >> inode &&
            range.find('-') != std::string::npos) {
            std::getline(fields >> std::ws, path);
            ofProgram = path == program;
        } else if (ofProgram && line.rfind("Rss:", 0) == 0) {
            total += FieldMB(line, "Rss:");
        }
    }
    return total;
}

// The deployment generator's content: `count` actions with ids from 1 whose script is `script`;
// of the current kind (`current`) or of the older kind, relevant while `relevance` holds; beside
// them `others` content messages that are not actions.
inline std::string ActionContent(int count, bool current, const std::string& relevance,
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
inline pid_t StartAtRest(const benchtools::BenchFolder& folder, const std::string& content,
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

} // namespace agentbench
