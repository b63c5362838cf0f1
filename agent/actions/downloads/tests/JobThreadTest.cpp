// A download job end to end against loopback servers: the marker files it leaves for success, a
// missing source, used-up retries, direct recovery, a busy peer, a cancel, a paused plug-in and
// a disabled retry; its debug file; and two jobs at once over TLS, each with its own CA bundle.
#include "agent/actions/downloads/JobThread.h"

#include "agent/actions/downloads/ClientDownloadPluginManager.h"
#include "agent/actions/downloads/JobRetryState.h"
#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/peers/VornhiveDownloadConfiguration.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/threads/WakeSignal.h"
#include "testing/LoopbackRelay.h"
#include "testing/TestCertificateAuthority.h"

#include "agent/control/log/LogRotation.h"
#include "testing/BoundedRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using namespace DownloadTests;
using Testing::ScriptedAnswer;
using Testing::ScriptedHttpServer;

// A peer cache that offers one URL for every file, with the response time-out given, and notes
// the peers it is told to forget.
class PeerOfferingOneUrl : public VornhiveDownloadConfiguration {
public:
    explicit PeerOfferingOneUrl(std::string url, TimeInterval timeout = TimeInterval::Second() * 30)
        : url_(std::move(url)), timeout_(timeout) {}
    bool GetDownloadURL(std::string_view, URL& url) const override {
        url = URL(StdToUTF8Ref(url_));
        return true;
    }
    void RemovePeerFromList(const URL& url, std::string_view) const override {
        removed.push_back(UTF8ToStd(url.UText()));
    }
    bool PeerAnsweredBusy(const URL&, std::string_view) const override { return false; }
    TimeInterval PeerResponseTimeout() const override { return timeout_; }
    mutable std::vector<std::string> removed;

private:
    std::string url_;
    TimeInterval timeout_;
};

// The agent's own peer cache, told that the peer 127.0.0.1 offers the file of `hash`, with the
// test's clock and the default waiting-remote time-out (300 s); its peer URLs (HTTPS on the listen
// port) lead to `server`'s plain loopback port instead.
class LoopbackPeerCache : public VornhiveDownloadCache {
public:
    LoopbackPeerCache(const std::string& hash, const ScriptedHttpServer& server)
        : server_(server.Url("/peer/")) {
        PeerCacheSettings settings;
        settings.enabled = true;
        settings.computerId = 1;
        ConfigurePeerCache(settings);
        SetClock([this] { return Instant(now); });
        VornhiveTargetRequest request(hash, 30000, 5, Instant(now));
        AskPeersForTarget(request, 5);
        ReceivedFileAvailableOnPeer("127.0.0.1", UDPPeerMessagePayload{hash, 100, 2, 0, true});
    }
    bool GetDownloadURL(std::string_view hash, URL& url) const override {
        if (!VornhiveDownloadCache::GetDownloadURL(hash, url)) return false;
        url = URL(StdToUTF8Ref(server_ + std::string(hash)));
        return true;
    }
    // Moves the clock to `seconds` after the start.
    void At(std::int64_t seconds) { now = 1'000'000'000 + seconds * 1'000'000; }

    std::int64_t now = 1'000'000'000;

private:
    std::string server_;
};

class JobThreadTest : public EmptySettingsFixture {
protected:
    void SetUp() override {
        EmptySettingsFixture::SetUp();
        StoragePath::SetStorageLocation(Location(folder.Child("storage")));
        ::mkdir(folder.Child("storage").c_str(), 0700);
        ::mkdir(data.c_str(), 0700);
        std::filesystem::create_directories(jobFolder);
        JobThread::SetDataLoc(Location(data));
        ASSERT_TRUE(SetSettingValueFileLocation(U8("_ZELClient_JobThread_DebugOutPath"),
                                                Location(folder.Child("job.log"))));
        JobRetryState::SetClock([] { return 5000000u; });
        DownloadPluginBaseProcess::SetSleep(
            [](std::uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    }
    void TearDown() override {
        JobRetryState::SetClock({});
        DownloadPluginBaseProcess::SetSleep({});
        JobThread::SetMaxRetries(432);
        JobThread::SetDownloadDirectRecovery(false);
        JobThread::SetDownloadInactivityTimeout(300);
        StoragePath::Reset();
    }

    void AddItem(const std::string& url, const std::string& size = "30000",
                 const std::string& hash = "sha256:ab12", bool alreadyPresent = false) {
        list.AddOrdinal(url, size, hash, "Content1.txt", true, alreadyPresent);
    }
    void UseMirror(const ScriptedHttpServer& server) {
        configuration.SetMirrorUrl(URL(StdToUTF8Ref(server.Url("/mirror"))), 5);
    }
    // Runs the job's Main on this thread.
    void RunJob(bool retryEnabled = true, const BaseDownloadPluginManager* plugins = nullptr) {
        JobThread job(5, list, Location(jobFolder), configuration, {}, retryEnabled, false, 0, 0,
                      false, plugins);
        job.Main();
        success = job.GetSuccess();
    }
    std::string Job(const std::string& name) const { return jobFolder + "/" + name; }
    std::string DebugLines() const { return ReadFile(folder.Child("job.log")).value_or(""); }
    std::vector<std::string> JobFiles() const {
        std::vector<std::string> names;
        if (!Exists(jobFolder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(jobFolder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void WriteRecord(std::uint32_t count, std::uint32_t before = 0) {
        const FileLocation location = Location(jobFolder);
        JobRetryState state(location);
        state.retryCount = count;
        state.countBeforeRecovery = before;
        state.lastFailureMinute = 1;
        state.WriteRetryData();
    }
    JobRetryState ReadRecord() {
        static FileLocation location;
        location = Location(jobFolder);
        JobRetryState state(location);
        EXPECT_TRUE(state.ReadRetryData());
        return state;
    }

    const std::string data = folder.Child("data");
    const std::string jobFolder = folder.Child("data/__Download/site-a/5");
    const std::string content = Content(30000);
    DownloadList list;
    DownloadConfiguration configuration;
    bool success = false;
};

TEST_P(JobThreadTest, AllItemsFetchedWriteTheSuccessMarkerAndDropTheRetryRecord) {
    RangeServer relay(content);
    UseMirror(relay.server);
    AddItem("http://origin.invalid/Content1.txt");
    WriteRecord(3);
    RunJob();
    EXPECT_TRUE(success);
    EXPECT_EQ(ReadFile(Job("0")), "A");
    EXPECT_TRUE(ReadFile(Job("1")) == content);
    EXPECT_FALSE(Exists(Job("retry")));
    // The content length went to slot 1 of "pending".
    EXPECT_EQ(ReadFile(Job("pending")), std::string("\x00\x00\x75\x30", 4));
    const auto requests = relay.server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/mirror/5/1");
    EXPECT_NE(DebugLines().find(" -- Download debug Http request for " +
                                relay.server.Url("/mirror/5/1") + "\n"),
              std::string::npos)
        << DebugLines();
}

// The service loop looks at a job once a pass: its end, with a file fetched or with nothing to
// fetch, raises the loop's wake so that the loop's sleep ends at once.
TEST_P(JobThreadTest, TheEndOfAJobWakesTheServiceLoop) {
    RangeServer relay(content);
    UseMirror(relay.server);
    for (const bool fetch : {true, false}) {
        SCOPED_TRACE(fetch);
        MainLoopWake().Clear();
        list.Reset();
        if (fetch) AddItem("http://origin.invalid/Content1.txt");
        RunJob();
        EXPECT_TRUE(MainLoopWake().IsRaised());
    }
    MainLoopWake().Clear();
}

TEST_P(JobThreadTest, WorkFilesAlreadyThereNeedNoTransfer) {
    AddItem("http://origin.invalid/Content1.txt");
    AddItem("http://origin.invalid/Content2.txt");
    WriteFile(Job("1"), "one");
    WriteFile(Job("sha256_2_ab12"), "two");
    WriteRecord(1);
    RunJob();
    EXPECT_EQ(ReadFile(Job("0")), "A");
    EXPECT_FALSE(Exists(Job("retry")));
}

// The job folder as it is at each item's turn, whoever changed it while the job ran: a
// related-file list that appears while item 1 is fetched puts item 2 in place, and item 3, whose
// list goes away meanwhile, is fetched.
TEST_P(JobThreadTest, EachItemFindsTheJobFolderAsItIsAtItsTurn) {
    RangeServer relay(content);
    Testing::ScriptedHttpServer& server = relay.server;
    server.SetResponder([&](const Testing::ScriptedRequest& request) {
        if (request.target == "/mirror/5/1") {
            WriteFile(Job("sha256_2_ab12"), "{}");
            std::filesystem::remove(Job("sha256_3_ab12"));
        }
        return relay.Answer(request);
    });
    UseMirror(server);
    for (int i = 1; i <= 4; ++i)
        AddItem("http://origin.invalid/Content" + std::to_string(i) + ".txt");
    WriteFile(Job("sha256_3_ab12"), "{}");
    WriteFile(Job("sha256_4_ab12"), "{}");
    RunJob();
    EXPECT_TRUE(success);
    std::vector<std::string> targets;
    for (const Testing::ScriptedRequest& request : server.Requests())
        targets.push_back(request.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/mirror/5/1", "/mirror/5/3"}));
    EXPECT_EQ(JobFiles(), (std::vector<std::string>{"0", "1", "3", "pending", "sha256_2_ab12",
                                                    "sha256_4_ab12"}));
}

// Once the job folder is held open, an item's files (its work file, block records, the
// content-length log and the retry record) are reached from it: the walks of paths in the job
// folder do not grow with the items.
TEST_P(JobThreadTest, TheWalksIntoTheJobFolderDoNotGrowWithItsItems) {
    RangeServer relay(content);
    UseMirror(relay.server);
    const auto walksFor = [&](int items) {
        std::filesystem::remove_all(jobFolder);
        std::filesystem::create_directories(jobFolder);
        list.Reset();
        for (int i = 1; i <= items; ++i)
            AddItem("http://origin.invalid/Content" + std::to_string(i) + ".txt");
        std::atomic<int> walks{0};
        UnixPlatform::SetPathWalkHookForTesting([&](std::string_view path) {
            if (path.substr(0, jobFolder.size()) == jobFolder) ++walks;
        });
        RunJob();
        UnixPlatform::SetPathWalkHookForTesting({});
        EXPECT_TRUE(success);
        EXPECT_TRUE(ReadFile(Job(std::to_string(items))) == content);
        return walks.load();
    };
    const int one = walksFor(1);
    EXPECT_EQ(walksFor(4), one);
}

TEST_P(JobThreadTest, NothingRequiredLeavesNothing) {
    list.AddOrdinal("http://origin.invalid/a", "1", "sha256:ab", "a", false, false);
    list.AddOrdinal("http://origin.invalid/b", "1", "sha256:ab", "b", true, true);
    RunJob();
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
    list.Reset();
    RunJob();
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
}

TEST_P(JobThreadTest, NoSourceIsAFinalFailureWithTheNoteInTheDebugFile) {
    AddItem("http://origin.invalid/Content1.txt");
    RunJob();
    EXPECT_EQ(ReadFile(Job("failed")), "DownloadManager provided with no source configuration");
    EXPECT_NE(DebugLines().find("Failure (action 5): The download "
                                "http://origin.invalid/Content1.txt cannot start from relay or "
                                "directly"),
              std::string::npos)
        << DebugLines();
    // A second final failure is appended.
    RunJob();
    EXPECT_EQ(ReadFile(Job("failed")), "DownloadManager provided with no source configuration"
                                       "DownloadManager provided with no source configuration");
}

TEST_P(JobThreadTest, ARetryableFailureIsCountedUntilTheRetriesAreUsedUp) {
    ScriptedHttpServer server;
    server.SetResponder([](const auto&) { return ScriptedAnswer::Status(404, "Not Found"); });
    UseMirror(server);
    AddItem("http://origin.invalid/Content1.txt");
    RunJob();
    EXPECT_EQ(ReadFile(Job("lastFailure")), "HttpRestartableBadHttpStatus");
    JobRetryState state = ReadRecord();
    EXPECT_EQ(state.retryCount, 1u);
    EXPECT_EQ(state.lastFailureMinute, 5000000u);
    EXPECT_FALSE(Exists(Job("failed")));
    WriteRecord(432);
    RunJob();
    EXPECT_EQ(ReadFile(Job("failed")), "HttpRestartableBadHttpStatus");
    EXPECT_NE(DebugLines().find("Failing (action 5) after 432 retries.\n"), std::string::npos)
        << DebugLines();
    EXPECT_NE(DebugLines().find("Retrying (action 5): HttpRestartableBadHttpStatus\n"),
              std::string::npos);
}

TEST_P(JobThreadTest, DirectRecoveryGrantsOneSecondSeries) {
    ScriptedHttpServer server;
    server.SetResponder([](const auto&) { return ScriptedAnswer::Status(404, "Not Found"); });
    configuration.directSubnetOk = true;
    configuration.downloadDirectEnabled = true;
    AddItem(server.Url("/Content1.txt"));
    JobThread::SetDownloadDirectRecovery(true);
    WriteRecord(432);
    RunJob();
    JobRetryState state = ReadRecord();
    EXPECT_EQ(state.retryCount, 1u);
    EXPECT_EQ(state.countBeforeRecovery, 432u);
    EXPECT_FALSE(Exists(Job("failed")));
    EXPECT_NE(DebugLines().find(" (direct download)"), std::string::npos);
    WriteRecord(432, 432);
    RunJob();
    EXPECT_EQ(ReadFile(Job("failed")), "HttpRestartableBadHttpStatus");
}

// A busy peer is asked again later without counting; a peer that fails the transfer is forgotten
// and given up: the job fails for good (the action manager then takes the file from the relay),
// where the same failure from the relay would only count a retry.
TEST_P(JobThreadTest, APeersBusyAnswerIsNotCountedAndAFailedPeerIsGivenUp) {
    ScriptedHttpServer server;
    server.Script(ScriptedAnswer::Status(503, "Busy"));
    server.Script(ScriptedAnswer::Status(404, "Not Found"));
    PeerOfferingOneUrl peer(server.Url("/peer/Content1.txt"));
    configuration.peerConfiguration = &peer;
    AddItem("http://origin.invalid/Content1.txt");
    RunJob();
    JobRetryState state = ReadRecord();
    EXPECT_EQ(state.retryCount, 0u);
    EXPECT_EQ(state.lastFailureMinute, 5000000u);
    EXPECT_EQ(ReadFile(Job("lastFailure")), "HttpRestartableServerBusy");
    EXPECT_FALSE(Exists(Job("failed")));
    EXPECT_TRUE(peer.removed.empty());
    // No throttle fields and no content length for a peer.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(server.Requests()[0].Header("x-zel-download-bytespersecond"));
    RunJob();
    EXPECT_EQ(ReadFile(Job("failed")), "HttpRestartableBadHttpStatus");
    EXPECT_EQ(ReadRecord().retryCount, 0u);
    EXPECT_EQ(peer.removed, std::vector<std::string>{server.Url("/peer/Content1.txt")});
    EXPECT_NE(DebugLines().find("Giving up the peer " + server.Url("/peer/Content1.txt") +
                                ": HttpRestartableBadHttpStatus\n"),
              std::string::npos)
        << DebugLines();
}

// A peer that answers busy to every attempt is asked again, uncounted, until it has been busy for
// longer than the waiting-remote time-out; then it is given up like a failed peer (the action
// manager then takes the file from the relay).
TEST_P(JobThreadTest, APeerBusyAtEveryAttemptIsGivenUpAfterTheWaitingRemoteTimeOut) {
    ScriptedHttpServer server;
    server.SetResponder([](const auto&) { return ScriptedAnswer::Status(503, "Busy"); });
    AddItem("http://origin.invalid/Content1.txt");
    LoopbackPeerCache peers(list.GetDownloadFileInfo(0).hashValue, server);
    configuration.peerConfiguration = &peers;
    for (const std::int64_t seconds : {0, 60, 120, 180, 240, 300}) {
        peers.At(seconds);
        RunJob();
        EXPECT_FALSE(Exists(Job("failed"))) << "at " << seconds << " s";
        EXPECT_EQ(ReadRecord().retryCount, 0u) << "at " << seconds << " s";
    }
    peers.At(301);
    RunJob();
    EXPECT_EQ(server.Requests().size(), 7u);
    EXPECT_EQ(ReadFile(Job("failed")), "HttpRestartableServerBusy");
    EXPECT_FALSE(success);
    const std::string url = server.Url("/peer/" + list.GetDownloadFileInfo(0).hashValue);
    EXPECT_NE(DebugLines().find("Giving up the peer " + url + ": HttpRestartableServerBusy\n"),
              std::string::npos)
        << DebugLines();
}

// The whole way from a busy peer to the relay, with the job and the peer cache together on a
// clock the test moves: the peer answers busy at every attempt, the job gives it up once it has
// been busy for longer than the waiting-remote time-out, the action manager resets the action's
// peer phase on that failure (a peer was offering the file), and the next job takes the file from
// the relay.
TEST_P(JobThreadTest, AJobThatGaveUpABusyPeerGetsTheFileFromTheRelay) {
    ScriptedHttpServer server;
    server.SetResponder([this](const Testing::ScriptedRequest& request) {
        if (request.target.rfind("/peer/", 0) == 0) return ScriptedAnswer::Status(503, "Busy");
        ScriptedAnswer answer;
        answer.body = content;
        return answer;
    });
    UseMirror(server);
    AddItem("http://origin.invalid/Content1.txt");
    LoopbackPeerCache peers(list.GetDownloadFileInfo(0).hashValue, server);
    configuration.peerConfiguration = &peers;
    const auto relayRequests = [&] {
        std::size_t count = 0;
        for (const Testing::ScriptedRequest& request : server.Requests())
            count += request.target.rfind("/mirror", 0) == 0;
        return count;
    };
    for (std::int64_t seconds = 0; !Exists(Job("failed")) && seconds <= 600; seconds += 60) {
        peers.At(seconds);
        RunJob();
        ASSERT_FALSE(success) << "at " << seconds << " s";
        // The action manager's answer to a failed job of an action whose file a peer offered.
        if (Exists(Job("failed"))) {
            EXPECT_GT(seconds, 300);
            EXPECT_TRUE(peers.VornhiveDownloadFailed(5));
            peers.RemoveAllActionFiles(5);
        }
    }
    ASSERT_TRUE(Exists(Job("failed"))) << DebugLines();
    EXPECT_EQ(relayRequests(), 0u);
    std::filesystem::remove(Job("failed"));
    RunJob();
    EXPECT_TRUE(success) << DebugLines();
    EXPECT_TRUE(ReadFile(Job("1")) == content);
    EXPECT_EQ(relayRequests(), 1u);
}

// A peer that sends its answer a byte at a time, in its head or its body, is given up once the
// transfer has brought fewer bytes over the last response time-out than the floor rate asks,
// long before the file would be whole: a failure of the peer's own, so the action manager takes
// the file from the relay. The relay is held to no floor: the same trickle from it completes.
TEST_P(JobThreadTest, APeerThatTricklesIsGivenUpWithinTheResponseTimeOut) {
    const TimeInterval window = TimeInterval::Millisecond() * 500;
    for (const bool head : {false, true}) {
        SCOPED_TRACE(head ? "in the head" : "in the body");
        ScriptedHttpServer server;
        ScriptedAnswer answer;
        // It would end short after some seconds.
        answer.contentLength = false;
        answer.headers = {"Content-Length: 30000", "X-Filler: " + std::string(200, 'f')};
        answer.body = std::string(200, 'p');
        answer.trickle = std::chrono::milliseconds(20);
        answer.trickleHead = head;
        server.Script(answer);
        PeerOfferingOneUrl peer(server.Url("/peer/Content1.txt"), window);
        configuration.peerConfiguration = &peer;
        list = DownloadList();
        AddItem("http://origin.invalid/Content1.txt");
        std::filesystem::remove(Job("failed"));
        const auto start = std::chrono::steady_clock::now();
        RunJob();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(3));
        EXPECT_FALSE(success);
        EXPECT_EQ(ReadFile(Job("failed")), "DownloadInactivityTimeout");
        EXPECT_FALSE(Exists(Job("retry")));
        EXPECT_EQ(peer.removed, std::vector<std::string>{server.Url("/peer/Content1.txt")});
        EXPECT_NE(DebugLines().find("Giving up the peer " + server.Url("/peer/Content1.txt") +
                                    ": DownloadInactivityTimeout\n"),
                  std::string::npos)
            << DebugLines();
    }
    ScriptedHttpServer relay;
    ScriptedAnswer slow;
    slow.body = std::string(40, 'r');
    slow.trickle = std::chrono::milliseconds(25);
    relay.Script(slow);
    UseMirror(relay);
    configuration.peerConfiguration = nullptr;
    list = DownloadList();
    AddItem("http://origin.invalid/Content1.txt", "40");
    std::filesystem::remove(Job("failed"));
    JobThread::SetDownloadInactivityTimeout(1);
    RunJob();
    EXPECT_TRUE(success) << DebugLines();
    EXPECT_EQ(ReadFile(Job("1")), slow.body);
}

// Busy answers within the waiting-remote time-out keep the peer; once it is free it serves the
// file, even past that time-out counted from its first busy answer.
TEST_P(JobThreadTest, APeerBusyForAWhileAndThenFreeServesTheFile) {
    RangeServer peer(content);
    std::atomic<int> busyAnswers{2};
    peer.server.SetResponder([&](const Testing::ScriptedRequest& request) {
        if (busyAnswers-- > 0) return ScriptedAnswer::Status(503, "Busy");
        return peer.Answer(request);
    });
    AddItem("http://origin.invalid/Content1.txt");
    LoopbackPeerCache peers(list.GetDownloadFileInfo(0).hashValue, peer.server);
    configuration.peerConfiguration = &peers;
    for (const std::int64_t seconds : {0, 240}) {
        peers.At(seconds);
        RunJob();
        EXPECT_EQ(ReadFile(Job("lastFailure")), "HttpRestartableServerBusy");
    }
    peers.At(360);
    RunJob();
    EXPECT_TRUE(success);
    EXPECT_FALSE(Exists(Job("failed")));
    EXPECT_TRUE(ReadFile(Job("1")) == content);
}

// A peer that takes the connection and never answers is given up after the peers' response
// time-out, long before the download inactivity time-out would end the transfer.
TEST_P(JobThreadTest, APeerThatDoesNotAnswerIsGivenUpAfterTheResponseTimeOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/peer/Content1.txt";
    // A transfer from the relay would wait this long.
    JobThread::SetDownloadInactivityTimeout(30);
    PeerOfferingOneUrl peer(url, TimeInterval::Second());
    configuration.peerConfiguration = &peer;
    AddItem("http://origin.invalid/Content1.txt");
    RunJob();
    ::close(listener);
    EXPECT_TRUE(Exists(Job("failed")));
    EXPECT_FALSE(Exists(Job("retry")));
    EXPECT_EQ(peer.removed, std::vector<std::string>{url});
    EXPECT_NE(DebugLines().find("Giving up the peer " + url + ": "), std::string::npos)
        << DebugLines();
}

TEST_P(JobThreadTest, ADisabledRetryLeavesNothing) {
    ScriptedHttpServer server;
    server.SetResponder([](const auto&) { return ScriptedAnswer::Status(404, "Not Found"); });
    UseMirror(server);
    AddItem("http://origin.invalid/Content1.txt");
    RunJob(false);
    EXPECT_EQ(JobFiles(), std::vector<std::string>{"1_tmp"});
}

TEST_P(JobThreadTest, ACancelDeletesTheJobFolderOnlyInsideTheDataFolder) {
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        JobThread::SetDataLoc(Location(inside ? data : folder.Child("elsewhere")));
        std::filesystem::create_directories(jobFolder);
        ScriptedHttpServer server;
        ScriptedAnswer late;
        late.body = content;
        late.delayHead = std::chrono::milliseconds(1500);
        server.Script(late);
        UseMirror(server);
        list.Reset();
        AddItem("http://origin.invalid/Content1.txt");
        auto* job = new JobThread(5, list, Location(jobFolder), configuration, {}, true, false, 0,
                                  0, false, nullptr);
        ThreadableRef owner(job);
        owner.Run();
        const auto start = std::chrono::steady_clock::now();
        while (server.Requests().empty() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        job->Cancel();
        while (!owner.GetFinished() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(owner.GetFinished());
        EXPECT_FALSE(owner.GetUnhandledException());
        EXPECT_EQ(Exists(jobFolder), !inside);
        EXPECT_NE(DebugLines().find("Canceled on progress download (Action 5): HttpHandlerCANCEL"),
                  std::string::npos);
    }
}

// The plug-in is chosen again by the source URL (the mirror's, by hash): "*" serves it.
TEST_P(JobThreadTest, APauseInAPluginLeavesNothing) {
    const std::string program = folder.Child("listen.sh");
    WriteFile(program, "#!/bin/sh\nread line\nexit 0\n");
    ::chmod(program.c_str(), 0755);
    WriteFile(folder.Child("plugin_a"),
              "{\"managed_scheme\": \"*\", \"check_type\": \"none\", \"download_cmd\": \"" +
                  program + "\", \"download_cmd_pars\": null}");
    ClientDownloadPluginManager plugins;
    plugins.Initialize(Location(folder.Path()));
    ScriptedHttpServer server;
    UseMirror(server);
    AddItem("fetch://origin/Content1.txt");
    auto* job = new JobThread(5, list, Location(jobFolder), configuration, {}, true, false, 0, 0,
                              false, &plugins);
    ThreadableRef owner(job);
    owner.Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    job->Pause();
    const auto start = std::chrono::steady_clock::now();
    while (!owner.GetFinished() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(owner.GetFinished());
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
    EXPECT_NE(DebugLines().find("ClientDownloadPluginCanceled"), std::string::npos) << DebugLines();
    EXPECT_NE(DebugLines().find("Notifying to the plug-in that it must pause processing"),
              std::string::npos);
}

TEST_P(JobThreadTest, APluginFailureBecomesTheJobsText) {
    const std::string program = folder.Child("fail.sh");
    WriteFile(program, "#!/bin/sh\nexit 3\n");
    ::chmod(program.c_str(), 0755);
    WriteFile(folder.Child("plugin_a"),
              "{\"managed_scheme\": \"*\", \"check_type\": \"none\", \"download_cmd\": \"" +
                  program + "\", \"download_cmd_pars\": null}");
    ClientDownloadPluginManager plugins;
    plugins.Initialize(Location(folder.Path()));
    ScriptedHttpServer server;
    UseMirror(server);
    AddItem("fetch://origin/Content1.txt");
    RunJob(true, &plugins);
    EXPECT_EQ(ReadFile(Job("lastFailure")),
              "The plugin failed to write the response file or wrote an invalid one: InvalidJSON");
    EXPECT_EQ(ReadRecord().retryCount, 1u);
    EXPECT_TRUE(server.Requests().empty());
}

// Two jobs at once over TLS to the relay, each with its own CA bundle: both verify the relay
// (and fail only on its 404), however their bundles come and go.
TEST_P(JobThreadTest, TwoJobsAtOnceWithTheirOwnBundlesBothVerify) {
    Testing::LoopbackRelay relay;
    const std::string root = *ReadFile(Testing::TestCAFile("root", ".pem"));
    std::vector<std::string> jobs;
    std::vector<ThreadableRef> owners;
    for (int i = 0; i < 2; ++i) {
        const std::string certificates = folder.Child("certificates-" + std::to_string(i));
        ::mkdir(certificates.c_str(), 0700);
        WriteFile(certificates + "/root.pem", root);
        if (i == 1)
            WriteFile(certificates + "/other.pem",
                      *ReadFile(Testing::TestCAFile("foreign-root", ".pem")));
        DownloadConfiguration own;
        own.directSubnetOk = true;
        own.downloadDirectEnabled = true;
        own.caCertDirectory = certificates;
        own.ignoreDefaultCaCerts = true;
        DownloadList items;
        items.AddOrdinal("https://127.0.0.1:" + std::to_string(relay.Port()) + "/job-" +
                             std::to_string(i),
                         "", "sha256:ab12", "Content1.txt", true, false);
        const std::string folderOfJob = data + "/__Download/site-a/" + std::to_string(10 + i);
        std::filesystem::create_directories(folderOfJob);
        jobs.push_back(folderOfJob);
        owners.emplace_back(new JobThread(10 + i, items, Location(folderOfJob), own, {}, true,
                                          false, 0, 0, false, nullptr));
    }
    for (ThreadableRef& owner : owners)
        owner.Run();
    const auto start = std::chrono::steady_clock::now();
    for (ThreadableRef& owner : owners)
        while (!owner.GetFinished() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const std::string& job : jobs) {
        SCOPED_TRACE(job);
        EXPECT_EQ(ReadFile(job + "/lastFailure"), "HttpRestartableBadHttpStatus");
    }
    EXPECT_NE(DebugLines().find("caCert path: "), std::string::npos);
    EXPECT_NE(DebugLines().find("/certificates-1/other.pem to the ca bundle"), std::string::npos);
}

// A job against the relay's mirror: a transfer cut at half resumes after its last verified
// block and the file comes whole; an answer from the wrong offset is refused.
TEST_P(JobThreadTest, AJobAgainstTheRelayResumesACutTransfer) {
    const std::string source = folder.Child("Content1.txt");
    WriteFile(source, content);
    Testing::LoopbackRelayOptions options;
    options.makeArguments = {"--download", "5:1:" + source};
    Testing::LoopbackRelay relay(options);
    configuration.SetMirrorUrl(URL(StdToUTF8Ref(relay.Url("/tnmirror/downloads"))), 5);
    AddItem("http://origin.invalid/Content1.txt");
    JobThread::SetDownloadLimitBytesPerSecond(200000);
    relay.ArmFault("/tnmirror/downloads/5/1", "truncate");
    RunJob();
    EXPECT_FALSE(success);
    EXPECT_EQ(ReadRecord().retryCount, 1u);
    relay.ArmFault("/tnmirror/downloads/5/1", "bad-range");
    RunJob();
    EXPECT_EQ(ReadFile(Job("lastFailure")), "HttpRestartableBadRangeSpecifier");
    RunJob();
    JobThread::SetDownloadLimitBytesPerSecond(0);
    EXPECT_TRUE(success);
    EXPECT_TRUE(ReadFile(Job("1")) == content);
    // The relay logs a request once its answer is out, which may be after the job has ended.
    std::vector<std::string> ranges;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ranges.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        ranges.clear();
        for (const Testing::RelayRequest& request : relay.Requests())
            if (request.path == "/tnmirror/downloads/5/1")
                ranges.push_back(request.Header("Range").value_or("none"));
        if (ranges.size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-", "bytes=10000-", "bytes=10000-"}));
    const auto paced = relay.WaitForRequest(
        [](const Testing::RelayRequest& r) {
            return r.Header("x-zel-download-bytespersecond") == "200000";
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(paced);
}

// The agent log's lines as the debug file's writer hands them over.
class RecordedNotes final : public LogFileNotes {
public:
    void AgentLogLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// The debug file's path comes from a setting: a hard link to a file of root's or a FIFO put at it
// is neither written nor waited on, stays as it was, and the refusal is noted once.
TEST_P(JobThreadTest, TheDebugFileIsNeverAnotherFileOfRootsNorAFifo) {
    const std::string victim = folder.WriteFile("victim", "root's own");
    const std::string log = folder.Child("job.log");
    ASSERT_EQ(::link(victim.c_str(), log.c_str()), 0);
    RecordedNotes notes;
    LogFileNotes::Install(&notes);
    JobThread::DebugOut("first");
    JobThread::DebugOut("again");
    LogFileNotes::Install(nullptr);
    EXPECT_EQ(ReadFile(victim).value_or(""), "root's own");
    ASSERT_EQ(notes.lines.size(), 1u);
    EXPECT_NE(notes.lines[0].find("\"" + log + "\" refused"), std::string::npos) << notes.lines[0];
    ASSERT_EQ(::unlink(log.c_str()), 0);
    ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
    EXPECT_TRUE(Testing::FinishesWithin(10, [] { JobThread::DebugOut("second"); }));
    struct stat status {};
    ASSERT_EQ(::lstat(log.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Locales, JobThreadTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
