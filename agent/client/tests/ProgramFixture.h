// What the agent program tests share: the program run as installed in a private mount namespace
// whose /var/opt, /etc/opt and /opt are a test's folders, against the loopback relay and its
// generated deployment; the settings applied as "-setSettings" does (and settings of other
// sections written into the settings file), the agent log and the debug log read back, waits on
// both, and the conversation of a run up to the service loop's first report.
#pragma once

#include "agent/client/tests/ReportedActions.h"
#include "agent/settings/configfiles/FileFormatCoding.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/AddressSanitizer.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackRelay.h"
#include "testing/PeerAgent.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ProgramTesting {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folders as an installation leaves them: the agent's settings file, empty until settings
// are applied, and the installed program's folder with the crypto library builds.
inline void MakeInstalledFolders(const fs::path& varOpt, const fs::path& etcOpt,
                                 const fs::path& opt) {
    Testing::MakeInstalledFolders(varOpt, etcOpt, opt, Testing::BuildPath(ZEL_CRYPTO_BUILDS));
}

// The descriptor limit of this process, raised for a flood; false when it cannot hold `needed`.
inline bool RoomForDescriptors(rlim_t needed) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, std::max(limit.rlim_cur, needed));
    ::setrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur >= needed;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The CPU time of the thread `tid` of process `pid`, in clock ticks; -1 when it cannot be read.
inline long ThreadCpuTicks(pid_t pid, pid_t tid) {
    const std::string stat =
        ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long user = -1, system = -1;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::stol(field);
        if (number == 15) system = std::stol(field);
    }
    return user < 0 || system < 0 ? -1 : user + system;
}

// The values of a section of the agent's settings file (decoded), by name; empty when the
// section is not there.
inline std::map<std::string, std::string> SectionValues(const std::string& file,
                                                        const std::string& path) {
    const std::string heading = "[" + SectionNameOfPath(StdToUTF8Ref(path)) + "]";
    std::map<std::string, std::string> values;
    std::istringstream lines(file);
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[", 0) == 0) {
            inSection = line == heading;
            continue;
        }
        const std::size_t equals = line.find(" = ");
        if (!inSection || equals == std::string::npos) continue;
        std::string name = line.substr(0, equals);
        name.erase(name.find_last_not_of(' ') + 1);
        values[name] = DecodeValueFromFile(line.substr(equals + 3)).value_or("(undecodable)");
    }
    return values;
}

// `environment` with the address sanitizer told to hand what a program frees back at once, as the
// plain allocator does, instead of holding the last 256 MB of it: the program's resident size
// then follows what it holds. Unchanged in a build without the sanitizer.
inline std::vector<std::string> WithFreedMemoryReturned(std::vector<std::string> environment) {
    if (!ZEL_ADDRESS_SANITIZER) return environment;
    const std::string option = "quarantine_size_mb=0";
    for (std::string& entry : environment)
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            entry += ":" + option;
            return environment;
        }
    environment.push_back("ASAN_OPTIONS=" + option);
    return environment;
}

// The relay's options for an action site of one content file, `file`, holding `messages` (JSON
// objects separated by commas), with the debug log; the deployment's content is written in `work`.
inline Testing::LoopbackRelayOptions
ActionSiteRelayOptions(const Testing::TemporaryFolder& work, const std::string& messages,
                       const std::string& file = "Actions.zqv") {
    const std::string content = R"([{"tag": "actionsite", "versions": [{"files": [{"name": ")" +
                                file + R"(", "messages": [)" + messages + "]}]}]}]";
    Testing::LoopbackRelayOptions options;
    options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                             work.WriteFile("content.json", content)};
    return options;
}

class ZELClientProgramTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        MakeInstalledFolders(varOpt.Path(), etcOpt.Path(), opt.Path());
        UseRelay({});
        output = work.Child("output.txt");
    }

    // The relay and its deployment; a test fixture may ask for more.
    virtual Testing::LoopbackRelayOptions RelayOptions() {
        Testing::LoopbackRelayOptions options;
        // The debug log, as the agent sees it in its private folders.
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log"};
        return options;
    }

    Testing::LoopbackRelayOptions ActionSiteRelayOptions(const std::string& messages,
                                                         const std::string& file = "Actions.zqv") {
        return ProgramTesting::ActionSiteRelayOptions(work, messages, file);
    }

    // A relay of its own for the deployment made with `makeArguments` beside those of
    // `RelayOptions`, and its masthead as the installed one.
    void UseRelay(const std::vector<std::string>& makeArguments) {
        Testing::LoopbackRelayOptions options = RelayOptions();
        options.makeArguments.insert(options.makeArguments.end(), makeArguments.begin(),
                                     makeArguments.end());
        relay = std::make_unique<Testing::LoopbackRelay>(options);
        fs::copy_file(relay->MastheadPath(), etcOpt.Child("ZELClient/actionsite.azqm"),
                      fs::copy_options::overwrite_existing);
    }
#ifdef ZEL_OVK_PROGRAM
    // A query worker for the agent: the co-process program beside the installed agent, and a
    // relay of a version that sends fast queries. (Only the test programs built with the query
    // program know where it is.)
    void ServeFastQueries() {
        fs::create_symlink(Testing::BuildPath(ZEL_OVK_PROGRAM),
                           fs::path(opt.Path()) / "ZELClient/bin/ovk");
        relay->Set("version", "10.0.16.61");
    }
#endif
    // The folder of a site as the agent keeps it.
    std::string SiteFolder(const std::string& site) const {
        return varOpt.Child("ZELClient/__ZELData/" + site);
    }

    // The program in the private folders; with `privateProcesses` it also sees only its own
    // processes. `launcherOptions` go to the launcher after the process option; `program` is the
    // build's program run, the agent's own by default. Unless the options name one, the
    // program's /var/tmp is a folder of the test's, so that runs beside each other never share
    // what the agent keeps there (the user interfaces' folders among it).
    std::vector<std::string> Command(const std::vector<std::string>& arguments,
                                     bool privateProcesses = false,
                                     const std::vector<std::string>& launcherOptions = {},
                                     const std::string& program = ZEL_CLIENT_PROGRAM) const {
        std::vector<std::string> command = {Testing::BuildPath(ZEL_CLIENT_LAUNCHER)};
        if (privateProcesses) command.push_back("--private-processes");
        command.insert(command.end(), launcherOptions.begin(), launcherOptions.end());
        if (std::find(launcherOptions.begin(), launcherOptions.end(), "--var-tmp") ==
            launcherOptions.end())
            command.insert(command.end(), {"--var-tmp", PrivateVarTmp()});
        for (const std::string& part :
             {varOpt.Path(), etcOpt.Path(), opt.Path(), Testing::BuildPath(program)})
            command.push_back(part);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
    // The test's stand-in for /var/tmp, world-writable and sticky as the real one.
    std::string PrivateVarTmp() const {
        const std::string folder = work.Child("var-tmp");
        std::error_code error;
        if (fs::create_directory(folder, error)) fs::permissions(folder, fs::perms(01777), error);
        return folder;
    }
    // As a service runs: without LANG, with the locale under test.
    std::vector<std::string> Environment() const { return Testing::ServiceEnvironment(GetParam()); }

    // The deployment's client settings, with `more` added, applied as "-setSettings" does.
    // `global` are global options (the computer id the agent holds, for instance).
    void ApplySettings(const std::vector<std::pair<std::string, std::string>>& more = {},
                       const std::vector<std::pair<std::string, std::string>>& global = {}) {
        const int status = SetSettings(more, global);
        ASSERT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    }
    // As ApplySettings, answering the wait status of "-setSettings" (its output in `output`).
    int SetSettings(const std::vector<std::pair<std::string, std::string>>& more,
                    const std::vector<std::pair<std::string, std::string>>& global) {
        std::string settings = ReadFile(relay->SettingsPath());
        for (const auto& [name, pairs] :
             {std::pair{std::string("\"client_settings\": ["), &more},
              std::pair{std::string("\"global_settings\": ["), &global}}) {
            const std::size_t at = settings.find(name);
            EXPECT_NE(at, std::string::npos) << settings;
            if (at == std::string::npos) return -1;
            std::string entries;
            for (const auto& [key, value] : *pairs)
                entries += "{\"key\": \"" + key + "\", \"value\": \"" + value + "\"}, ";
            if (!entries.empty() && settings.compare(at + name.size(), 1, "]") == 0)
                entries.resize(entries.size() - 2);
            settings.insert(at + name.size(), entries);
        }
        const std::string file = work.Child("settings.json");
        std::ofstream(file, std::ios::binary) << settings;
        return Testing::RunProgram(Command({"-setSettings", file}, true), Environment(), output,
                                   120s);
    }

    // The computer id the relay gives, as a global option held before the first registration:
    // no client reset follows the registration.
    static std::vector<std::pair<std::string, std::string>> HeldComputerId() {
        return {{"ComputerId", "12345"}};
    }

    // A setting of another section than the client's ("Administrators", "CustomSites"), written
    // into the settings file after the settings were applied.
    void AddSectionSetting(const std::string& section, const std::string& name,
                           const std::string& value = "") {
        const std::optional<std::string> coded = EncodeValueForFile(value);
        std::ofstream(varOpt.Child("ZELClient/zelclient.config"), std::ios::binary | std::ios::app)
            << "[" +
                   SectionNameOfPath(StdToUTF8Ref("Software\\Tarnel\\Morvane\\Settings\\" +
                                                  section + "\\" + name)) +
                   "]\nvalue = " + (coded ? *coded : value) + "\n";
    }

    // The debug log of the run.
    std::string DebugLog() const { return ReadFile(varOpt.Child("ZELClient/debug.log")); }

    // The agent logs of the run, concatenated.
    std::string Log() const {
        std::string text;
        const fs::path logs = fs::path(varOpt.Path()) / "ZELClient/__ZELData/__Global/Logs";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(logs, error))
            if (entry.path().extension() == ".log") text += ReadFile(entry.path());
        return text;
    }
    // Waits (at most `timeout`) until `done` holds; gives up once the agent has stopped (in the
    // log written since `runStart`).
    bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            // At a line's start: an entry's text may hold the words too.
            if (Log().find("\n   Client shutdown (", runStart) != std::string::npos) return false;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    // Waits (at most `timeout`) until `done` holds, also once the agent has stopped: for what
    // follows its stop (a child that ends after it, a window that goes).
    static bool WaitAfterStop(const std::function<bool()>& done, std::chrono::seconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(200ms);
        }
        return true;
    }
    // Waits (at most `timeout`) until the log holds `text`; gives up once the agent has stopped.
    bool WaitForLog(const std::string& text, std::chrono::seconds timeout) const {
        return WaitUntil([&] { return Log().find(text) != std::string::npos; }, timeout);
    }
    // How often the log holds `text`.
    std::size_t LogCount(const std::string& text) const {
        const std::string log = Log();
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + text.size()))
            ++count;
        return count;
    }
    // How many requests the relay logged for a path holding `part`.
    std::size_t RequestsFor(const std::string& part) const {
        std::size_t count = 0;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.path.find(part) != std::string::npos) ++count;
        return count;
    }
    // Waits (at most `timeout`) until the relay logged a request whose path holds `part`.
    bool WaitForPath(const std::string& part, std::chrono::seconds timeout) const {
        return relay
            ->WaitForRequest(
                [&](const Testing::RelayRequest& request) {
                    return request.path.find(part) != std::string::npos;
                },
                timeout)
            .has_value();
    }
    // The first result line of action `id` holding `status` that a report carried under the
    // action site's action results, waiting (at most `timeout`) for it; else the last line of
    // that action reported, or an empty text.
    std::string ActionResult(std::uint64_t id, const std::string& status,
                             std::chrono::seconds timeout) const {
        std::string found;
        WaitUntil(
            [&] {
                bool held = false;
                found = Testing::ReportedActionResult(relay->Reports(), id, status, held);
                return held;
            },
            timeout);
        return found;
    }
    // Every section the relay's reports carried, for a failure's message.
    std::string ReportedLines() const { return Testing::ReportedSectionsText(relay->Reports()); }
    // The agent's global data folder.
    std::string GlobalData(const std::string& name) const {
        return varOpt.Child("ZELClient/__ZELData/__Global/" + name);
    }
    // The last lines of the log, for a failure's message.
    std::string LogTail() const {
        const std::string log = Log();
        return log.size() > 3000 ? log.substr(log.size() - 3000) : log;
    }

    // Whether a process holds the single-instance lock now.
    bool InstanceLockHeld() const {
        const std::string path = varOpt.Child("ZELClient/.ZELClientRunning.write");
        const int descriptor = ::open(path.c_str(), O_RDWR);
        if (descriptor < 0) return false;
        struct flock request {};
        request.l_type = F_WRLCK;
        request.l_whence = SEEK_SET;
        const bool held = ::fcntl(descriptor, F_GETLK, &request) == 0 && request.l_type != F_UNLCK;
        ::close(descriptor);
        return held;
    }

    // The whole conversation of one run up to the service loop's first report.
    void ExpectARunningAgent() {
        ASSERT_TRUE(WaitForLog("Starting client version 10.0.16.61", 60s)) << LogTail();
        ASSERT_TRUE(relay->WaitForRequest(
            [](const Testing::RelayRequest& request) {
                return request.path.find("clientregister.exe") != std::string::npos;
            },
            120s))
            << LogTail();
        ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail();
        ASSERT_TRUE(WaitForLog("PollForCommands: Requesting commands", 120s)) << LogTail();
        ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'actionsite'", 180s))
            << LogTail();
        EXPECT_TRUE(relay->WaitForRequest(
            [](const Testing::RelayRequest& request) {
                return request.path.find("PostResults.exe") != std::string::npos;
            },
            180s))
            << LogTail();
    }

    // The report cycle runs after the log's first `after` bytes: it logs how reports go out once
    // in each run (here "in cleartext"), whether or not anything changed since the last report.
    void ExpectAReportCycleAfter(std::size_t after) {
        const std::string line = "Encryption: optional encryption with no certificate";
        EXPECT_TRUE(WaitUntil(
            [&] { return Log().find(line, std::max(after, runStart)) != std::string::npos; }, 120s))
            << LogTail();
    }
    // A run of the agent in the foreground up to its first full report, then stopped.
    void RunToTheFirstReport() {
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
        ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
    // A run of the agent in the foreground that starts after the runs before it ended.
    std::unique_ptr<Testing::ChildProcess> StartAgain() {
        runStart = Log().size();
        return std::make_unique<Testing::ChildProcess>(Command({"-noservice"}), Environment(),
                                                       output);
    }

    Testing::TemporaryFolder varOpt, etcOpt, opt, work;
    std::unique_ptr<Testing::LoopbackRelay> relay;
    std::string output;
    // Where the log of the current run begins.
    std::size_t runStart = 0;
};

} // namespace ProgramTesting
