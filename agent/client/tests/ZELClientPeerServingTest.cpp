// The agent serving its peer cache end to end: the real program registers with the loopback
// relay (which issues its client certificate), then its HTTPS server on the listen port answers
// peer agents presenting the test CA's certificates: a seeded cache file whole and in a range,
// the answers to malformed and refused requests, and the lines of the debug log. A flood of
// connects from a thousand addresses, with the debug log on and off, grows the agent by little
// while it lasts: the server's lines wait for the main thread in bounded number, and the main
// thread goes on with its passes meanwhile. With the option off nothing listens.
#include "agent/client/tests/ProgramFixture.h"

#include "testing/ConnectFlood.h"
#include "testing/PeerClient.h"
#include "testing/TcpTables.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ProgramTesting;

class ZELClientPeerServingTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        if (peerServing) options.makeArguments.push_back("--peer-serving");
        return options;
    }
    void AuthenticatingRelay() {
        relay->Set("version", "8.5.595.0");
        relay->Set("authenticating", "true");
    }
    // A file of the peer cache under its hash name, before the agent starts.
    std::string SeedCacheFile(const std::string& content) {
        const fs::path cache = fs::path(varOpt.Path()) / "ZELClient/__ZELData/__Global/__PeerCache";
        fs::create_directories(cache);
        const std::string name = "sha256_" + Testing::Sha256Hex(content);
        std::ofstream(cache / name, std::ios::binary) << content;
        return name;
    }
    // Waits until a peer with a valid certificate completes a handshake on the listen port.
    bool WaitForListener(std::chrono::seconds timeout) {
        return WaitUntil(
            [&] {
                try {
                    Testing::PeerClientOptions options;
                    options.role = "peer";
                    options.timeout = std::chrono::milliseconds(2000);
                    return Testing::PeerClient(relay->AgentUdpPort(), options).Connected();
                } catch (const std::exception&) {
                    return false;
                }
            },
            timeout);
    }
    Testing::PeerResponse As(const std::string& role, const std::string& path) {
        Testing::PeerClientOptions options;
        options.role = role;
        Testing::PeerClient client(relay->AgentUdpPort(), options);
        return client.Get(path);
    }

    bool peerServing = true;
};

// TCP connects from one local address that never send a byte. Each waits for its connection at
// most until the deadline given, so that the listener's queue is not flooded beyond what the
// server takes; after the deadline they go out without waiting.
class SilentConnects {
public:
    SilentConnects(std::uint16_t port, const char* from, int count, std::chrono::seconds pace) {
        const auto deadline = std::chrono::steady_clock::now() + pace;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) return;
            fds_.push_back(fd);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 &&
                errno != EINPROGRESS)
                return;
            ++count_;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{fd, POLLOUT, 0};
            if (left.count() > 0) ::poll(&entry, 1, int(left.count()));
        }
    }
    ~SilentConnects() {
        for (const int fd : fds_)
            ::close(fd);
    }
    SilentConnects(const SilentConnects&) = delete;
    SilentConnects& operator=(const SilentConnects&) = delete;

    std::size_t Count() const { return count_; }

private:
    std::vector<int> fds_;
    std::size_t count_ = 0;
};

// How many connections the system's socket tables show established on the local `port` with the
// IPv4 address `peer` (also as an IPv4-mapped IPv6 address): the server's side of them.
std::size_t EstablishedFrom(std::uint16_t port, const char* peer) {
    in_addr address{};
    ::inet_pton(AF_INET, peer, &address);
    char peerText[9], portText[5];
    // The tables print each 32-bit word of an address as the host reads it, in hexadecimal.
    std::snprintf(peerText, sizeof peerText, "%08X", address.s_addr);
    std::snprintf(portText, sizeof portText, "%04X", port);
    std::size_t count = 0;
    for (const Testing::TcpConnection& connection : Testing::TcpConnections()) {
        const std::string remoteAddress = connection.RemoteAddress();
        count += connection.state == "01" && connection.LocalPort() == portText &&
                 remoteAddress.size() >= 8 &&
                 remoteAddress.compare(remoteAddress.size() - 8, 8, peerText) == 0;
    }
    return count;
}

std::string Content() {
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += "line " + std::to_string(i) + " of the cached file\n";
    return content;
}

TEST_P(ZELClientPeerServingTest, TheListenPortServesThePeerCache) {
    ApplySettings();
    AuthenticatingRelay();
    const std::string content = Content();
    const std::string name = SeedCacheFile(content);
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Completed automatic client authentication key exchange.", 300s))
        << LogTail();
    ASSERT_TRUE(WaitForListener(120s)) << LogTail() << DebugLog().substr(0, 4000);

    Testing::PeerClientOptions options;
    options.role = "peer";
    Testing::PeerClient peer(relay->AgentUdpPort(), options);
    ASSERT_TRUE(peer.Connected());
    const Testing::PeerResponse whole = peer.Get("/" + name);
    EXPECT_EQ(whole.statusLine, "HTTP/1.1 200 OK") << whole.head;
    for (const char* header : {"Date", "Content-Length", "Last-Modified"})
        EXPECT_TRUE(whole.HasHeader(header)) << header << "\n" << whole.head;
    EXPECT_EQ(whole.Header("Strict-Transport-Security"), "max-age=31536000; includeSubDomains");
    EXPECT_FALSE(whole.HasHeader("Content-Type")) << whole.head;
    EXPECT_EQ(whole.sha256, Testing::Sha256Hex(content));

    // The same connection, kept alive.
    const Testing::PeerResponse range = peer.Get("/" + name, {"Range: bytes=10-19"});
    EXPECT_EQ(range.statusLine, "HTTP/1.1 206 Partial Content") << range.head;
    EXPECT_EQ(range.body, content.substr(10, 10));

    struct Case {
        const char* method;
        std::string path;
        const char* status;
    };
    const Case cases[] = {
        {"GET", "/", "HTTP/1.1 404 Not Found"},
        {"GET", "/x%2F" + name, "HTTP/1.1 400 Bad Request"},
        {"GET", "/../" + name, "HTTP/1.1 400 Bad Request"},
        {"POST", "/" + name, "HTTP/1.1 405 Method Not Allowed"},
        {"HEAD", "/" + name, "HTTP/1.1 501 Not Implemented"},
        {"GET", "/" + std::string(32769, 'a'), "HTTP/1.1 414 Request-URI Too Long"},
    };
    for (const Case& c : cases) {
        Testing::PeerClient client(relay->AgentUdpPort(), options);
        const std::vector<std::string> headers = std::string(c.method) == "POST"
                                                     ? std::vector<std::string>{"Content-Length: 0"}
                                                     : std::vector<std::string>{};
        EXPECT_EQ(client.Request(c.method, c.path, headers).statusLine, c.status)
            << c.method << " " << c.path.substr(0, 60);
    }
    for (const char* role : {"", "peer-foreign"})
        EXPECT_EQ(As(role, "/" + name).statusLine, "HTTP/1.1 403 Forbidden") << role;

    // The server's lines reach the debug log through the main thread.
    const auto logged = [&](const std::string& line) {
        return WaitUntil([&] { return DebugLog().find(line) != std::string::npos; }, 120s);
    };
    EXPECT_TRUE(logged("/" + name + " - 127.0.0.1"));
    EXPECT_TRUE(logged("Closing HTTP connection on 127.0.0.1"));
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

TEST_P(ZELClientPeerServingTest, TheThrottleAndTheDownloadLimitHold) {
    ApplySettings({{"_ZELClient_HTTPServer_ThrottleKBPS", "64"}});
    AuthenticatingRelay();
    const std::string content(256 * 1024, 'z');
    const std::string name = SeedCacheFile(content);
    const std::string large = SeedCacheFile(std::string(4 * 1024 * 1024, 'y'));
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Completed automatic client authentication key exchange.", 300s))
        << LogTail();
    ASSERT_TRUE(WaitForListener(120s)) << LogTail();

    Testing::PeerClientOptions options;
    options.role = "peer";
    options.sourceAddress = "127.0.0.2";
    options.timeout = std::chrono::milliseconds(60000);
    {
        Testing::PeerClient peer(relay->AgentUdpPort(), options);
        const auto start = std::chrono::steady_clock::now();
        const Testing::PeerResponse response = peer.Get("/" + name);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK");
        EXPECT_EQ(response.sha256, Testing::Sha256Hex(content));
        EXPECT_GE(took, std::chrono::milliseconds(3500));
    }

    // Five downloads that do not read hold every transfer the agent allows.
    std::vector<std::unique_ptr<Testing::PeerClient>> holders;
    for (int i = 0; i < 5; ++i) {
        holders.push_back(std::make_unique<Testing::PeerClient>(relay->AgentUdpPort(), options));
        ASSERT_TRUE(holders.back()->Send("GET /" + large + " HTTP/1.1\r\nHost: peer\r\n\r\n"));
    }
    std::this_thread::sleep_for(1s);
    // From another address: one address holds no more connections than there are downloads.
    options.sourceAddress = "127.0.0.3";
    Testing::PeerClient sixth(relay->AgentUdpPort(), options);
    EXPECT_EQ(sixth.Get("/" + name).statusLine, "HTTP/1.1 503 Service Unavailable");
    holders.clear();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// A thousand TCP connects from one address that never speak: the server keeps only as many of
// them as one peer may download with, closes those when their handshake does not come in time
// (long before the read time-out), and serves a valid peer meanwhile.
TEST_P(ZELClientPeerServingTest, APeerIsServedBesideAThousandSilentConnectsFromOneAddress) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2048) GTEST_SKIP() << "descriptor limit " << limit.rlim_cur;
    ApplySettings({{"_ZELClient_HTTPServer_ReadTimeOut", "600"}});
    AuthenticatingRelay();
    const std::string content = Content();
    const std::string name = SeedCacheFile(content);
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Completed automatic client authentication key exchange.", 300s))
        << LogTail();
    ASSERT_TRUE(WaitForListener(120s)) << LogTail();

    const SilentConnects silent(relay->AgentUdpPort(), "127.0.0.3", 1000, 30s);
    ASSERT_EQ(silent.Count(), 1000u);
    Testing::PeerClientOptions options;
    options.role = "peer";
    Testing::PeerClient peer(relay->AgentUdpPort(), options);
    ASSERT_TRUE(peer.Connected());
    const Testing::PeerResponse response = peer.Get("/" + name);
    EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK") << response.head;
    EXPECT_EQ(response.sha256, Testing::Sha256Hex(content));
    // The server lets every silent connect go, though the read time-out is ten minutes.
    EXPECT_TRUE(
        WaitUntil([&] { return EstablishedFrom(relay->AgentUdpPort(), "127.0.0.3") == 0; }, 120s))
        << EstablishedFrom(relay->AgentUdpPort(), "127.0.0.3") << " still held";
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// The agent's resident size in bytes (its VmRSS); 0 once it has gone.
std::size_t ResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// The last line of `log` holding `marker`; empty when there is none.
std::string LastLineWith(const std::string& log, const std::string& marker) {
    const std::size_t at = log.rfind(marker);
    if (at == std::string::npos) return {};
    const std::size_t start = log.rfind('\n', at) + 1; // npos + 1 is 0
    return log.substr(start, log.find('\n', at) - start);
}

// When a log last gained a line holding a marker, and when it first held one.
class LineWatch {
public:
    using Clock = std::chrono::steady_clock;
    explicit LineWatch(std::string marker) : marker_(std::move(marker)) {}
    // Looks at the log as it is `at` into the watched time.
    void Look(const std::string& log, Clock::duration at) {
        std::string line = LastLineWith(log, marker_);
        if (line.empty() || line == last_) return;
        last_ = std::move(line);
        if (!first) first = at;
        gained = at;
    }
    std::optional<Clock::duration> first, gained;

private:
    const std::string marker_;
    std::string last_;
};

std::string Seconds(const std::optional<std::chrono::steady_clock::duration>& at) {
    return at ? std::to_string(std::chrono::duration<double>(*at).count()) + " s"
              : std::string("never");
}

// The server's lines with the debug log on (GetParam's locale) and off (the "Quiet" fixture).
class ZELClientServerLogFloodTest : public ZELClientPeerServingTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientPeerServingTest::RelayOptions();
        if (debugLog) return options;
        auto& arguments = options.makeArguments;
        const auto at = std::find(arguments.begin(), arguments.end(), "--debug-log");
        if (at != arguments.end()) arguments.erase(at, at + 2);
        return options;
    }
    // Connects from a thousand addresses, each closed as soon as it is established and opened
    // again, for 20 seconds: the server makes its lines for every one, far faster than the main
    // thread writes them. The agent's largest size while the flood lasts stays within a few
    // megabytes of its size before it (what it keeps afterwards is the allocator's), and a peer
    // is served afterwards.
    // The main thread is not held while the server works for the flood: a command the relay
    // sends in the middle of it is taken, evaluated and reported before the flood ends, and the
    // server's lines for the flood keep reaching the agent log (and the debug log, when it is on)
    // while the flood lasts.
    void FloodAndServe() {
        if (!RoomForDescriptors(4096)) GTEST_SKIP() << "too low a descriptor limit";
        ApplySettings();
        AuthenticatingRelay();
        const std::string content = Content();
        const std::string name = SeedCacheFile(content);
        Testing::ChildProcess agent(Command({"-noservice"}), WithFreedMemoryReturned(Environment()),
                                    output);
        ASSERT_TRUE(WaitForLog("Completed automatic client authentication key exchange.", 300s))
            << LogTail();
        ASSERT_TRUE(WaitForListener(120s)) << LogTail();
        ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();

        const std::size_t before = ResidentBytes(agent.Pid());
        std::size_t peak = before;
        std::size_t connects = 0;
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        // The server's lines for the flood's connects: audit lines in the agent log, their
        // debug twins in the debug log.
        LineWatch agentLines("] OpenSSL connection failed 127.1.");
        LineWatch debugLines("] OpenSSL connection failed -- 127.1.");
        // When the relay had a report after the notice.
        std::optional<Clock::duration> reported;
        {
            Testing::ConnectFloodOptions options;
            options.port = relay->AgentUdpPort();
            options.addresses = 1000;
            options.hold = false;
            options.limit = 60s;
            Testing::ConnectFlood flood(options);
            std::optional<std::size_t> reportsAtNotice;
            auto nextLook = start;
            while (Clock::now() < start + 20s && flood.Failure().empty()) {
                peak = std::max(peak, ResidentBytes(agent.Pid()));
                std::this_thread::sleep_for(100ms);
                const auto now = Clock::now();
                if (now < nextLook) continue;
                nextLook = now + 500ms;
                if (!reportsAtNotice && now >= start + 4s) {
                    reportsAtNotice = relay->Reports().size();
                    relay->Notify(4, 0); // ForceRefresh: evaluate again and report in full
                }
                if (reportsAtNotice && !reported && relay->Reports().size() > *reportsAtNotice)
                    reported = now - start;
                agentLines.Look(Log(), now - start);
                if (debugLog) debugLines.Look(DebugLog(), now - start);
            }
            ASSERT_EQ(flood.Failure(), "");
            connects = flood.Established();
        }
        EXPECT_GT(connects, 5000u) << "too small a flood to show anything";
        EXPECT_LE(peak, before + 12 * 1024 * 1024)
            << before << " before, " << peak << " at most, " << connects << " connects";
        EXPECT_TRUE(reported) << "no report into the flood after a command 4 s into it\n"
                              << LogTail();
        const auto expectGaining = [](const LineWatch& lines, const char* log) {
            EXPECT_TRUE(lines.first && *lines.first < 10s)
                << log << " log: first flood line " << Seconds(lines.first);
            EXPECT_TRUE(lines.gained && *lines.gained > 15s)
                << log << " log: last gained one " << Seconds(lines.gained);
        };
        expectGaining(agentLines, "agent");
        if (debugLog) expectGaining(debugLines, "debug");

        Testing::PeerClientOptions options;
        options.role = "peer";
        options.timeout = std::chrono::milliseconds(30000);
        Testing::PeerClient peer(relay->AgentUdpPort(), options);
        EXPECT_EQ(peer.Get("/" + name).sha256, Testing::Sha256Hex(content));
        ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }

    bool debugLog = true;
};

class ZELClientServerLogFloodQuietTest : public ZELClientServerLogFloodTest {
protected:
    void SetUp() override {
        debugLog = false;
        ZELClientServerLogFloodTest::SetUp();
    }
};

TEST_P(ZELClientServerLogFloodTest, AConnectFloodGrowsTheAgentByLittleWhileItLasts) {
    FloodAndServe();
}

TEST_P(ZELClientServerLogFloodQuietTest, AConnectFloodGrowsTheAgentByLittleWhileItLasts) {
    FloodAndServe();
}

// The action site carries the owner's list that withdraws one peer's certificate.
class ZELClientPeerRevocationTest : public ZELClientPeerServingTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientPeerServingTest::RelayOptions();
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Readme.txt",
               "text": "A test deployment.\r\n"}, {"name": "peer_crl.dat",
               "crl": "crl-peer-withdrawn"}]}]}])";
        options.makeArguments.push_back("--content");
        options.makeArguments.push_back(work.WriteFile("content.json", content));
        return options;
    }
};

TEST_P(ZELClientPeerRevocationTest, APeerTheDeploymentWithdrewIsRefused) {
    ApplySettings();
    AuthenticatingRelay();
    const std::string name = SeedCacheFile("cached bytes");
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Completed automatic client authentication key exchange.", 300s))
        << LogTail();
    ASSERT_TRUE(WaitForListener(120s)) << LogTail();
    EXPECT_TRUE(WaitUntil(
        [&] { return As("peer-withdrawn", "/" + name).statusLine == "HTTP/1.1 403 Forbidden"; },
        120s))
        << LogTail();
    EXPECT_EQ(As("peer", "/" + name).statusLine, "HTTP/1.1 200 OK");
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

class ZELClientPeerServingOffTest : public ZELClientPeerServingTest {
protected:
    void SetUp() override {
        peerServing = false;
        ZELClientPeerServingTest::SetUp();
    }
};

TEST_P(ZELClientPeerServingOffTest, NothingListensWithTheOptionOff) {
    ApplySettings();
    AuthenticatingRelay();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Completed automatic client authentication key exchange.", 300s))
        << LogTail();
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    EXPECT_FALSE(WaitForListener(5s));
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPeerServingTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientServerLogFloodTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientServerLogFloodQuietTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPeerRevocationTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPeerServingOffTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
