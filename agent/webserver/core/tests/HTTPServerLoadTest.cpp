// The server under load on the loopback, bounded in time: a thousand keep-alive TLS connections
// at once fetching small, medium and large files and ranges, beside slow readers and slowloris
// senders. Every response must come whole and byte-exact and none may be lost; slow readers
// finish; slowloris senders are closed at the read time-out; and when they hold every
// connection the server allows, a new client takes the place of the oldest of them at once.
#include "agent/webserver/core/HTTPServer.h"
#include "agent/webserver/core/tests/AdmissionServer.h"

#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/tests/NetTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/PeerClient.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Step = Testing::TlsTestClient::Step;

std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(seed + (i * 7919) % 61);
    return bytes;
}

struct Expected {
    std::string path;
    std::string range;
    std::string body;
};

// One client connection, driven without blocking.
struct Connection {
    enum class Kind { Fetcher, SlowReader, Slowloris } kind;
    std::unique_ptr<Testing::TlsTestClient> tls;
    int fd = -1;
    bool handshaken = false;
    bool failed = false;
    bool done = false;
    std::vector<const Expected*> requests;
    std::size_t next = 0;
    bool sent = false;
    std::string received;
    std::size_t answered = 0;
    std::size_t exact = 0;
    Clock::time_point lastTrickle{};
    std::size_t trickled = 0;
    Clock::time_point startedSending{};
    Clock::time_point closedAt{};
};

const std::string cSlowRequest = "GET /medium HTTP/1.1\r\nHost: peer\r\nX-Pad: slowloris\r\n\r\n";

// Takes one whole response off the front of `received`; false while it is incomplete.
bool TakeResponse(std::string& received, std::string& body) {
    const std::size_t head = received.find("\r\n\r\n");
    if (head == std::string::npos) return false;
    const std::size_t at = received.find("Content-Length: ");
    if (at == std::string::npos || at > head) return false;
    const std::size_t length = std::stoul(received.substr(at + 16));
    if (received.size() < head + 4 + length) return false;
    body = received.substr(head + 4, length);
    received.erase(0, head + 4 + length);
    return true;
}

// One step of the connection's handshake until it is done; false while it is not.
bool Handshaken(Connection& c, Clock::time_point now) {
    if (c.handshaken) return true;
    const Step step = c.tls->Handshake();
    if (step == Step::Failed) c.failed = true;
    if (step != Step::Done) return false;
    c.handshaken = true;
    c.startedSending = now;
    return true;
}

void Pump(Connection& c, Clock::time_point now) {
    if (c.done || c.failed) return;
    if (!Handshaken(c, now)) return;
    if (c.kind == Connection::Kind::Slowloris) {
        if (now - c.lastTrickle >= std::chrono::seconds(1) && c.trickled < cSlowRequest.size()) {
            if (c.tls->Write(cSlowRequest.substr(c.trickled, 1))) ++c.trickled;
            c.lastTrickle = now;
        }
        std::string ignored;
        c.tls->Read(ignored);
        if (c.tls->Ended()) {
            c.done = true;
            c.closedAt = now;
        }
        return;
    }
    if (!c.sent && c.next < c.requests.size()) {
        const Expected& e = *c.requests[c.next];
        std::string request = "GET " + e.path + " HTTP/1.1\r\nHost: peer\r\n";
        if (!e.range.empty()) request += "Range: " + e.range + "\r\n";
        c.sent = c.tls->Write(request + "\r\n");
    }
    // A slow reader takes at most 1 KiB per pass and rests between passes.
    if (c.kind == Connection::Kind::SlowReader &&
        now - c.lastTrickle < std::chrono::milliseconds(50))
        return;
    c.lastTrickle = now;
    const int rounds = c.kind == Connection::Kind::SlowReader ? 1 : 64;
    for (int i = 0; i < rounds && c.tls->Read(c.received); ++i) {
    }
    std::string body;
    while (c.sent && TakeResponse(c.received, body)) {
        ++c.answered;
        if (body == c.requests[c.next]->body) ++c.exact;
        ++c.next;
        c.sent = false;
    }
    if (c.next == c.requests.size()) c.done = true;
    if (c.tls->Ended() && !c.done) c.failed = true;
}

class HTTPServerLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkCryptoInitialised();
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < 2600) GTEST_SKIP() << "descriptor limit " << limit.rlim_cur;
        configuration.SetDefaults();
        configuration.port = 0;
        configuration.documentRoot = FileLocation(StdToUTF8Ref(root.Path()));
        // Long enough for a thousand connections' requests on the server's one thread (under the
        // sanitizers), short enough to keep the slowloris part brief.
        configuration.readTimeout = TimeInterval::Second() * readTimeoutSeconds;
        files = {{"/small", "", Pattern(1024, 'a')},
                 {"/medium", "", Pattern(64 * 1024, 'b')},
                 {"/large", "", Pattern(1024 * 1024, 'c')},
                 {"/large", "bytes=1000-8999", ""}};
        files[3].body = files[2].body.substr(1000, 8000);
        root.WriteFile("small", files[0].body);
        root.WriteFile("medium", files[1].body);
        root.WriteFile("large", files[2].body);
    }
    void TearDown() override {
        UnixPlatform::SetEvent(stop);
        if (runner.joinable()) runner.join();
    }
    void Start() {
        sockets.push_back(
            std::make_unique<ServerSocket>(IPAddressUnified(127, 0, 0, 1), configuration));
        port = LocalPort(sockets.back()->Descriptor());
        server = std::make_unique<AdmissionServer>(configuration, plugIns, stop, &sockets);
        server->SetSSLContext(MakeSharedSslContext(
            TestLocation(Testing::TestCAFile("relay-tls-chain", ".pem")),
            TestLocation(Testing::TestCAFile("relay-tls", ".key")), true, false));
        runner = std::thread([this] { server->Run(); });
    }
    // Opens `count` connections of `kind` into `connections` in groups, each group's handshakes
    // done before the next connects, as peers that start their handshakes when they connect: the
    // server gives a handshake only a few seconds. `requests` gives the n-th connection of the
    // call its requests. Meanwhile every connection already open goes on as a peer would, its
    // request sent once its handshake is done: one left idle until the last group is open would
    // meet the server's read time-out on a slow machine, which is not what is tested here.
    void OpenHandshaken(std::vector<std::unique_ptr<Connection>>& connections,
                        Connection::Kind kind, int count,
                        const std::function<std::vector<const Expected*>(int)>& requests = {}) {
        constexpr int cGroup = 50;
        for (int opened = 0; opened < count;) {
            const std::size_t first = connections.size();
            for (int i = 0; i < cGroup && opened < count; ++i, ++opened) {
                connections.push_back(Open(kind));
                if (requests) connections.back()->requests = requests(opened);
            }
            const auto end = Clock::now() + std::chrono::seconds(30);
            for (bool waiting = true; waiting && Clock::now() < end;) {
                waiting = false;
                std::vector<pollfd> entries;
                const auto now = Clock::now();
                for (std::size_t i = 0; i < connections.size(); ++i) {
                    Connection& c = *connections[i];
                    Pump(c, now);
                    if (i < first || c.failed || c.handshaken) continue;
                    waiting = true;
                    entries.push_back({c.fd, POLLIN, 0});
                }
                ::poll(entries.data(), entries.size(), 5);
            }
        }
    }
    std::unique_ptr<Connection> Open(Connection::Kind kind) {
        auto c = std::make_unique<Connection>();
        c->kind = kind;
        c->fd = ConnectTo(port);
        Testing::TlsTestClientOptions options;
        options.minimumVersion = options.maximumVersion = 0x0303;
        c->tls = std::make_unique<Testing::TlsTestClient>(c->fd, options);
        return c;
    }
    // Pumps until every connection is done or failed, or the deadline passes.
    void Drive(std::vector<std::unique_ptr<Connection>>& connections, std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        std::vector<pollfd> entries;
        for (;;) {
            const auto now = Clock::now();
            bool open = false;
            entries.clear();
            for (auto& c : connections) {
                Pump(*c, now);
                if (!c->done && !c->failed) {
                    open = true;
                    entries.push_back({c->fd, POLLIN, 0});
                }
            }
            if (!open || now > end) return;
            ::poll(entries.data(), entries.size(), 5);
        }
    }

    static constexpr int readTimeoutSeconds = 20;

    RecordingLogger logger;
    HTTPServerConfiguration configuration;
    Testing::TemporaryFolder root;
    std::vector<Expected> files;
    HTTPPlugInRegistry plugIns;
    UnixPlatform::Event stop;
    ServerSockets sockets;
    std::uint16_t port = 0;
    std::unique_ptr<HTTPServer> server;
    std::thread runner;
};

TEST_F(HTTPServerLoadTest, AThousandConnectionsBesideSlowPeersAllComeWhole) {
    Start();
    std::vector<std::unique_ptr<Connection>> connections;
    // Two requests each on the kept-alive connection, the files in turn.
    OpenHandshaken(connections, Connection::Kind::Fetcher, 1000, [this](int i) {
        return std::vector<const Expected*>{&files[i % 4], &files[(i + 1) % 4]};
    });
    OpenHandshaken(connections, Connection::Kind::SlowReader, 50,
                   [this](int) { return std::vector<const Expected*>{&files[1]}; });
    OpenHandshaken(connections, Connection::Kind::Slowloris, 50);
    Drive(connections, std::chrono::seconds(240));

    std::size_t fetched = 0, exact = 0, slowDone = 0, closedInTime = 0, failed = 0;
    for (const auto& c : connections) {
        if (c->failed) ++failed;
        switch (c->kind) {
        case Connection::Kind::Fetcher:
            fetched += c->answered;
            exact += c->exact;
            break;
        case Connection::Kind::SlowReader:
            slowDone += c->done && c->exact == 1;
            break;
        case Connection::Kind::Slowloris:
            // Closed at the read time-out after its first byte, give or take a pass.
            closedInTime += c->done && c->closedAt - c->startedSending <
                                           std::chrono::seconds(readTimeoutSeconds + 5);
            break;
        }
    }
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(fetched, 2000u);
    EXPECT_EQ(exact, 2000u);
    EXPECT_EQ(slowDone, 50u);
    EXPECT_EQ(closedInTime, 50u);
}

// Slowloris senders hold every place: a new client takes the place of the oldest of them at once,
// and the others go on until their read time-out.
TEST_F(HTTPServerLoadTest, ANewClientDisplacesTheOldestSlowlorisSender) {
    configuration.maxConnections = 20;
    Start();
    // One after the other, each with its handshake done and sending, as a peer that starts its
    // handshake when it connects.
    std::vector<std::unique_ptr<Connection>> holders;
    for (int i = 0; i < 20; ++i) {
        holders.push_back(Open(Connection::Kind::Slowloris));
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (!holders.back()->handshaken && !holders.back()->failed && Clock::now() < end)
            Pump(*holders.back(), Clock::now());
        ASSERT_TRUE(holders.back()->handshaken) << i;
    }
    std::vector<std::unique_ptr<Connection>> all;
    for (auto& c : holders)
        all.push_back(std::move(c));
    all.push_back(Open(Connection::Kind::Fetcher));
    Connection& newcomer = *all.back();
    newcomer.requests = {&files[0]};
    // Until the newcomer is answered and the oldest holder has seen its connection end, well
    // within the read time-out of the others.
    const auto start = Clock::now();
    while (!(newcomer.done && all[0]->done) && !newcomer.failed &&
           Clock::now() - start < std::chrono::seconds(readTimeoutSeconds / 2)) {
        for (auto& c : all)
            Pump(*c, Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(newcomer.done);
    EXPECT_EQ(newcomer.exact, 1u);
    // The one pushed out is the oldest holder; the others hold on.
    std::size_t ended = 0;
    for (std::size_t i = 0; i < 20; ++i)
        ended += all[i]->done;
    EXPECT_TRUE(all[0]->done);
    EXPECT_EQ(ended, 1u);
}

} // namespace
