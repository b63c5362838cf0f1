// Prefetch downloads in the running agent, against the loopback relay: an action's prefetch
// block names a file the relay holds for the action; the agent asks whether the action's files
// are there, fetches the file from the relay into the action's download folder, checks its
// hash, keeps it in its download cache, and the script then uses it. The relay's faults (a cut
// or reset transfer, a busy relay, a range answer that starts elsewhere, a hash that does not
// match) are each retried, resumed or refused. An item worked out by relevance is asked for file
// by file, by its hash; forged pings that it is there ask the relay again only within their
// allowance.
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"
#include "testing/JsonText.h"
#include "testing/PatternBytes.h"

#include "agent/actions/relevant/PendingList.h"
#include "testing/NoticeFlood.h"
#include "testing/PeerClient.h"

#include <algorithm>
#include <cctype>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t cFileSize = 100000;

// 100,000 bytes that do not repeat at any short period, so that a resumed transfer that starts
// at the wrong offset shows.
std::string FileBytes() {
    return PatternBytes(cFileSize, 2463534242u);
}

// The script of an action that prefetches "got.bin" and copies it to `target`.
std::string CopyingScript(const std::string& hex, const std::string& target) {
    return "begin prefetch block\n"
           "add prefetch item name=got.bin sha256=" +
           hex + " size=" + std::to_string(cFileSize) +
           " url=http://127.0.0.1/got.bin\n"
           "end prefetch block\n"
           "folder create /var/opt/ZELTest\n"
           "copy __Download/got.bin " +
           target + "\n";
}

// One action message of the action site, relevant while `relevance` holds.
std::string ActionMessage(int id, const std::string& script, const std::string& relevance) {
    return R"({"id": )" + std::to_string(id) + R"(, "subject": "Prefetch )" + std::to_string(id) +
           R"(", "relevance": ")" + Testing::JsonEscaped(relevance) + R"(",)" +
           R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)" +
           R"( "action": {"script": ")" + Testing::JsonEscaped(script) + R"("}})";
}

class ZELClientPrefetchTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string messages = Messages();
        Testing::LoopbackRelayOptions options = ActionSiteRelayOptions(messages);
        for (const std::string& download : Downloads()) {
            options.makeArguments.push_back("--download");
            options.makeArguments.push_back(download);
        }
        return options;
    }
    // The files the relay holds for actions, "action:ordinal:path" each.
    virtual std::vector<std::string> Downloads() {
        const std::string data = work.WriteFile("got.bin", FileBytes());
        return {"100:1:" + data, "102:1:" + data};
    }
    virtual std::string Messages() const {
        // Action 100 fetches the file; action 102, relevant once action 100 placed its copy,
        // names the same file.
        return ActionMessage(100, CopyingScript(Hex(), "/var/opt/ZELTest/got.bin"),
                             "not exists file \"/var/opt/ZELTest/got.bin\"") +
               ", " +
               ActionMessage(102, CopyingScript(Hex(), "/var/opt/ZELTest/again.bin"),
                             "exists file \"/var/opt/ZELTest/got.bin\" and not exists file "
                             "\"/var/opt/ZELTest/again.bin\"");
    }

    static std::string Hex() { return Testing::Sha256Hex(FileBytes()); }

    std::string TestFile(const std::string& name) const { return varOpt.Child("ZELTest/" + name); }
    // The names and sizes in the download cache folder as the running agent `pid` sees it (a
    // disk of its own mounted there is seen in its mount namespace alone), "name size" a line.
    std::string CacheListing(pid_t pid) const {
        const fs::path folder = "/proc/" + std::to_string(pid) +
                                "/root/var/opt/ZELClient/__ZELData/__Global/__Cache/Downloads";
        std::string listing;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            listing += entry.path().filename().string() + " " +
                       std::to_string(entry.file_size(error)) + "\n";
        if (error) listing += "error: " + error.message() + "\n";
        // The listing is the small disk's only when the agent sees it mounted there.
        if (ReadFile("/proc/" + std::to_string(pid) + "/mountinfo").find("__Cache/Downloads") ==
            std::string::npos)
            listing += "no disk of its own\n";
        return listing;
    }
    std::string CachedFile() const { return GlobalData("__Cache/Downloads/sha256_" + Hex()); }

    // The settings of these runs: a resumed job is due at once.
    void ApplyDownloadSettings(const std::vector<std::pair<std::string, std::string>>& more = {}) {
        std::vector<std::pair<std::string, std::string>> settings = {
            {"_ZELClient_Download_RetryMinutes", "0"}};
        settings.insert(settings.end(), more.begin(), more.end());
        ApplySettings(settings);
    }

    // The requests the relay logged for a path ending in `suffix`.
    std::vector<Testing::RelayRequest> RequestsEndingIn(const std::string& suffix) const {
        std::vector<Testing::RelayRequest> found;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.event == "request" && request.path.size() >= suffix.size() &&
                request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) ==
                    0)
                found.push_back(request);
        return found;
    }

    std::string Failure() const {
        std::string requests;
        for (const Testing::RelayRequest& request : relay->Requests())
            requests += request.event + " " + request.method + " " + request.path + " " +
                        std::to_string(request.status) + " " + request.fault + " " +
                        request.Header("Range").value_or("") + "\n";
        const std::string debug = DebugLog();
        return "relay:\n" + requests + "agent log:\n" + LogTail() + "debug log:\n" +
               (debug.size() > 6000 ? debug.substr(debug.size() - 6000) : debug);
    }

    // Runs the agent until action 100 has ended, or `timeout` passed.
    void RunUntilTheActionEnded(std::chrono::seconds timeout) {
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) ending action", timeout))
            << Failure();
        const int status = agent.Stop(60s);
        EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
        EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
            << Failure();
    }
    // The fetches of action 100's file, in the order the relay logged them.
    std::vector<Testing::RelayRequest> FileRequests() const {
        return RequestsEndingIn("/tnmirror/downloads/100/1");
    }
    // The same, with the fetches whose answer the agent cut short (the relay logs its client as
    // gone).
    std::vector<Testing::RelayRequest> FetchesOfTheFile() const {
        std::vector<Testing::RelayRequest> found;
        for (const Testing::RelayRequest& request : relay->Requests())
            if ((request.event == "request" || request.event == "client-gone") &&
                request.path.ends_with("/tnmirror/downloads/100/1"))
                found.push_back(request);
        return found;
    }
    // The offset a resumed fetch asks from: a whole number of the agent's 10,000-byte blocks, at
    // or below the half of the file a cut transfer delivered.
    static std::uint64_t ResumedOffset(const Testing::RelayRequest& request) {
        const std::string range = request.Header("Range").value_or("");
        EXPECT_EQ(range.rfind("bytes=", 0), 0u) << range;
        EXPECT_TRUE(!range.empty() && range.back() == '-') << range;
        if (range.size() < 8) return 0;
        const std::uint64_t from = std::stoull(range.substr(6, range.size() - 7));
        EXPECT_EQ(from % 10000, 0u) << range;
        EXPECT_LE(from, cFileSize / 2) << range;
        return from;
    }
    // The jobs' own debug file: why a job is tried again or failed.
    static std::pair<std::string, std::string> JobDebugSetting() {
        return {"_ZELClient_JobThread_DebugOutPath", "/var/opt/ZELClient/jobs.log"};
    }
    std::string JobDebug() const { return ReadFile(varOpt.Child("ZELClient/jobs.log")); }
    std::string ActionJobFolder(std::uint64_t id) const {
        return GlobalData("__Download/actionsite/" + std::to_string(id));
    }
};

TEST_P(ZELClientPrefetchTest, APrefetchBlockDownloadsChecksAndCachesItsFile) {
    ApplyDownloadSettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) ending action", 240s)) << Failure();
    // Action 102 names the same file: it is placed from the cache.
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:102) ending action", 240s)) << Failure();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("again.bin")) == FileBytes()) << Failure();
    EXPECT_TRUE(ReadFile(CachedFile()) == FileBytes()) << Failure();
    const std::vector<Testing::RelayRequest> available =
        RequestsEndingIn("/tnmirror/downloads/100/0");
    const std::vector<Testing::RelayRequest> fetched = FileRequests();
    ASSERT_FALSE(available.empty()) << Failure();
    ASSERT_EQ(fetched.size(), 1u) << Failure();
    EXPECT_LT(available.front().number, fetched.front().number);
    EXPECT_EQ(fetched.front().method, "GET");
    EXPECT_EQ(fetched.front().Header("User-Agent").value_or(""), "Tarnel ZELClient 10.0.16.61");
    EXPECT_EQ(fetched.front().Header("Range").value_or(""), "bytes=0-");
    EXPECT_EQ(fetched.front().status, 200) << Failure();
    // Nothing of action 102 and no fetch by hash went to the relay.
    EXPECT_EQ(RequestsFor("/tnmirror/downloads/102/"), 0u) << Failure();
    EXPECT_EQ(RequestsFor("/tnmirror/downloads/sha256/"), 0u) << Failure();
}

// The relay closes the connection after half the body: the next fetch resumes from what the
// agent kept, and the file the action gets is whole.
TEST_P(ZELClientPrefetchTest, ResumesAfterTheRelayCutsTheTransfer) {
    relay->ArmFault("/tnmirror/downloads/100/1", "truncate", "1");
    ApplyDownloadSettings();
    RunUntilTheActionEnded(300s);
    if (HasFatalFailure()) return;

    const std::vector<Testing::RelayRequest> fetched = FileRequests();
    ASSERT_GE(fetched.size(), 2u) << Failure();
    EXPECT_EQ(fetched.front().fault, "truncate") << Failure();
    EXPECT_EQ(fetched.front().Header("Range").value_or(""), "bytes=0-");
    ResumedOffset(fetched[1]);
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
}

// The relay resets the connection after half the body: the job is tried again, resumes from
// what it kept, and says why in the job's debug file.
TEST_P(ZELClientPrefetchTest, ResumesAfterTheRelayResetsTheConnectionMidBody) {
    relay->ArmFault("/tnmirror/downloads/100/1", "reset-body", "1");
    ApplyDownloadSettings({JobDebugSetting()});
    RunUntilTheActionEnded(300s);
    if (HasFatalFailure()) return;

    const std::vector<Testing::RelayRequest> fetched = FileRequests();
    ASSERT_EQ(fetched.size(), 2u) << Failure();
    EXPECT_EQ(fetched.front().fault, "reset-body") << Failure();
    const std::uint64_t from = ResumedOffset(fetched[1]);
    EXPECT_GT(from, 0u) << Failure();
    EXPECT_EQ(fetched[1].status, 206) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_NE(JobDebug().find("Retrying (action 100): "), std::string::npos) << JobDebug();
}

// A busy relay (503) is asked again later; the file comes whole from the start.
TEST_P(ZELClientPrefetchTest, TriesABusyRelayAgain) {
    relay->ArmFault("/tnmirror/downloads/100/1", "status", "1", {{"status", "503"}});
    ApplyDownloadSettings({JobDebugSetting()});
    RunUntilTheActionEnded(300s);
    if (HasFatalFailure()) return;

    const std::vector<Testing::RelayRequest> fetched = FileRequests();
    ASSERT_EQ(fetched.size(), 2u) << Failure();
    EXPECT_EQ(fetched.front().status, 503) << Failure();
    EXPECT_EQ(fetched[1].Header("Range").value_or(""), "bytes=0-") << Failure();
    EXPECT_EQ(fetched[1].status, 200) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_NE(JobDebug().find("Retrying (action 100): HttpRestartableServerBusy"),
              std::string::npos)
        << JobDebug();
}

// A resumed fetch answered from byte 0 is refused, not appended: the next try resumes again and
// the file comes out whole.
TEST_P(ZELClientPrefetchTest, RefusesARangeAnswerThatStartsElsewhere) {
    relay->ArmFault("/tnmirror/downloads/100/1", "truncate", "1");
    relay->ArmFault("/tnmirror/downloads/100/1", "bad-range", "1");
    ApplyDownloadSettings({JobDebugSetting()});
    RunUntilTheActionEnded(300s);
    if (HasFatalFailure()) return;

    const std::vector<Testing::RelayRequest> fetched = FileRequests();
    ASSERT_EQ(fetched.size(), 3u) << Failure();
    EXPECT_EQ(fetched[0].fault, "truncate") << Failure();
    EXPECT_EQ(fetched[1].fault, "bad-range") << Failure();
    const std::uint64_t from = ResumedOffset(fetched[1]);
    EXPECT_GT(from, 0u) << Failure();
    EXPECT_EQ(ResumedOffset(fetched[2]), from) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_NE(JobDebug().find("Retrying (action 100): HttpRestartableBadRangeSpecifier"),
              std::string::npos)
        << JobDebug();
}

// Every fetch of the file comes back with one byte changed: the agent logs the hash of what it
// got, drops the job and never runs the action.
TEST_P(ZELClientPrefetchTest, RefusesAFileWhoseHashDoesNotMatch) {
    relay->ArmFault("/tnmirror/downloads/100/1", "tamper", "always");
    std::string served = FileBytes();
    served[served.size() / 2] = static_cast<char>(served[served.size() / 2] ^ 0xff);
    ApplyDownloadSettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    const std::string mismatch =
        "Download attempt failed due to hash mismatch. Calculated Hash for file 1:" +
        Testing::Sha256Hex(served);
    EXPECT_TRUE(WaitForLog(mismatch, 240s)) << Failure();
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(ActionJobFolder(100)); }, 60s)) << Failure();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos);

    EXPECT_FALSE(fs::exists(TestFile(""))) << Failure();
    EXPECT_EQ(Log().find("(action:100) starting action"), std::string::npos) << Failure();
    EXPECT_FALSE(FileRequests().empty()) << Failure();
}

// A relay that stays busy uses up the job's retries: the job fails, the action ends without
// running, and the report names the failed download as what holds it.
TEST_P(ZELClientPrefetchTest, FailsTheActionOnceTheRetriesAreUsedUp) {
    relay->ArmFault("/tnmirror/downloads/100/1", "status", "always", {{"status", "503"}});
    ApplyDownloadSettings({JobDebugSetting(), {"_ZELClient_Download_RetryLimit", "2"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    EXPECT_TRUE(
        WaitForLog("ActionLogMessage: (action:100) JobFailed - cancel and fail action", 240s))
        << Failure() << JobDebug();
    std::string result;
    EXPECT_TRUE(WaitUntil(
        [&] {
            bool found = false;
            result = Testing::ReportedActionResult(relay->Reports(), 100,
                                                   ":sysconstraint=13:df=0:", found);
            return found;
        },
        120s))
        << Testing::ReportedSectionsText(relay->Reports()) << Failure() << JobDebug();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos);

    // The failed job is the action's system constraint, with the kind of download failure.
    EXPECT_NE(result.find(":constrained=1:"), std::string::npos) << result;
    EXPECT_NE(Log().find("ActionLogMessage: (action:100) DownloadJobFailed"), std::string::npos)
        << Failure();
    EXPECT_NE(JobDebug().find("Failing (action 100) after 2 retries."), std::string::npos)
        << JobDebug();
    // The first try and one per retry; nothing ran.
    EXPECT_EQ(FileRequests().size(), 3u) << Failure();
    EXPECT_EQ(Log().find("(action:100) starting action"), std::string::npos) << Failure();
    EXPECT_FALSE(fs::exists(TestFile(""))) << Failure();
}

// The offset a fetch asks from ("bytes=N-").
std::uint64_t AskedOffset(const Testing::RelayRequest& request) {
    const std::string range = request.Header("Range").value_or("");
    if (range.size() < 8 || range.rfind("bytes=", 0) != 0) return ~0ull;
    return std::stoull(range.substr(6, range.size() - 7));
}

// An answer that runs on past the file, 5 MB with no length to end it, within disk limits of a
// megabyte: the transfer ends at the file's size as a size mismatch, costs no space past it, and
// the next fetch resumes inside the file, which comes out whole.
TEST_P(ZELClientPrefetchTest, AnAnswerThatRunsOnPastTheFileEndsAtItsSize) {
    relay->ArmFault("/tnmirror/downloads/100/1", "over-long-body", "1", {{"bytes", "5000000"}});
    ApplyDownloadSettings({JobDebugSetting(),
                           {"_ZELClient_Download_PreCacheStageDiskLimitMB", "1"},
                           {"_ZELClient_Download_NormalStageDiskLimitMB", "1"}});
    RunUntilTheActionEnded(300s);
    if (HasFatalFailure()) return;

    const std::vector<Testing::RelayRequest> fetched = FetchesOfTheFile();
    ASSERT_EQ(fetched.size(), 2u) << Failure() << JobDebug();
    EXPECT_EQ(fetched.front().fault, "over-long-body") << Failure();
    EXPECT_EQ(fetched[1].Header("Range").value_or(""), "bytes=90000-") << Failure();
    EXPECT_EQ(fetched[1].status, 206) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_NE(JobDebug().find("Retrying (action 100): HttpRestartableSizeMismatch"),
              std::string::npos)
        << JobDebug();
    EXPECT_EQ(JobDebug().find("DiskLimitExceeded"), std::string::npos) << JobDebug();
}

// A whole answer that announces a length other than the file's is refused before a byte is
// kept; one that announces the file's length and sends more ends at the file's size. No fetch
// ever asks from the file's end or past it, and the file comes out whole.
TEST_P(ZELClientPrefetchTest, AnswersThatLieAboutTheirLengthNeverMoveTheResumePastTheFile) {
    relay->ArmFault("/tnmirror/downloads/100/1", "bad-length", "1");
    relay->ArmFault("/tnmirror/downloads/100/1", "lying-length", "1", {{"bytes", "5000000"}});
    ApplyDownloadSettings({JobDebugSetting()});
    RunUntilTheActionEnded(300s);
    if (HasFatalFailure()) return;

    const std::vector<Testing::RelayRequest> fetched = FetchesOfTheFile();
    ASSERT_GE(fetched.size(), 2u) << Failure() << JobDebug();
    EXPECT_EQ(fetched[0].fault, "bad-length") << Failure();
    EXPECT_EQ(fetched[1].fault, "lying-length") << Failure();
    EXPECT_EQ(AskedOffset(fetched[1]), 0u) << Failure();
    for (const Testing::RelayRequest& request : fetched)
        EXPECT_LT(AskedOffset(request), cFileSize) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_NE(JobDebug().find("Retrying (action 100): HttpRestartableSizeMismatch"),
              std::string::npos)
        << JobDebug();
}

// The download cache lies on a disk too small for the file: the copy a finished action leaves
// for the cache fails, and nothing of it stays under the file's hash name, nor beside it; the
// failure is logged, the action's own files were whole, so it reports Executed, and the next
// action that names the file fetches it again.
TEST_P(ZELClientPrefetchTest, AFullCacheDiskKeepsNoPartOfTheFile) {
    fs::create_directories(GlobalData("__Cache/Downloads"));
    ApplyDownloadSettings();
    Testing::ChildProcess agent(
        Command(
            {"-noservice"}, false,
            {"--small-disk", "/var/opt/ZELClient/__ZELData/__Global/__Cache/Downloads", "65536"}),
        Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:102) ending action", 300s)) << Failure();
    std::string result;
    EXPECT_TRUE(WaitUntil(
        [&] {
            bool found = false;
            result = Testing::ReportedActionResult(relay->Reports(), 100, ":s=Executed", found);
            return found;
        },
        180s))
        << Testing::ReportedSectionsText(relay->Reports()) << Failure();
    // What the agent sees of the small disk, before it ends.
    const std::string listing = CacheListing(agent.Pid());
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    EXPECT_EQ(listing, "") << Failure();
    EXPECT_NE(Log().find("Download cache: no copy kept of "), std::string::npos) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("again.bin")) == FileBytes()) << Failure();
    EXPECT_EQ(RequestsEndingIn("/tnmirror/downloads/102/1").size(), 1u) << Failure();
}

// The agent stops while the relay holds back the file's answer: the transfer is cut short and
// the agent ends as a stop asks.
TEST_P(ZELClientPrefetchTest, StopsWhileAFileIsBeingFetched) {
    relay->ArmFault("/tnmirror/downloads/100/1", "silence", "always", {{"ms", "120000"}});
    ApplyDownloadSettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) Submitting download request", 240s))
        << Failure();
    std::this_thread::sleep_for(2s);
    // The stop waits less than the relay holds its answer back.
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
        << Failure();
    EXPECT_EQ(Log().find("(action:100) starting action"), std::string::npos) << Failure();
}

// A download limit goes with the file request, and the relay paces the body at it.
TEST_P(ZELClientPrefetchTest, HonoursTheThrottle) {
    ApplyDownloadSettings({{"_ZELClient_Download_LimitBytesPerSecond", "50000"}});
    RunUntilTheActionEnded(300s);
    if (HasFatalFailure()) return;

    const std::vector<Testing::RelayRequest> fetched = FileRequests();
    ASSERT_EQ(fetched.size(), 1u) << Failure();
    EXPECT_EQ(fetched.front().Header("x-zel-download-bytespersecond").value_or(""), "50000");
    EXPECT_EQ(fetched.front().pacedRate, 50000u) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
}

// Action 100 prefetches many small files, each of its own size and bytes, and copies each one.
class ZELClientManySmallFilesTest : public ZELClientPrefetchTest {
protected:
    static constexpr int cCount = 40;
    static std::string SmallFile(int i) {
        return PatternBytes(2000 + static_cast<std::size_t>(i), 1000u + static_cast<unsigned>(i));
    }
    static std::string Name(int i) { return "small" + std::to_string(i) + ".bin"; }

    std::vector<std::string> Downloads() override {
        std::vector<std::string> downloads;
        for (int i = 1; i <= cCount; ++i)
            downloads.push_back("100:" + std::to_string(i) + ":" +
                                work.WriteFile(Name(i), SmallFile(i)));
        return downloads;
    }
    std::string Messages() const override {
        std::string script = "begin prefetch block\n";
        for (int i = 1; i <= cCount; ++i)
            script += "add prefetch item name=" + Name(i) +
                      " sha256=" + Testing::Sha256Hex(SmallFile(i)) +
                      " size=" + std::to_string(SmallFile(i).size()) + " url=http://127.0.0.1/" +
                      Name(i) + "\n";
        script += "end prefetch block\nfolder create /var/opt/ZELTest\n";
        for (int i = 1; i <= cCount; ++i)
            script += "copy __Download/" + Name(i) + " /var/opt/ZELTest/" + Name(i) + "\n";
        return ActionMessage(100, script, "not exists folder \"/var/opt/ZELTest\"");
    }

    // Every file was fetched once, whole, and the action got each one right.
    void ExpectEachFileFetchedOnceAndCopied() {
        for (int i = 1; i <= cCount; ++i) {
            SCOPED_TRACE(Name(i));
            const std::vector<Testing::RelayRequest> fetched =
                RequestsEndingIn("/tnmirror/downloads/100/" + std::to_string(i));
            ASSERT_EQ(fetched.size(), 1u) << Failure();
            EXPECT_EQ(fetched.front().status, 200);
            EXPECT_TRUE(ReadFile(TestFile(Name(i))) == SmallFile(i)) << Failure();
        }
        EXPECT_EQ(Log().find("Unexpected error"), std::string::npos) << Failure();
    }
    // The names in action 100's job folder that belong to its items (a work name, with "_tmp"
    // for the partial file or "_hash" for the block digests), and the success marker "0".
    std::vector<std::string> ItemFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(ActionJobFolder(100), error)) {
            const std::string name = entry.path().filename().string();
            if (std::isdigit(static_cast<unsigned char>(name.front()))) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// One transfer after another, each on a connection of its own with its own watchdog: every file
// is fetched once, whole, and the action gets each one right.
TEST_P(ZELClientManySmallFilesTest, EachFileArrivesWholeInItsOwnTransfer) {
    ApplyDownloadSettings();
    RunUntilTheActionEnded(300s);
    if (HasFatalFailure()) return;
    ExpectEachFileFetchedOnceAndCopied();
}

// While the relay holds back its answer for file 20, the job folder shows the job's steps so far:
// files 1 to 19 in place under their work names with none of their partial or block-digest files
// left, file 20's partial file made (empty) before it was asked for, its digests not begun, and
// nothing of the files after it. Then every file arrives once, whole.
TEST_P(ZELClientManySmallFilesTest, EachFileIsInPlaceAndItsSideFilesGoneBeforeTheNextIsAskedFor) {
    relay->ArmFault("/tnmirror/downloads/100/20", "delay-head", "1", {{"ms", "6000"}});
    ApplyDownloadSettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    const std::string partial = ActionJobFolder(100) + "/20_tmp";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(partial); }, 240s)) << Failure();
    std::vector<std::string> expected;
    for (int i = 1; i < 20; ++i)
        expected.push_back(std::to_string(i));
    expected.push_back("20_tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ItemFiles(), expected) << Failure();
    EXPECT_EQ(fs::file_size(partial), 0u);

    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) ending action", 300s)) << Failure();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    ExpectEachFileFetchedOnceAndCopied();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientManySmallFilesTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// The script of an action whose one item is worked out by relevance: its hash, size and source
// come from expressions, so the agent asks the relay for it by its hash.
std::string DynamicCopyingScript(const std::string& hex, const std::string& target) {
    return "begin prefetch block\n"
           "add prefetch item name=got.bin sha256={\"" +
           hex + "\"} size={" + std::to_string(cFileSize) +
           "} url={\"http://127.0.0.1/got.bin\"}\n"
           "end prefetch block\n"
           "folder create /var/opt/ZELTest\n"
           "copy __Download/got.bin " +
           target + "\n";
}

// Action 104 names its file by relevance alone; the relay holds it under its hash.
class ZELClientFileByFileTest : public ZELClientPrefetchTest {
protected:
    std::string Messages() const override {
        return ActionMessage(104, DynamicCopyingScript(Hex(), "/var/opt/ZELTest/got.bin"),
                             "not exists file \"/var/opt/ZELTest/got.bin\"");
    }
    std::vector<Testing::RelayRequest> HashRequests() const {
        return RequestsEndingIn("/tnmirror/downloads/sha256/" + Hex());
    }
    std::vector<Testing::RelayRequest> DownloadRequests() const {
        return RequestsEndingIn("/DownloadRequest");
    }
};

// The relay is asked for the item by a download request that names it by its hash, then the
// agent fetches it from the relay's folder of files by hash, the script uses it and the report
// carries the action's result.
TEST_P(ZELClientFileByFileTest, AnItemAddedByRelevanceIsAskedForFileByFile) {
    ApplyDownloadSettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:104) ending action", 240s)) << Failure();
    std::string result;
    EXPECT_TRUE(WaitUntil(
        [&] {
            bool found = false;
            result = Testing::ReportedActionResult(relay->Reports(), 104, ":s=Executed", found);
            return found;
        },
        180s))
        << Testing::ReportedSectionsText(relay->Reports());
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    const std::vector<Testing::RelayRequest> asked = DownloadRequests();
    ASSERT_FALSE(asked.empty()) << Failure();
    EXPECT_EQ(asked.front().method, "POST");
    EXPECT_EQ(asked.front().status, 200) << Failure();
    EXPECT_EQ(asked.front().Body(),
              "0\naid=104,index=null,sha1=null,size=100000,url=http%3a%2f%2f127.0.0.1%2fgot.bin,"
              "sha256=" +
                  Hex() + "\n")
        << Failure();
    const std::vector<Testing::RelayRequest> fetched = HashRequests();
    ASSERT_EQ(fetched.size(), 1u) << Failure();
    EXPECT_LT(asked.front().number, fetched.front().number);
    EXPECT_EQ(fetched.front().method, "GET");
    EXPECT_EQ(fetched.front().Header("User-Agent").value_or(""), "Tarnel ZELClient 10.0.16.61");
    EXPECT_EQ(fetched.front().Header("Range").value_or(""), "bytes=0-");
    EXPECT_EQ(fetched.front().status, 200) << Failure();
    EXPECT_NE(Log().find("ItemizedDownloadsAvailable: true (action id 104)"), std::string::npos)
        << Failure();
    // Nothing was asked by the action's ordinals.
    EXPECT_EQ(RequestsFor("/tnmirror/downloads/104/"), 0u) << Failure();
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_TRUE(ReadFile(CachedFile()) == FileBytes()) << Failure();
    EXPECT_NE(result.find(":s=Executed"), std::string::npos)
        << result << Testing::ReportedSectionsText(relay->Reports());
}

// The relay does not hold the file yet: the action waits, the relay is asked again once the
// checking interval has passed, and the file is fetched when the relay has it.
TEST_P(ZELClientFileByFileTest, AFileTheRelayLacksIsAskedForAgainLater) {
    relay->Set("download-request-body",
               "0;aid=null,index=null,sha256=" + Hex() + ",state=NotAvailable");
    ApplyDownloadSettings({{"_ZELClient_Download_CheckAvailabilitySeconds", "60"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("ItemizedDownloadsAvailable: false (action id 104)", 240s)) << Failure();
    relay->Set("download-request-body", "");
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:104) ending action", 300s)) << Failure();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    const std::vector<Testing::RelayRequest> asked = DownloadRequests();
    ASSERT_GE(asked.size(), 2u) << Failure();
    EXPECT_EQ(asked.front().Body(), asked.back().Body()) << Failure();
    const std::vector<Testing::RelayRequest> fetched = HashRequests();
    ASSERT_EQ(fetched.size(), 1u) << Failure();
    // Nothing was fetched while the relay said it lacked the file.
    EXPECT_LT(asked[asked.size() - 2].number, fetched.front().number);
    EXPECT_LT(asked.back().number, fetched.front().number);
    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
}

// In the C locale alone: the pings carry no text the agent reads.
using ZELClientPingFloodTest = ZELClientFileByFileTest;

// Forged pings that the relay has the file, for ten seconds, each datagram new: of the action, of
// the file's hash and of neither. The agent asks the relay again only within the allowance of
// pinged questions, not at every turn of its loop, and keeps waiting.
TEST_P(ZELClientPingFloodTest, ForgedPingsAskTheRelayOnlyWithinTheirAllowance) {
    relay->Set("download-request-body",
               "0;aid=null,index=null,sha256=" + Hex() + ",state=NotAvailable");
    ApplyDownloadSettings({{"_ZELClient_Download_CheckAvailabilitySeconds", "3600"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("ItemizedDownloadsAvailable: false (action id 104)", 240s)) << Failure();
    const std::uint32_t crc = CRCOfHexHash(ConstData(std::string_view(Hex())));
    const std::size_t before = DownloadRequests().size();
    Testing::NoticeFloodOptions options;
    options.port = relay->AgentUdpPort();
    options.perSecond = 500;
    options.limit = 10s;
    options.datagram = [crc](std::uint32_t n, std::uint32_t sequence) {
        switch (n % 4) {
        case 0:
            return Testing::TwoArgumentNotice(sequence, 8, 104, 0);
        case 1:
            return Testing::OneArgumentNotice(sequence, 21, crc);
        case 2:
            return Testing::TwoArgumentNotice(sequence, 8, n, 0);
        default:
            return Testing::OneArgumentNotice(sequence, 21, n);
        }
    };
    const Testing::NoticeFloodRun run = Testing::RunNoticeFlood(options);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.failure, "");
    const std::size_t asked = DownloadRequests().size() - before;
    std::cout << "the relay asked again " << asked << " times in " << run.seconds << " s of pings"
              << std::endl;
    EXPECT_LE(static_cast<double>(asked),
              PendingList::cPingedQuestionsAtOnce +
                  run.seconds * 1e6 /
                      static_cast<double>(PendingList::cPingedQuestionSpacing.Microseconds()) +
                  1)
        << Failure();
    EXPECT_GE(asked, 1u) << Failure();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_TRUE(HashRequests().empty()) << Failure();
}

// A relay without room for more active downloads: the agent says so and waits.
TEST_P(ZELClientFileByFileTest, ARelayWithoutRoomKeepsTheActionWaiting) {
    relay->Set("download-request-body",
               "0;aid=null,index=null,sha256=" + Hex() + ",state=ActiveDownloadsNoSpace");
    ApplyDownloadSettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("ItemizedDownloadsAvailable: false (action id 104); no space in the "
                           "relay active downloads folder",
                           240s))
        << Failure();
    EXPECT_TRUE(WaitForLog(
        "ActionLogMessage: (action:104) ActiveDownloadsNoSpace - try again in 10 minutes", 120s))
        << Failure();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos);

    EXPECT_TRUE(HashRequests().empty()) << Failure();
    EXPECT_EQ(Log().find("(action:104) starting action"), std::string::npos) << Failure();
}

// A relay that fails the request, then an answer the agent cannot read: each is a "no" that keeps
// the action waiting for the checking interval, so the relay is not asked again at once; nothing
// is fetched, and the agent stops as asked.
TEST_P(ZELClientFileByFileTest, AnAnswerThatCannotBeReadKeepsTheActionWaiting) {
    relay->Set("download-request-body", "0;aid=null,index=null");
    relay->ArmFault("/DownloadRequest", "status", "1", {{"status", "500"}});
    ApplyDownloadSettings({{"_ZELClient_Download_CheckAvailabilitySeconds", "60"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return DownloadRequests().size() >= 2; }, 300s)) << Failure();
    EXPECT_TRUE(WaitForLog("ItemizedDownloadsAvailable: false (action id 104); the question "
                           "failed: NextKeyOrValueException",
                           60s))
        << Failure();
    // Well inside the 60-second interval: a loop that asked again at once would have asked
    // many times by now.
    std::this_thread::sleep_for(10s);
    const std::vector<Testing::RelayRequest> asked = DownloadRequests();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
        << Failure();

    ASSERT_EQ(asked.size(), 2u) << Failure();
    EXPECT_EQ(asked[0].status, 500) << Failure();
    EXPECT_EQ(asked[1].status, 200) << Failure();
    EXPECT_EQ(Log().find("Unexpected error"), std::string::npos) << Failure();
    EXPECT_TRUE(HashRequests().empty()) << Failure();
    EXPECT_EQ(Log().find("(action:104) starting action"), std::string::npos) << Failure();
    EXPECT_FALSE(fs::exists(TestFile(""))) << Failure();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientFileByFileTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPingFloodTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) { return "C"; });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPrefetchTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
