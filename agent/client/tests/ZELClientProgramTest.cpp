// The agent program end to end against the loopback relay and its generated deployment, run in a
// private mount namespace whose /var/opt, /etc/opt and /opt are a test's folders: the start-up,
// the registration, the service loop's first poll, gather and report, and the stop on SIGTERM,
// in the foreground ("-noservice") and as a daemon; and a command taken by the periodic command
// poll.
#include "agent/settings/configfiles/FileFormatCoding.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackRelay.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hardware addresses of this computer's network adapters other than loopback, as relevance
// writes them ("02-fc-00-00-00-01").
std::set<std::string> AdapterAddresses() {
    std::set<std::string> addresses;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/net", error)) {
        std::string address = ReadFile(entry.path() / "address");
        while (!address.empty() && address.back() == '\n')
            address.pop_back();
        if (address.size() != 17 || address == "00:00:00:00:00:00") continue;
        std::replace(address.begin(), address.end(), ':', '-');
        addresses.insert(address);
    }
    return addresses;
}

class ZELClientProgramTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        fs::create_directories(varOpt.Child("ZELClient"));
        fs::create_directories(etcOpt.Child("ZELClient"));
        // As installed: the agent's settings file, empty until settings are applied.
        std::ofstream(varOpt.Child("ZELClient/zelclient.config"));
        // The installed program's folder holds the crypto library builds.
        const fs::path bin = fs::path(opt.Path()) / "ZELClient/bin";
        fs::create_directories(bin);
        std::ofstream(bin / "ZELClient") << "the installed program's place\n";
        for (const char* build : {"libZELcrypto.so", "libZELcryptoFIPS.so"})
            fs::create_symlink(
                fs::read_symlink(fs::path(Testing::BuildPath(ZEL_CRYPTO_BUILDS)) / build),
                bin / build);
        relay = std::make_unique<Testing::LoopbackRelay>(RelayOptions());
        fs::copy_file(relay->MastheadPath(), etcOpt.Child("ZELClient/actionsite.azqm"));
        output = work.Child("output.txt");
    }

    // The relay's deployment; the default one unless a test needs another.
    virtual Testing::LoopbackRelayOptions RelayOptions() { return {}; }

    // The program in the private folders; with `privateProcesses` it also sees only its own
    // processes.
    std::vector<std::string> Command(const std::vector<std::string>& arguments,
                                     bool privateProcesses = false) const {
        std::vector<std::string> command = {Testing::BuildPath(ZEL_CLIENT_LAUNCHER)};
        if (privateProcesses) command.push_back("--private-processes");
        for (const std::string& part :
             {varOpt.Path(), etcOpt.Path(), opt.Path(), Testing::BuildPath(ZEL_CLIENT_PROGRAM)})
            command.push_back(part);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
    // As a service runs: without LANG, with the locale under test.
    std::vector<std::string> Environment() const { return Testing::ServiceEnvironment(GetParam()); }

    // The deployment's client settings, with `more` added, applied as "-setSettings" does.
    void ApplySettings(const std::vector<std::pair<std::string, std::string>>& more = {}) {
        std::string settings = ReadFile(relay->SettingsPath());
        const std::string list = "\"client_settings\": [";
        const std::size_t at = settings.find(list);
        ASSERT_NE(at, std::string::npos) << settings;
        for (const auto& [key, value] : more)
            settings.insert(at + list.size(),
                            "{\"key\": \"" + key + "\", \"value\": \"" + value + "\"},");
        const std::string file = work.Child("settings.json");
        std::ofstream(file, std::ios::binary) << settings;
        const int status =
            Testing::RunProgram(Command({"-setSettings", file}, true), Environment(), output, 120s);
        ASSERT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    }

    // The agent logs of the run, concatenated.
    std::string Log() const {
        std::string text;
        const fs::path logs = fs::path(varOpt.Path()) / "ZELClient/__ZELData/__Global/Logs";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(logs, error))
            if (entry.path().extension() == ".log") text += ReadFile(entry.path());
        return text;
    }
    // Waits (at most `timeout`) until `done` holds; gives up once the agent has stopped.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            if (Log().find("Client shutdown (") != std::string::npos) return false;
            std::this_thread::sleep_for(200ms);
        }
        return false;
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

    Testing::TemporaryFolder varOpt, etcOpt, opt, work;
    std::unique_ptr<Testing::LoopbackRelay> relay;
    std::string output;
};

TEST_P(ZELClientProgramTest, InTheForegroundItRegistersGathersReportsAndStopsOnSigterm) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    // The registration names this computer's network adapters, evaluated as relevance in the
    // agent's inspector context.
    const std::optional<Testing::RelayRequest> registration = relay->WaitForRequest(
        [](const Testing::RelayRequest& request) {
            return request.path.find("clientregister.exe") != std::string::npos;
        },
        1s);
    ASSERT_TRUE(registration);
    const std::optional<std::string> macs =
        registration->Header("x-tarnel-ridezevi-register-mac-list");
    ASSERT_TRUE(macs) << registration->rawHead;
    const std::set<std::string> adapters = AdapterAddresses();
    if (adapters.empty()) {
        EXPECT_EQ(*macs, "") << "this computer has no adapter with a hardware address";
    } else {
        EXPECT_FALSE(macs->empty());
        std::istringstream list(*macs);
        for (std::string mac; std::getline(list, mac, '_');)
            EXPECT_EQ(adapters.count(mac), 1u) << mac << " in " << *macs;
    }
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
        << LogTail();
    EXPECT_FALSE(InstanceLockHeld());
}

// The daemon's process, as its own agent log names it ("Process ID: N"), when that process runs
// the program. Other tests may run agents of their own at the same time, so the program's name
// alone does not say which process is this test's.
pid_t FindDaemon(const std::string& log, const std::string& program) {
    const std::string label = "Process ID: ";
    const std::size_t at = log.find(label);
    if (at == std::string::npos) return -1;
    const pid_t pid = static_cast<pid_t>(std::strtol(log.c_str() + at + label.size(), nullptr, 10));
    if (pid <= 0) return -1;
    std::error_code error;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", error);
    return !error && exe == fs::path(program) ? pid : -1;
}

TEST_P(ZELClientProgramTest, AsADaemonItDetachesAndStopsAlike) {
    ApplySettings();
    const int started = Testing::RunProgram(Command({}), Environment(), output, 60s);
    // The process started returns at once: the agent goes on in a detached grandchild.
    EXPECT_EQ(Testing::DescribeWaitStatus(started), "exit status 0") << ReadFile(output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    const pid_t daemon = FindDaemon(Log(), Testing::BuildPath(ZEL_CLIENT_PROGRAM));
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(::kill(daemon, SIGTERM), 0);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (::kill(daemon, 0) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(200ms);
    EXPECT_NE(::kill(daemon, 0), 0) << "the daemon did not stop";
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
        << LogTail();
    EXPECT_FALSE(InstanceLockHeld());
}

// A relay that refuses every registration: the agent, which has no computer id yet, never enters
// the service loop and waits between rounds; a SIGTERM during the wait ends the start-up at once
// through the registration failure's stop, which keeps the service manager's reason.
TEST_P(ZELClientProgramTest, ARefusedRegistrationHoldsTheStartUpUntilTheStop) {
    ApplySettings();
    relay->Set("status", "relayrejectclient");
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitUntil([&] { return RequestsFor("clientregister.exe") > 0; }, 120s))
        << LogTail();
    ASSERT_TRUE(WaitForLog("Server rejects client.", 60s)) << LogTail();
    const auto stopping = std::chrono::steady_clock::now();
    const int status = agent.Stop(60s);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 30s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    const std::string log = Log();
    EXPECT_EQ(log.find("Entering Service Loop."), std::string::npos) << LogTail();
    EXPECT_NE(log.find("Client shutdown (Service manager stop request)"), std::string::npos)
        << LogTail();
    EXPECT_FALSE(InstanceLockHeld());
}

// The periodic command poll at its shortest interval (60 seconds). A force-refresh command queued
// at the relay after the first report is taken by the next poll and acted on once: the agent logs
// it and reports again. When the relay repeats the same command, the agent leaves it alone; a
// resend-report command queued with the repeat is handed out after a pending force refresh
// would be, so its log entry shows that the repeat was read and passed over.
using ZELClientCommandPollTest = ZELClientProgramTest;

TEST_P(ZELClientCommandPollTest, AForceRefreshFromThePollIsActedOnOnce) {
    ApplySettings({{"_ZELClient_Comm_CommandPollIntervalSeconds", "60"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    // The first report is logged by the agent a moment after the relay has logged it.
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    const std::size_t fullReports = LogCount("Full Report posted successfully");
    const std::size_t posts = RequestsFor("PostResults.exe");
    relay->QueueCommand("x-zel-command-forcerefresh: 7 0");
    ASSERT_TRUE(WaitForLog("ForceRefresh command received.", 300s)) << LogTail();
    EXPECT_TRUE(
        WaitUntil([&] { return LogCount("Full Report posted successfully") > fullReports; }, 180s))
        << LogTail();
    // The relay logs a request once its reply is out, a moment after the agent has read it.
    EXPECT_TRUE(WaitUntil([&] { return RequestsFor("PostResults.exe") > posts; }, 60s));

    relay->QueueCommand("x-zel-command-forcerefresh: 7 0");
    relay->QueueCommand("x-zel-command-resendreport: 5 1 1");
    ASSERT_TRUE(WaitForLog("ResendReport command received", 300s)) << LogTail();
    EXPECT_EQ(LogCount("ForceRefresh command received."), 1u) << LogTail();

    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
}

// The poll's commands carry no text of the locale's: one locale suffices for this long run.
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientCommandPollTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });

// A custom site subscribed to in the agent's settings, its file lists signed by operators who hold
// roles for it through role certificates carried in the signature, gathered version by version as
// the command poll announces each:
//   1. by the holder of a user grant from the holder of the site's owner role, with a revocation
//      list of an operator who may not withdraw that grant: gathered;
//   2. by the same holder, with the site owner's list that withdraws the grant: gathered (the
//      operator's list changed nothing);
//   3. by the holder of a grant for another site: refused, the site keeps version 2;
//   4. by the first holder again, whose grant the owner's list has now withdrawn: refused.
class ZELClientCustomSiteTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string userOfA =
            R"("signer": "site-user-a", "extra": ["role-user-a", "site-owner-a", "role-owner-a"])";
        const std::string lists = R"({"name": "operator_crl.dat", "crl": "crl-operator-indirect"})";
        const std::string owners = R"({"name": "owner_crl.dat", "crl": "crl-owner-indirect"})";
        const auto version = [](const std::string& signer, const std::string& text,
                                const std::string& more) {
            return "{" + signer + R"(, "files": [{"name": "Custom.txt", "text": ")" + text +
                   R"(\r\n"})" + more + "]}";
        };
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Readme.txt",
               "text": "A test deployment.\r\n"}]}]},
              {"tag": "CustomSite_a", "versions": [)" +
            version(userOfA, "one", ", " + lists) + ", " +
            version(userOfA, "two", ", " + lists + ", " + owners) + ", " +
            version(R"("signer": "site-user-b", "extra": ["role-user-b"])", "three",
                    ", " + lists + ", " + owners) +
            ", " + version(userOfA, "four", ", " + lists + ", " + owners) + "]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content), "--setting",
                                 "_ZELClient_Comm_CommandPollIntervalSeconds=60"};
        return options;
    }

    // Subscribes the agent to the custom site as a subscription command would: an item of the
    // "CustomSites" section of its settings (the settings command writes client settings only).
    void SubscribeToTheCustomSite() {
        const std::optional<std::string> value = EncodeValueForFile("CustomSite_a");
        ASSERT_TRUE(value);
        std::ofstream(varOpt.Child("ZELClient/zelclient.config"), std::ios::app)
            << "[" +
                   SectionNameOfPath(
                       U8("Software\\Tarnel\\Morvane\\Settings\\CustomSites\\CustomSite_a")) +
                   "]\nvalue = " + *value + "\n";
    }

    // Announces `version` of the custom site at the next command poll, the relay serving it.
    void Announce(std::uint32_t version) {
        relay->SetSiteVersion("CustomSite_a", version);
        relay->QueueCommand("x-zel-command-siteversion: " + relay->Url("/sites/CustomSite_a") +
                            " " + std::to_string(version));
    }

    // The log of the second run only: the text behind `runStart`.
    std::string RunLog() const {
        const std::string log = Log();
        return log.size() > runStart ? log.substr(runStart) : std::string();
    }
    std::size_t RunCount(const std::string& text) const {
        const std::string log = RunLog();
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + text.size()))
            ++count;
        return count;
    }
    // Waits (at most `timeout`) until the run's log holds `text` once more than `before` times;
    // gives up once the agent has stopped.
    bool WaitForRunLog(const std::string& text, std::chrono::seconds timeout,
                       std::size_t before = 0) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (RunCount(text) > before) return true;
            if (RunLog().find("Client shutdown (") != std::string::npos) return false;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    std::size_t runStart = 0;

    // The gathered copy of the custom site's file, or an empty text.
    std::string GatheredCustomFile() const {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(varOpt.Path(), error))
            if (entry.path().filename() == "Custom.txt" &&
                entry.path().parent_path().filename() == "CustomSite_a")
                return ReadFile(entry.path());
        return std::string();
    }
};

TEST_P(ZELClientCustomSiteTest, AUserRoleHoldersListIsGatheredUntilItsGrantIsWithdrawn) {
    ApplySettings();
    relay->SetSiteVersion("CustomSite_a", 1);
    {
        // A new computer's first registration resets the client, its subscriptions included:
        // the subscription comes after it, as an action's would.
        Testing::ChildProcess first(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        const int status = first.Stop(60s);
        ASSERT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    }
    SubscribeToTheCustomSite();
    if (HasFatalFailure()) return;
    runStart = Log().size();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    const std::string gathered = "Successful Synchronization with site 'CustomSite_a' (version ";
    ASSERT_TRUE(WaitForRunLog(gathered + "1)", 180s)) << LogTail();
    EXPECT_EQ(GatheredCustomFile(), "one\r\n");

    Announce(2);
    ASSERT_TRUE(WaitForRunLog(gathered + "2)", 300s)) << LogTail() << ReadFile(output);
    EXPECT_EQ(GatheredCustomFile(), "two\r\n");

    const std::string refused =
        "FAILED to Synchronize - Tarnel could not verify the authenticity of the site content. - "
        "NoAuthorizedSignature (CustomSiteCertificateChainIsUnauthorized)";
    for (const std::uint32_t version : {3u, 4u}) {
        const std::size_t before = RunCount(refused);
        Announce(version);
        ASSERT_TRUE(WaitForRunLog(refused, 300s, before)) << version << "\n" << LogTail();
        EXPECT_EQ(GatheredCustomFile(), "two\r\n") << version;
    }
    EXPECT_EQ(RunCount(gathered + "3)"), 0u);
    EXPECT_EQ(RunCount(gathered + "4)"), 0u);

    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
}

// Its texts are the site's name and the log's: one locale suffices for this long run.
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientCustomSiteTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientProgramTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
