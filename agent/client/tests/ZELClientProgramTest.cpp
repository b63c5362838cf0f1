// The agent program end to end against the loopback relay and its generated deployment, run in a
// private mount namespace whose /var/opt, /etc/opt and /opt are a test's folders: the start-up,
// the registration, the service loop's first poll, gather and report, and the stop on SIGTERM,
// in the foreground ("-noservice") and as a daemon; the action history made at start-up (a
// damaged one backed up and replaced); a self-service offer of the action site reaching the offer
// manager; a command taken by the periodic command poll; the agent under hostile content and relay
// faults; and the agent's own state as the relevance of its content answers it.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"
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
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace ProgramTesting;

// The schema version (SQLite's user version) in the header of the database file; -1 when the
// file holds no database header.
long DatabaseUserVersion(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string header(100, '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    if (in.gcount() < 100 || header.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0)
        return -1;
    long version = 0;
    for (int i = 60; i < 64; ++i)
        version = version * 256 + static_cast<unsigned char>(header[i]);
    return version;
}

int FileMode(const std::string& path) {
    std::error_code error;
    const fs::perms perms = fs::status(path, error).permissions();
    return error ? -1 : static_cast<int>(perms & fs::perms::mask);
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

// What a synchronisation may not change of a site that holds a good version: its files, its
// file list and both copies of its masthead.
std::map<std::string, std::string> KeptSiteFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const char* name : {"Readme.txt", "ZELTest.zqv", "ActionSiteEpoch.txt", "__Local/FileList",
                             "__Local/Masthead", "__Local/masthead"})
        files[name] = fs::exists(folder + "/" + name) ? ReadFile(folder + "/" + name) : "(none)";
    return files;
}

TEST_P(ZELClientProgramTest, InTheForegroundItRegistersGathersReportsAndStopsOnSigterm) {
    ApplySettings({{"_ZELClient_EMsg_File", "/var/opt/ZELClient/debug.log"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    // The debug lines of the layers below the log reach the debug log: the gather's.
    EXPECT_NE(
        ReadFile(varOpt.Child("ZELClient/debug.log")).find("ExtractFiles: Successfully extracted"),
        std::string::npos);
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
    // The companion agent's server starts before the service loop; this system has no endpoint
    // for a companion, so its thread reports the failed open once.
    EXPECT_NE(Log().find("A2AServer::Start()."), std::string::npos) << LogTail();
    EXPECT_TRUE(WaitUntil(
        [&] { return DebugLog().find("A2AThread: Pipe open failed: 26.") != std::string::npos; },
        30s))
        << DebugLog();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
        << LogTail();
    const std::string debugLog = DebugLog();
    std::size_t failedOpens = 0;
    for (std::size_t at = debugLog.find("A2AThread: Pipe open failed: 26.");
         at != std::string::npos; at = debugLog.find("A2AThread: Pipe open failed: 26.", at + 1))
        ++failedOpens;
    EXPECT_EQ(failedOpens, 1u);
    EXPECT_FALSE(InstanceLockHeld());
    // The run leaves the action history of the current schema, readable by the agent alone.
    EXPECT_EQ(DatabaseUserVersion(GlobalData("ActionHistory.db")), 4);
    EXPECT_EQ(FileMode(GlobalData("ActionHistory.db")), 0600);
    EXPECT_FALSE(fs::exists(GlobalData("ActionHistory.db.bak")));
    // The download plug-ins were read, and the folder of further download CA certificates made.
    EXPECT_NE(Log().find("Processing Download plugins"), std::string::npos) << LogTail();
    EXPECT_TRUE(fs::is_directory(varOpt.Child("ZELClient/TrustedDownloadCerts")));
    // The download root holds payloads that run as root: the agent's alone.
    for (const char* folder :
         {"__Download", "__Cache", "__Cache/Utilities", "__Cache/Downloads", "__PeerCache"}) {
        EXPECT_TRUE(fs::is_directory(GlobalData(folder))) << folder;
        EXPECT_EQ(FileMode(GlobalData(folder)), 0700) << folder;
    }
}

// A file in the action history's place that is no database is moved aside at start-up, logged,
// and replaced by a fresh history.
TEST_P(ZELClientProgramTest, ADamagedActionHistoryIsBackedUpAndReplacedAtStartUp) {
    ApplySettings();
    const std::string garbage = "not a database\n" + std::string(3000, '#');
    fs::create_directories(GlobalData(""));
    std::ofstream(GlobalData("ActionHistory.db"), std::ios::binary) << garbage;
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 180s)) << LogTail();
    EXPECT_NE(Log().find("Action history is corrupted, backing up and resetting action history: "
                         "file is not a database (SQLite error 0-26)"),
              std::string::npos)
        << LogTail();
    EXPECT_EQ(ReadFile(GlobalData("ActionHistory.db.bak")), garbage);
    EXPECT_EQ(FileMode(GlobalData("ActionHistory.db.bak")), 0600);
    EXPECT_EQ(DatabaseUserVersion(GlobalData("ActionHistory.db")), 4);
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
}

// At start-up the pre-cached downloads of actions that are no longer relevant are deleted: every
// entry of the folders in the download root goes (no action is relevant yet), the folders and
// the plain files of the root stay. The first run of a fresh agent empties the download folders
// as part of its reset, so the folders are laid out between a first and a second run.
TEST_P(ZELClientProgramTest, PreCachedDownloadsOfNoRelevantActionAreDeletedAtStartUp) {
    ApplySettings();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    for (const char* folder :
         {"__Download/site-a/123/named", "__Download/site-a/other", "__Download/site-b/7"})
        fs::create_directories(GlobalData(folder));
    std::ofstream(GlobalData("__Download/site-a/123/named/Content1.txt")) << "payload";
    std::ofstream(GlobalData("__Download/site-b/loose")) << "payload";
    std::ofstream(GlobalData("__Download/plain")) << "stays";
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgain();
    ASSERT_TRUE(WaitUntil(
        [&] { return Log().find("Entering Service Loop.", runStart) != std::string::npos; }, 180s))
        << LogTail();
    for (const char* folder : {"__Download/site-a", "__Download/site-b"}) {
        ASSERT_TRUE(fs::is_directory(GlobalData(folder))) << folder;
        EXPECT_TRUE(fs::is_empty(GlobalData(folder))) << folder;
    }
    EXPECT_EQ(ReadFile(GlobalData("__Download/plain")), "stays");
    const int status = agent->Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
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

// A masthead that fails its verification ends the start-up: the log says why, and the exit status
// is the stop reason's, so that a service manager sees the failure.
TEST_P(ZELClientProgramTest, AMastheadThatFailsVerificationStopsTheStartWithItsReason) {
    for (const char* fault : {"altered-masthead", "foreign-masthead"}) {
        SCOPED_TRACE(fault);
        UseRelay({"--fault", fault});
        ApplySettings();
        const std::unique_ptr<Testing::ChildProcess> agent = StartAgain();
        const std::optional<int> status = agent->Wait(120s);
        ASSERT_TRUE(status.has_value()) << LogTail();
        EXPECT_EQ(Testing::DescribeWaitStatus(*status), "exit status 21") << ReadFile(output);
        const std::string log = Log().substr(runStart);
        EXPECT_NE(log.find("Client shutdown (Failed loading action site masthead)"),
                  std::string::npos)
            << log;
        const std::size_t why = log.find("Failed to load action site masthead: ");
        ASSERT_NE(why, std::string::npos) << log;
        // The reason names the signature, more than a class name.
        const std::string reason = log.substr(why, log.find('\n', why) - why);
        EXPECT_NE(reason.find("ignature"), std::string::npos) << reason;
    }
}

// An installed program whose folder holds no crypto library build cannot start: it stops with
// reason 33, whose text names the build it looked for, and says so in its shutdown entry.
TEST_P(ZELClientProgramTest, ACryptoLibraryThatCannotBeFoundStopsTheStartWith33) {
    ApplySettings();
    for (const char* build : {"libZELcrypto.so", "libZELcryptoFIPS.so"})
        fs::remove(fs::path(opt.Path()) / "ZELClient/bin" / build);
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgain();
    const std::optional<int> status = agent->Wait(120s);
    ASSERT_TRUE(status.has_value()) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(*status), "exit status 33") << ReadFile(output);
    const std::string log = Log().substr(runStart);
    const std::size_t entry =
        log.find("Client shutdown (Failed to load libZELcrypto shared library: ");
    ASSERT_NE(entry, std::string::npos) << log;
    EXPECT_NE(log.find("/opt/ZELClient/bin/libZELcrypto.so", entry), std::string::npos) << log;
}

// A relay that reads the command poll and never answers it (for 40 s here) holds the poll only for
// the transfer time-out, which the inactivity setting shortens (to 3 s here); then the start-up
// goes on to the service loop and the first report.
TEST_P(ZELClientProgramTest, ASilentRelayHoldsThePollOnlyForTheTransferTimeout) {
    ApplySettings({{"_ZELClient_Download_InactivityTimeout", "3"}});
    relay->ArmFault("RequestType=FetchCommands", "silence", "1", {{"ms", "40000"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("PollForCommands: Requesting commands", 120s)) << LogTail();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForLog("PollForCommands: GetURL failed", 60s)) << LogTail();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 20s) << LogTail();
    EXPECT_TRUE(WaitForLog("Entering Service Loop.", 60s)) << LogTail();
    EXPECT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// The action site's stage folder lies on a full disk (16 KiB, which a 64 KiB file of version 2
// does not fit in): the gather fails, version 1 stays, and every line of the agent log that
// tells of a file error carries the system's text.
TEST_P(ZELClientProgramTest, AFullDiskFailsTheGatherWithTheSystemsText) {
    std::ofstream(work.Child("Large.bin"), std::ios::binary) << std::string(65536, 'x');
    UseRelay({"--file", work.Child("Large.bin")});
    relay->SetSiteVersion("actionsite", 1);
    ApplySettings();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    const std::map<std::string, std::string> versionOne = KeptSiteFiles(SiteFolder("actionsite"));
    relay->SetSiteVersion("actionsite", 2);
    runStart = Log().size();
    Testing::ChildProcess agent(
        Command({"-noservice"}, false,
                {"--small-disk", "/var/opt/ZELClient/__ZELData/actionsite/__Local/Get", "16384"}),
        Environment(), output);
    ASSERT_TRUE(WaitUntil(
        [&] { return Log().find("FAILED to Synchronize", runStart) != std::string::npos; }, 180s))
        << LogTail() << ReadFile(output);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_EQ(KeptSiteFiles(SiteFolder("actionsite")), versionOne);
    std::istringstream lines(Log().substr(runStart));
    std::size_t fileErrors = 0;
    for (std::string line; std::getline(lines, line);) {
        const bool fileError = line.find("FileIOError") != std::string::npos ||
                               line.find("DiskFullError") != std::string::npos ||
                               line.find("Unable to delete, move") != std::string::npos ||
                               line.find("FAILED to Synchronize") != std::string::npos;
        if (!fileError) continue;
        ++fileErrors;
        EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
    }
    EXPECT_GT(fileErrors, 0u) << LogTail();
}

// ---- The command line ----

// The program with an option that is none of its commands starts nothing: no log, no daemon, the
// usage on standard error and exit status 2; "-help" prints the usage and exits 0. A settings
// document with an invalid entry after a good one writes neither.
TEST_P(ZELClientProgramTest, OptionsThatAreNoCommandStartNothingAndSettingsAreWrittenWhole) {
    const std::string program = Testing::BuildPath(ZEL_CLIENT_PROGRAM);
    for (const char* option : {"--help", "-h", "-bogus", "-noservice=1", "-updateCertificate"}) {
        SCOPED_TRACE(option);
        const std::string printed = work.Child(std::string("option") + option + ".txt");
        const int status = Testing::RunProgram(Command({option}), Environment(), printed, 60s);
        // A daemon that started all the same is ended here.
        std::this_thread::sleep_for(500ms);
        if (const pid_t daemon = FindDaemon(Log(), program); daemon > 0) ::kill(daemon, SIGKILL);
        EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 2") << ReadFile(printed);
        EXPECT_NE(ReadFile(printed).find("unknown option \"" + std::string(option) + "\""),
                  std::string::npos)
            << ReadFile(printed);
        EXPECT_EQ(Log(), "");
    }
    const std::string help = work.Child("help.txt");
    EXPECT_EQ(Testing::DescribeWaitStatus(
                  Testing::RunProgram(Command({"-help"}), Environment(), help, 60s)),
              "exit status 0");
    for (const char* line : {"usage: ZELClient [-noservice]", "ZELClient -setSettings",
                             "ZELClient -register", "ZELClient -help"})
        EXPECT_NE(ReadFile(help).find(line), std::string::npos) << ReadFile(help);
    EXPECT_EQ(Log(), "");

    const std::string config = varOpt.Child("ZELClient/zelclient.config");
    const std::string before = ReadFile(config);
    const std::string document = work.Child("invalid.json");
    std::ofstream(document)
        << R"({"global_settings": [], "client_settings": [{"key": "_Custom_Good", "value": "1"},)"
        << R"({"key": "_ZELClient_Resource_FlushWorkingSetSeconds", "value": "x"}]})";
    const std::string printed = work.Child("settings.txt");
    EXPECT_EQ(Testing::DescribeWaitStatus(Testing::RunProgram(
                  Command({"-setSettings", document}, true), Environment(), printed, 60s)),
              "exit status 249")
        << ReadFile(printed);
    EXPECT_EQ(ReadFile(config), before);
}

// A proxy password given through "-setSettings" is stored protected under the computer-bound key:
// the password file holds an "{aes,1}" value, no file under /var/opt or /etc/opt holds the plain
// text, and the key material was made in the common data folder.
TEST_P(ZELClientProgramTest, APasswordSettingIsStoredProtected) {
    const std::string secret = "Plain1Secret";
    ApplySettings({{"_ZELClient_Comm_ProxyPass", secret}});
    bool protectedValue = false;
    for (const Testing::TemporaryFolder* folder : {&varOpt, &etcOpt})
        for (const auto& entry : fs::recursive_directory_iterator(folder->Path())) {
            if (!entry.is_regular_file()) continue;
            const std::string content = ReadFile(entry.path().string());
            EXPECT_EQ(content.find(secret), std::string::npos) << entry.path();
            protectedValue = protectedValue || content.find("{aes,1}") != std::string::npos;
        }
    EXPECT_TRUE(protectedValue);
    for (const char* marker : {"ZELShared.id", "ZELLib.id", "ZELDeploy.id", "ZELComm.id"})
        EXPECT_TRUE(fs::exists(varOpt.Child(std::string("ZELCommon/") + marker))) << marker;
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

// ---- Hostile content ----

using ZELClientHostileContentTest = ZELClientProgramTest;

// Version 2 of the action site names "evil/Readme.txt" beside "Readme.txt", signed as a good
// list: the agent that holds version 1 refuses the list before it fetches anything, keeps
// version 1 whole, goes on running and reports, at this start and the next.
TEST_P(ZELClientHostileContentTest, AListWhoseNamesCollideIsRefusedAndVersionOneStays) {
    UseRelay({"--fault", "colliding-name"});
    relay->SetSiteVersion("actionsite", 1);
    ApplySettings();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    const std::string site = SiteFolder("actionsite");
    const std::map<std::string, std::string> versionOne = KeptSiteFiles(site);
    ASSERT_NE(versionOne.at("__Local/FileList"), "(none)");
    ASSERT_NE(versionOne.at("__Local/Masthead"), "(none)");
    relay->SetSiteVersion("actionsite", 2);
    const std::string refusal = "refused the file list of site 'actionsite'";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::size_t refusals = LogCount(refusal);
        const std::size_t requests = relay->Requests().size();
        const std::unique_ptr<Testing::ChildProcess> agent = StartAgain();
        ASSERT_TRUE(WaitUntil([&] { return LogCount(refusal) > refusals; }, 180s)) << LogTail();
        ExpectAReportCycleAfter(Log().rfind(refusal));
        EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0")
            << ReadFile(output);
        const std::string log = Log();
        EXPECT_NE(log.find("evil/Readme.txt"), std::string::npos) << LogTail();
        EXPECT_EQ(log.find("Site data corrupted"), std::string::npos) << LogTail();
        EXPECT_EQ(KeptSiteFiles(site), versionOne);
        // Nothing of version 2 but its list was fetched.
        const std::vector<Testing::RelayRequest> all = relay->Requests();
        for (std::size_t i = requests; i < all.size(); ++i) {
            EXPECT_EQ(all[i].path.find("/sites/actionsite/2/"), std::string::npos) << all[i].path;
        }
    }
}

// Version 2 brings a content file that cannot be read into the message index (messages nested
// deeper than any reader follows): the synchronisation ends with "Site data corrupted." and the
// action site is deleted while the report cycle still knows it. Nothing reads the deleted site
// afterwards (the sanitizers would say so): the report cycle goes on without it and the loop
// stops for want of an action site, a failure that the exit status shows.
TEST_P(ZELClientHostileContentTest, AnActionSiteDeletedForCorruptContentIsNotReadAgain) {
    std::ofstream broken(work.Child("Broken.zqv"), std::ios::binary);
    for (int level = 0; level < 100; ++level)
        broken << "Content-Type: message/rfc822\r\n\r\n";
    broken << "body\r\n";
    broken.close();
    UseRelay({"--file", work.Child("Broken.zqv")});
    relay->SetSiteVersion("actionsite", 1);
    ApplySettings();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    relay->SetSiteVersion("actionsite", 2);
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgain();
    ASSERT_TRUE(WaitForLog("FAILED to Synchronize - Site data corrupted.", 180s)) << LogTail();
    const std::optional<int> status = agent->Wait(120s);
    ASSERT_TRUE(status.has_value()) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(*status), "exit status 4") << ReadFile(output);
    EXPECT_EQ(ReadFile(output).find("Sanitizer"), std::string::npos) << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (No action site)", runStart), std::string::npos)
        << LogTail();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientHostileContentTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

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

// With the version-3 offer mode on, the action site's offer reaches the offer manager once it is
// gathered and evaluated, and the manager's pass takes it up: it reads the offer's group headers
// and its action part, and announces it to the user-interface manager, which writes the offer's
// page, its decoded "offer-ui-html", into the user interface's cache.
class ZELClientOfferTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--offer"};
        return options;
    }
    // The page of the offer with that id, wherever under /var/opt the agent keeps it.
    std::string OfferPage(std::uint64_t id) const {
        const std::string name = "d_offer" + std::to_string(id) + ".html";
        std::error_code error;
        for (fs::recursive_directory_iterator at(varOpt.Path(), error), end; !error && at != end;
             at.increment(error))
            if (at->path().filename() == name) return at->path().string();
        return "";
    }
};

TEST_P(ZELClientOfferTest, AnOfferOfTheActionSiteIsAnnouncedWithItsPage) {
    ApplySettings({{"_ZELClient_ActionManager_VUPv3Enable", "1"},
                   {"_ZELClient_EMsg_File", "/var/opt/ZELClient/debug.log"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    const std::string debugLog = varOpt.Child("ZELClient/debug.log");
    std::string page;
    EXPECT_TRUE(WaitUntil(
        [&] {
            page = OfferPage(90001);
            return !page.empty();
        },
        240s))
        << LogTail() << ReadFile(debugLog);
    if (!page.empty()) {
        EXPECT_EQ(ReadFile(page), "<p>A self-service offer of the test deployment.</p>");
    }
    for (const char* failure :
         {"Error reading group headers for VUP offer.", "Error sending OfferAvailable to VUP."})
        EXPECT_EQ(ReadFile(debugLog).find(failure), std::string::npos) << failure;
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientOfferTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// ---- The agent's own state in relevance ----

// The action site carries one message for each phrase of the agent's own state, whose relevance
// holds exactly when the running agent answers the phrase as it must (and some that must not hold);
// the relay gives a wake-on-LAN adapter at registration. The report the relay keeps names every
// message that must hold as relevant, and none of the others.
class ZELClientAgentStateTest : public ZELClientProgramTest {
protected:
    struct Phrase {
        int id;
        std::string relevance;
    };

    static std::vector<Phrase> Holding() {
        return {{1, "in agent context"},
                {2, "not in pellmarch context"},
                {3, "version of client = version \"" ZEL_BUILD_VERSION "\""},
                {4, "power level as string = \"full battery power plugged in\""},
                {5, "not pending restart"},
                {6, "exists evaluationcycle of client"},
                {7, "exists wake on lan subnet cidr string"},
                {8, "wake on lan subnet cidr string = \"192.168.10.0/24\""},
                {9, "exists upload progress of client"},
                {10, "name of running application \"ZELClient\" = \"ZELClient\""}};
    }
    static std::vector<Phrase> NotHolding() {
        return {{20, "in pellmarch context"}, {21, "pending restart"}};
    }
    // What the report sender recorded when it last prepared a report: nothing before the first
    // one. Encryption is optional by default and the test masthead carries no encryption
    // certificate, so the reports go in the clear and the sender says why.
    static constexpr int clearWithReason = 30;
    static constexpr int encrypted = 31;
    static std::vector<Phrase> Encryption() {
        return {{clearWithReason,
                 "exists client cryptography whose (not encrypt report of it and desired encrypt "
                 "report of it and encrypt report failure message of it = \"Failing to load "
                 "encryption certificate from masthead.\")"},
                {encrypted, "exists client cryptography whose (encrypt report of it)"}};
    }

    Testing::LoopbackRelayOptions RelayOptions() override {
        std::string messages;
        for (const std::vector<Phrase>& phrases : {Holding(), NotHolding(), Encryption()})
            for (const Phrase& phrase : phrases)
                messages += std::string(messages.empty() ? "" : ", ") +
                            "{\"id\": " + std::to_string(phrase.id) + ", \"subject\": \"State " +
                            std::to_string(phrase.id) + "\", \"relevance\": \"" +
                            Testing::JsonEscaped(phrase.relevance) + "\"}";
        const std::string content = R"([{"tag": "actionsite", "versions": [{"files": [)"
                                    R"({"name": "AgentState.zqv", "messages": [)" +
                                    messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content)};
        return options;
    }

    // Applies the action site's state lines of a report to `relevant`: "=" (relevant) and "+"
    // (became relevant) add the message, "!" and "-" take it away.
    static void ApplyActionSiteStates(std::string body, std::set<int>& relevant) {
        for (std::size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n"))
            body.replace(at, 2, "\n");
        bool inActionSite = false;
        std::istringstream lines(body);
        for (std::string line; std::getline(lines, line);) {
            if (line == "===") inActionSite = false;
            if (line == "SiteName: actionsite") inActionSite = true;
            if (!inActionSite || line.size() < 2 ||
                std::string_view("=+!-").find(line[0]) == std::string_view::npos)
                continue;
            if (!std::all_of(line.begin() + 1, line.end(), ::isdigit)) continue;
            const int id = std::stoi(line.substr(1));
            if (line[0] == '=' || line[0] == '+')
                relevant.insert(id);
            else
                relevant.erase(id);
        }
    }
    // What the reports so far name relevant in the action site, in the order they were posted (a
    // newly relevant message is reported as a change until a post carried it); empty before the
    // first report.
    std::set<int> LatestRelevant() const {
        std::set<int> relevant;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.event == "request" &&
                request.path.find("PostResults.exe") != std::string::npos)
                ApplyActionSiteStates(request.Body(), relevant);
        return relevant;
    }
    static std::string Ids(const std::set<int>& ids) {
        std::string text;
        for (const int id : ids)
            text += " " + std::to_string(id);
        return text;
    }
};

TEST_P(ZELClientAgentStateTest, EveryPhraseOfTheAgentsOwnStateHoldsInTheRunningAgent) {
    relay->Set("adapter-info", "00-11-22-AA-BB-CC_192.168.10.0/24_192.168.10.37_1");
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    std::set<int> expected;
    for (const Phrase& phrase : Holding())
        expected.insert(phrase.id);
    // The report encryption's phrases change from the second report on.
    const auto stateRelevant = [&] {
        std::set<int> relevant = LatestRelevant();
        relevant.erase(clearWithReason);
        relevant.erase(encrypted);
        return relevant;
    };
    EXPECT_TRUE(WaitUntil([&] { return stateRelevant() == expected; }, 240s))
        << LogTail() << "\nrelevant:" << Ids(LatestRelevant());
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
}

// The first report is prepared after the first evaluation, which finds no record of the report
// sender; a forced refresh from the command poll evaluates again and reports what the sender
// recorded for the first report.
TEST_P(ZELClientAgentStateTest, TheReportEncryptionIsWhatTheSenderLastRecorded) {
    ApplySettings({{"_ZELClient_Comm_CommandPollIntervalSeconds", "60"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    ASSERT_TRUE(WaitUntil([&] { return !LatestRelevant().empty(); }, 60s)) << LogTail();
    EXPECT_EQ(LatestRelevant().count(clearWithReason), 0u) << Ids(LatestRelevant());
    relay->QueueCommand("x-zel-command-forcerefresh: 7 0");
    EXPECT_TRUE(WaitUntil([&] { return LatestRelevant().count(clearWithReason) == 1; }, 300s))
        << LogTail() << "\nrelevant:" << Ids(LatestRelevant());
    EXPECT_EQ(LatestRelevant().count(encrypted), 0u) << Ids(LatestRelevant());
    EXPECT_NE(Log().find("Encryption: optional encryption with no certificate; reports in "
                         "cleartext"),
              std::string::npos)
        << LogTail();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
}

// ---- The deployment and the relay in relevance ----

// The action site's messages ask what the running agent knows of its deployment: its computer
// id, the server it registered through, the relay's version and whether it authenticates, the
// selected relay, the masthead's parameters, the action lock, which the deployment's
// "__LockState" setting sets, and the status of an action that is never relevant. The relay answers
// as version 8.5.594.0, which does not authenticate clients.
class ZELClientDeploymentStateTest : public ZELClientAgentStateTest {
protected:
    static constexpr int unlocked = 11;
    static constexpr int locked = 22;

    std::vector<Phrase> Holding() const {
        return {{1, "computer id = 12345"},
                {2, "name of registration server = (\"127.0.0.1:\" & port number of selected "
                    "server as string)"},
                {3, "version of current relay = version \"8.5.594.0\""},
                {4, "not authenticating of current relay"},
                {5, "exists selected server"},
                // The relay that the "Relay selected:" line names: the invented name of its
                // address, the address and the relay's port, which the test hands over as a
                // client setting.
                {14, "name of selected server = \"127_0_0_1.\""},
                {15, "ip address of selected server as string = \"127.0.0.1\""},
                {16, "port number of selected server as string = value of setting \""
                     "ZELTestRelayPort\" of client"},
                {6, "organization of client license = \"ZEL Test Organization\""},
                {7, "effective signature hash algorithm of client license = \"sha256\""},
                {8, "exists apparent registration server time"},
                {9, "exists last relay select time"},
                {10, "version of registration server = version \"8.5.594.0\""},
                {12, "tls cipher list of client license = \"HIGH:!ADH:!AECDH:!kDH:!kECDH:!kRSA:"
                     "!PSK:!SRP:!SHA1\""},
                {13, "status of action 30 = \"Not Relevant\""},
                lockState == "true" ? Phrase{locked, "locked of action lock state"}
                                    : Phrase{unlocked, "not locked of action lock state"}};
    }
    std::vector<Phrase> NotHolding() const {
        return {{20, "computer id = 0"},
                {21, "authenticating of current relay"},
                lockState == "true" ? Phrase{unlocked, "not locked of action lock state"}
                                    : Phrase{locked, "locked of action lock state"}};
    }

    Testing::LoopbackRelayOptions RelayOptions() override {
        std::string messages;
        for (const std::vector<Phrase>& phrases : {Holding(), NotHolding()})
            for (const Phrase& phrase : phrases)
                messages += std::string(messages.empty() ? "" : ", ") +
                            "{\"id\": " + std::to_string(phrase.id) +
                            ", \"subject\": \"Deployment " + std::to_string(phrase.id) +
                            "\", \"relevance\": \"" + Testing::JsonEscaped(phrase.relevance) +
                            "\"}";
        // An action that is never relevant, asked for by its id.
        messages += R"(, {"id": 30, "subject": "Never", "relevance": "false", "action": )"
                    R"({"script": "x"}})";
        const std::string content = R"([{"tag": "actionsite", "versions": [{"files": [)"
                                    R"({"name": "Deployment.zqv", "messages": [)" +
                                    messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content), "--setting",
                                 "__LockState=" + lockState};
        return options;
    }

    void ExpectTheDeploymentPhrases() {
        const std::string port = std::to_string(relay->Port());
        ApplySettings({{"ZELTestRelayPort", port}});
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        // The relay selection names the relay it took; the phrases of the selected server must
        // answer the same host and port.
        EXPECT_NE(Log().find("Relay selected: localhost at: 127.0.0.1:" + port + " on: IPV4 "),
                  std::string::npos)
            << LogTail();
        std::set<int> expected;
        for (const Phrase& phrase : Holding())
            expected.insert(phrase.id);
        EXPECT_TRUE(WaitUntil([&] { return LatestRelevant() == expected; }, 240s))
            << LogTail() << "\nrelevant:" << Ids(LatestRelevant());
        const int status = agent.Stop(60s);
        EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    }

    std::string lockState = "false";
};

TEST_P(ZELClientDeploymentStateTest, TheRunningAgentKnowsItsDeploymentAndRelay) {
    ExpectTheDeploymentPhrases();
}

class ZELClientLockedDeploymentTest : public ZELClientDeploymentStateTest {
protected:
    ZELClientLockedDeploymentTest() { lockState = "true"; }
};

TEST_P(ZELClientLockedDeploymentTest, ALockStateOfTrueLocksTheAgent) {
    ExpectTheDeploymentPhrases();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientDeploymentStateTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientLockedDeploymentTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientAgentStateTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// ---- Group membership, restricted sites, the root server and the download folder ----

// The deployment sets a manual and a server-based group; message 12 of the action site is a
// group of that site, relevant everywhere; the relay names the root server. Without an
// allowed-sites file nothing is restricted; with one in the storage folder that names the action
// site, the restriction is enabled and the site is still gathered (the start-up reads only the
// file beside the program).
class ZELClientMembershipTest : public ZELClientDeploymentStateTest {
protected:
    static constexpr int restricted = 20;

    std::vector<Phrase> Holding() const {
        // The group comes first: a message evaluated before it would see the group's relevance of
        // the previous cycle.
        std::vector<Phrase> phrases = {
            {12, "true"},
            {1, "member of manual group \"Lab\" of client"},
            {2, "member of server based group \"Srv\" of client"},
            {3, "member of group 12 of site \"actionsite\" and id of group 12 of site "
                "\"actionsite\" = 12"},
            {5, "host name of root server = \"root-a.example\""},
            {6, "id of root server = 7"},
            {7, "not exists download folder"}};
        phrases.push_back(allowedSites ? Phrase{restricted, "enabled of restricted site and "
                                                            "allowed of site \"actionsite\""}
                                       : Phrase{4, "not enabled of restricted site"});
        return phrases;
    }
    std::vector<Phrase> NotHolding() const {
        return {{21, "exists manual group \"Srv\" of client"},
                {22, "exists group 13 of site \"actionsite\""},
                allowedSites ? Phrase{4, "not enabled of restricted site"}
                             : Phrase{restricted, "enabled of restricted site"}};
    }

    Testing::LoopbackRelayOptions RelayOptions() override {
        std::string messages;
        for (const std::vector<Phrase>& phrases : {Holding(), NotHolding()})
            for (const Phrase& phrase : phrases)
                messages += std::string(messages.empty() ? "" : ", ") +
                            "{\"id\": " + std::to_string(phrase.id) +
                            ", \"subject\": \"Membership " + std::to_string(phrase.id) +
                            "\", \"relevance\": \"" + Testing::JsonEscaped(phrase.relevance) +
                            "\"}";
        const std::string content = R"([{"tag": "actionsite", "versions": [{"files": [)"
                                    R"({"name": "Membership.zqv", "messages": [)" +
                                    messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content),
                                 "--setting", "__Group_0_Lab=True",
                                 "--setting", "__Group_1_Srv=True"};
        return options;
    }

    void ExpectTheMembershipPhrases() {
        relay->Set("server", "7;root-a.example/extra");
        // A client reset would remove the group settings: the agent holds the relay's id.
        ApplySettings({}, HeldComputerId());
        if (allowedSites)
            std::ofstream(varOpt.Child("ZELClient/AllowedSites.json"))
                << R"({"AllowedSites": [")" << relay->Url("/sites/actionsite") << R"("]})";
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        std::set<int> expected;
        for (const Phrase& phrase : Holding())
            expected.insert(phrase.id);
        EXPECT_TRUE(WaitUntil([&] { return LatestRelevant() == expected; }, 240s))
            << LogTail() << "\nrelevant:" << Ids(LatestRelevant());
        const int status = agent.Stop(60s);
        EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    }

    bool allowedSites = false;
};

TEST_P(ZELClientMembershipTest, TheRunningAgentKnowsItsGroupsRootServerAndRestriction) {
    ExpectTheMembershipPhrases();
}

class ZELClientAllowedSitesTest : public ZELClientMembershipTest {
protected:
    ZELClientAllowedSitesTest() { allowedSites = true; }
};

TEST_P(ZELClientAllowedSitesTest, AnAllowedSitesFileInTheStorageFolderEnablesTheRestriction) {
    ExpectTheMembershipPhrases();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientMembershipTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientAllowedSitesTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// A content file that holds actions comes signed around its digest: the agent gathers it and
// evaluates its messages as those of any content file, also when the file was changed after
// signing (the list describes the changed file; only the action's own check refuses it).
class ZELClientSignedActionFileTest : public ZELClientAgentStateTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)"
            R"({"id": 41, "subject": "Plain", "relevance": "true"},)"
            R"({"id": 42, "subject": "Never", "relevance": "false"},)"
            R"({"id": 43, "subject": "Act", "relevance": "true", "action": {"script": "x"}}]}]}]}])";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content)};
        for (const std::string& argument : ExtraArguments())
            options.makeArguments.push_back(argument);
        return options;
    }
    virtual std::vector<std::string> ExtraArguments() { return {}; }

    void ExpectTheMessagesEvaluated() {
        ApplySettings();
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        const std::string actions =
            relay->DeploymentFolder() + "/sites/actionsite/1/files/Actions.zqv";
        EXPECT_EQ(
            ReadFile(actions).rfind("MIME-Version: 1.0\r\nContent-Type: multipart/signed;", 0), 0u);
        EXPECT_TRUE(WaitUntil([&] { return LatestRelevant().count(41) == 1; }, 240s))
            << LogTail() << "\nrelevant:" << Ids(LatestRelevant());
        EXPECT_EQ(LatestRelevant().count(42), 0u);
        const int status = agent.Stop(60s);
        EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    }
};

TEST_P(ZELClientSignedActionFileTest, TheSignedFileIsGatheredAndEvaluated) {
    ExpectTheMessagesEvaluated();
}

class ZELClientTamperedActionFileTest : public ZELClientSignedActionFileTest {
protected:
    std::vector<std::string> ExtraArguments() override {
        return {"--fault", "tampered-action@actionsite/1"};
    }
};

TEST_P(ZELClientTamperedActionFileTest, TheTamperedFileIsStillGathered) {
    ExpectTheMessagesEvaluated();
}

// Version 2 of the action site drops two actions: 43 from a file it keeps, 44 with the file that
// held it. The running agent's synchronisation tells the action manager and the reports of each:
// the download job folder of each action and the results of each and of its action analysis go,
// while those of the message that stays are kept. A result waits in its ".qtp" file until a report
// carries it and then lies in its ".qid" file.
class ZELClientDeletedActionTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string plain = R"({"id": 41, "subject": "Plain", "relevance": "true"})";
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)" +
            plain +
            R"(, {"id": 43, "subject": "Act", "relevance": "true", "action": {"script": "x"}}]},)"
            R"( {"name": "More.zqv", "messages": [{"id": 44, "subject": "More",)"
            R"( "relevance": "true", "action": {"script": "y"}}]}]},)"
            R"( {"files": [{"name": "Actions.zqv", "messages": [)" +
            plain + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content), "--setting",
                                 "_ZELClient_Comm_CommandPollIntervalSeconds=60"};
        return options;
    }
};

TEST_P(ZELClientDeletedActionTest, ASyncThatDropsAnActionCancelsItsJobAndDropsItsResults) {
    relay->SetSiteVersion("actionsite", 1);
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    const fs::path data = fs::path(SiteFolder("actionsite")) / "__Local";
    ASSERT_TRUE(fs::is_directory(data)) << data;
    const auto job = [&](std::uint64_t id) {
        return fs::path(GlobalData("__Download/actionsite/" + std::to_string(id)));
    };
    const auto result = [&](std::uint64_t id, const char* extension) {
        return data / ("__" + std::to_string(id) + extension);
    };
    for (const std::uint64_t id : {41u, 43u, 44u}) {
        fs::create_directories(job(id));
        std::ofstream(job(id) / "Content1.txt") << "payload";
        for (const std::uint64_t which : {id, id | 0x80000000u})
            std::ofstream(result(which, ".qtp")) << "1 state\n";
    }
    relay->SetSiteVersion("actionsite", 2);
    relay->QueueCommand("x-zel-command-siteversion: " + relay->Url("/sites/actionsite") + " 2");
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'actionsite' (version 2)", 240s))
        << LogTail();
    for (const std::uint64_t id : {41u, 43u, 44u}) {
        SCOPED_TRACE(id);
        const bool kept = id == 41;
        EXPECT_EQ(fs::exists(job(id)), kept);
        for (const std::uint64_t which : {id, id | 0x80000000u})
            EXPECT_EQ(fs::exists(result(which, ".qtp")) || fs::exists(result(which, ".qid")), kept)
                << which;
    }
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientDeletedActionTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientSignedActionFileTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientTamperedActionFileTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });

} // namespace
