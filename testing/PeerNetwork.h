// Agents side by side on one subnet, each with its own network stack: every agent listens and
// serves on the same port, so each gets a network namespace of its own. The fixture makes a hub
// namespace with a bridge at 10.77.0.254/24 (where the relay runs) and one namespace per agent
// joined to the bridge by a veth pair (10.77.0.1, 10.77.0.2, ...; loopback up, multicast on, a
// route for 224.0.0.0/4, no default route). The host namespace gains no interface, address or
// route and nothing is forwarded: a process in these namespaces reaches 10.77.0.0/24 and its own
// loopback, nothing else.
//
// The names are made from the test's process id and a random suffix; a name that exists already
// is never reused or deleted. The destructor ends each process still running in the namespaces
// (SIGTERM, SIGKILL 10 s later), then deletes the namespaces by the names it made, their
// interfaces with them. Each name made is written down in the record file first
// (PeerNetworkRecordFile), so that a cleanup step can delete what a crashed test left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Testing {

class ChildProcess;

class PeerNetwork {
public:
    static constexpr const char* cHubAddress = "10.77.0.254";
    static constexpr int cMostAgents = 32;

    // Whether this process may make the namespaces (root, the ip program, a namespace made and
    // deleted once); `why` tells why not.
    static bool Available(std::string& why);

    // Makes the hub and `agents` agent namespaces (1 to 32). Throws std::runtime_error, with the
    // ip program's output, when a step fails; what was made by then is deleted again.
    explicit PeerNetwork(int agents = 2);
    ~PeerNetwork();
    PeerNetwork(const PeerNetwork&) = delete;
    PeerNetwork& operator=(const PeerNetwork&) = delete;

    const std::string& Hub() const { return hub_; }
    // The namespace of agent `index` (0 based) and its address, "10.77.0.<index + 1>".
    const std::string& Agent(int index) const;
    static std::string AgentAddress(int index);
    int Agents() const { return static_cast<int>(agents_.size()); }

    // The processes running in the namespace `name` now (the ip program's list).
    std::vector<pid_t> Processes(const std::string& name) const;

    // Runs `command` in the namespace `name` to its end (at most `timeout`); its wait status.
    // Output goes to `outputPath`.
    int Run(const std::string& name, const std::vector<std::string>& command,
            const std::string& outputPath,
            std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // The command that runs `command` in the namespace `name` (the ip program's "netns exec").
    static std::vector<std::string> InNamespace(const std::string& name,
                                                const std::vector<std::string>& command);

private:
    void Make(int agents);
    void Ip(const std::vector<std::string>& arguments) const;
    void Delete() noexcept;

    std::string prefix_;
    std::string hub_;
    std::vector<std::string> agents_;
    std::vector<std::string> made_; // the namespaces made, in order
};

// The file in which every namespace made by a PeerNetwork is written down, one name a line.
std::string PeerNetworkRecordFile();

} // namespace Testing
