// PeerAgent: one real agent of a peer network (PeerNetwork.h), run as installed by the program
// launcher: its private folders for /var/opt, /etc/opt and /opt, its network namespace, its
// settings applied as "-setSettings" does, its runs, and what it logged. Failures throw
// std::runtime_error with what the programs said; nothing here depends on a test framework, so
// that benchmarks run agents this way too.
#pragma once

#include "testing/TemporaryFolder.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

class ChildProcess;

// The programs an agent runs with: the launcher (agent/client's test launcher), the agent
// program, and the folder of the crypto library builds linked beside it.
struct PeerAgentPrograms {
    std::string launcher, client, cryptoBuilds;
};

using SettingPairs = std::vector<std::pair<std::string, std::string>>;

class PeerAgent {
public:
    PeerAgent(PeerAgentPrograms programs, std::string network, std::string address,
              std::string computerId);
    ~PeerAgent();
    PeerAgent(const PeerAgent&) = delete;
    PeerAgent& operator=(const PeerAgent&) = delete;

    const std::string& Address() const { return address_; }
    const std::string& ComputerId() const { return computerId_; }

    // The launcher's command that runs the agent program with `arguments` in this agent's
    // namespace and folders.
    std::vector<std::string> Command(const std::vector<std::string>& arguments,
                                     bool privateProcesses = false) const;

    // The masthead as installed and the deployment's settings file with `more` client settings,
    // applied as "-setSettings" does. With `held`, this agent's computer id and `listenPort` are
    // held from an earlier registration; without, it has neither until the relay gives them.
    void Install(const std::string& masthead, const std::string& settingsFile,
                 const SettingPairs& more, const std::vector<std::string>& environment, bool held,
                 const std::string& listenPort = "52311");
    void Start(const std::vector<std::string>& environment);
    bool Running() const { return static_cast<bool>(process_); }
    // Stops the run (SIGTERM, then SIGKILL after `grace`); its wait status, described.
    std::string Stop(std::chrono::seconds grace);
    pid_t Pid() const;
    // The agent's resident size in bytes (its VmRSS), 0 when it does not run.
    std::size_t ResidentBytes() const;

    std::string Log() const;
    std::string DebugLog() const;
    std::string PeersLog() const;
    std::string Output() const;
    // The ends of the logs and the output, for a failure message.
    std::string LogTail() const;
    // Waits (at most `timeout`) until `done` holds; gives up once the agent has stopped.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout) const;
    bool WaitForLog(const std::string& text, std::chrono::seconds timeout) const;
    // Paths, as this process sees them, of the agent's global data and of /var/opt/ZELTest.
    std::string GlobalData(const std::string& name) const;
    std::string TestFile(const std::string& name) const;

private:
    PeerAgentPrograms programs_;
    std::string network_, address_, computerId_;
    TemporaryFolder varOpt_, etcOpt_, opt_, work_;
    std::string output_;
    std::unique_ptr<ChildProcess> process_;
};

// The agent's folders as an installation leaves them, in the folders that stand for /var/opt,
// /etc/opt and /opt: an empty settings file, the compliance interface's response folder, a
// placeholder for the installed program, and links to the crypto library builds in `cryptoBuilds`.
void MakeInstalledFolders(const std::string& varOpt, const std::string& etcOpt,
                          const std::string& opt, const std::string& cryptoBuilds);

// The deployment's settings file text with `pairs` added to the entries that follow `anchor`
// ("\"client_settings\": [" or "\"global_settings\": [").
std::string SettingsWith(std::string settings, const std::string& anchor,
                         const SettingPairs& pairs);

} // namespace Testing
