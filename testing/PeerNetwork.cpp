// The namespaces of a peer network, made and deleted with the ip program.
#include "testing/PeerNetwork.h"

#include "testing/ChildProcess.h"
#include "testing/Fixtures.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Testing {
namespace {

constexpr const char* cBridge = "zelbr0";
constexpr auto cIpTimeout = std::chrono::seconds(30);
constexpr auto cGrace = std::chrono::seconds(10);

bool NamespaceExists(const std::string& name) {
    struct stat status {};
    return ::stat(("/run/netns/" + name).c_str(), &status) == 0;
}

// Six hexadecimal digits from the system's random source.
std::string RandomSuffix() {
    std::random_device source;
    std::ostringstream text;
    text << std::hex << (source() & 0xffffffu);
    return text.str();
}

// Whether `pid` has ended (gone, or a zombie waiting for its parent).
bool Ended(pid_t pid) {
    const std::string stat = ReadFileIfThere("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

void WriteDown(const std::string& name) {
    const int descriptor =
        ::open(PeerNetworkRecordFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) return;
    const std::string line = name + "\n";
    [[maybe_unused]] const ssize_t written = ::write(descriptor, line.data(), line.size());
    ::close(descriptor);
}

} // namespace

std::string PeerNetworkRecordFile() {
    return BuildPath(ZEL_PEER_NETWORK_RECORD);
}

bool PeerNetwork::Available(std::string& why) {
    static const std::string failure = []() -> std::string {
        if (::geteuid() != 0) return "making network namespaces needs root";
        if (::access(ZEL_IP_PROGRAM, X_OK) != 0)
            return std::string("the ip program is missing: ") + ZEL_IP_PROGRAM;
        try {
            PeerNetwork probe(1);
        } catch (const std::exception& e) {
            return std::string("cannot make a peer network: ") + e.what();
        }
        return "";
    }();
    why = failure;
    return failure.empty();
}

PeerNetwork::PeerNetwork(int agents) {
    if (agents < 1 || agents > cMostAgents)
        throw std::invalid_argument("a peer network has 1 to " + std::to_string(cMostAgents) +
                                    " agents");
    try {
        Make(agents);
    } catch (...) {
        Delete();
        throw;
    }
}

PeerNetwork::~PeerNetwork() {
    Delete();
}

const std::string& PeerNetwork::Agent(int index) const {
    return agents_.at(static_cast<std::size_t>(index));
}

std::string PeerNetwork::AgentAddress(int index) {
    return "10.77.0." + std::to_string(index + 1);
}

std::vector<std::string> PeerNetwork::InNamespace(const std::string& name,
                                                  const std::vector<std::string>& command) {
    std::vector<std::string> whole = {ZEL_IP_PROGRAM, "netns", "exec", name};
    whole.insert(whole.end(), command.begin(), command.end());
    return whole;
}

int PeerNetwork::Run(const std::string& name, const std::vector<std::string>& command,
                     const std::string& outputPath, std::chrono::milliseconds timeout) const {
    return RunProgram(InNamespace(name, command), ServiceEnvironment("C"), outputPath, timeout);
}

std::vector<pid_t> PeerNetwork::Processes(const std::string& name) const {
    TemporaryFolder folder;
    const std::string output = folder.Child("pids");
    std::vector<pid_t> pids;
    try {
        if (RunProgram({ZEL_IP_PROGRAM, "netns", "pids", name}, ServiceEnvironment("C"), output,
                       cIpTimeout) != 0)
            return pids;
    } catch (const std::runtime_error&) {
        return pids;
    }
    std::istringstream lines(ReadFileIfThere(output));
    for (long pid = 0; lines >> pid;)
        if (pid > 1 && pid != ::getpid()) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

void PeerNetwork::Ip(const std::vector<std::string>& arguments) const {
    TemporaryFolder folder;
    const std::string output = folder.Child("ip");
    std::vector<std::string> command = {ZEL_IP_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const int status = RunProgram(command, ServiceEnvironment("C"), output, cIpTimeout);
    if (status != 0) {
        std::string line;
        for (const std::string& argument : command)
            line += argument + " ";
        throw std::runtime_error(line + "failed (" + DescribeWaitStatus(status) +
                                 "): " + ReadFileIfThere(output));
    }
}

void PeerNetwork::Make(int agents) {
    // A name that exists is someone else's: another suffix is drawn, the name is never taken.
    for (int attempt = 0; attempt < 20 && hub_.empty(); ++attempt) {
        const std::string prefix = "zeltest-" + std::to_string(::getpid()) + "-" + RandomSuffix();
        if (NamespaceExists(prefix + "-hub")) continue;
        bool taken = false;
        for (int i = 0; i < agents; ++i)
            taken = taken || NamespaceExists(prefix + "-a" + std::to_string(i));
        if (taken) continue;
        prefix_ = prefix;
        Ip({"netns", "add", prefix + "-hub"});
        hub_ = prefix + "-hub";
        made_.push_back(hub_);
        WriteDown(hub_);
    }
    if (hub_.empty()) throw std::runtime_error("no free namespace name");
    Ip({"-n", hub_, "link", "set", "lo", "up"});
    Ip({"-n", hub_, "link", "add", cBridge, "type", "bridge", "mcast_snooping", "0"});
    Ip({"-n", hub_, "addr", "add", std::string(cHubAddress) + "/24", "dev", cBridge});
    Ip({"-n", hub_, "link", "set", cBridge, "up"});
    for (int i = 0; i < agents; ++i) {
        const std::string name = prefix_ + "-a" + std::to_string(i);
        Ip({"netns", "add", name});
        agents_.push_back(name);
        made_.push_back(name);
        WriteDown(name);
        const std::string hubEnd = "zelv" + std::to_string(i);
        Ip({"-n", name, "link", "set", "lo", "up"});
        // Made inside the hub with its other end put straight into the agent's namespace: the
        // host's namespace never holds either end.
        Ip({"-n", hub_, "link", "add", hubEnd, "type", "veth", "peer", "name", "eth0", "netns",
            name});
        Ip({"-n", hub_, "link", "set", hubEnd, "master", cBridge});
        Ip({"-n", hub_, "link", "set", hubEnd, "up"});
        Ip({"-n", name, "addr", "add", AgentAddress(i) + "/24", "dev", "eth0"});
        Ip({"-n", name, "link", "set", "eth0", "multicast", "on", "up"});
        Ip({"-n", name, "route", "add", "224.0.0.0/4", "dev", "eth0"});
    }
}

void PeerNetwork::Delete() noexcept {
    try {
        std::vector<pid_t> running;
        for (const std::string& name : made_)
            for (const pid_t pid : Processes(name))
                if (!Ended(pid)) {
                    ::kill(pid, SIGTERM);
                    running.push_back(pid);
                }
        const auto deadline = std::chrono::steady_clock::now() + cGrace;
        const auto allEnded = [&] {
            for (const pid_t pid : running)
                if (!Ended(pid)) return false;
            return true;
        };
        while (!allEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const pid_t pid : running)
            if (!Ended(pid)) ::kill(pid, SIGKILL);
        for (auto name = made_.rbegin(); name != made_.rend(); ++name) {
            try {
                Ip({"netns", "del", *name});
            } catch (const std::exception&) {
                // Left for the cleanup step, which reads the record file.
            }
        }
    } catch (...) {
    }
    made_.clear();
}

} // namespace Testing
