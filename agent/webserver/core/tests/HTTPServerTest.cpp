// The server loop and dispatch on the loopback: requests over plain connections and over TLS,
// back-to-back requests on one connection, the connection limit, a peer that leaves, a run of
// busy sockets, and the answers dispatch chooses, with the connection log; connections that do
// not speak: the handshake time-out, the cap on handshakes, the limit for one address, and the
// new connection that displaces one of them at the limit, also under a flood of silent connects
// from a thousand addresses; a path that holds a NUL, and a head of 50,000 header lines.
#include "agent/webserver/core/HTTPServer.h"

#include "agent/net/relayio/SocketErrors.h"
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/core/tests/AdmissionServer.h"
#include "agent/webserver/net/tests/NetTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ConnectFlood.h"
#include "testing/PeerClient.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for `fd` to become readable, at most `milliseconds`.
bool Readable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, milliseconds) > 0;
}

// One whole response (head and Content-Length body) from a blocking socket, or what came until
// the deadline or the end of the connection.
std::string ReadResponse(int fd, int milliseconds = 5000) {
    std::string bytes;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const std::size_t head = bytes.find("\r\n\r\n");
        if (head != std::string::npos) {
            const std::size_t length = bytes.find("Content-Length: ");
            const std::size_t body =
                length == std::string::npos ? 0 : std::stoul(bytes.substr(length + 16));
            if (bytes.size() >= head + 4 + body) return bytes;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || !Readable(fd, int(left))) return bytes;
        char chunk[65536];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return bytes;
        bytes.append(chunk, std::size_t(got));
    }
}

std::string StatusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

void Send(int fd, const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// A blocking TCP connection to 127.0.0.1:port from the local address `from`.
int ConnectFrom(std::uint16_t port, const char* from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("connect failed");
    return fd;
}

// Whether the server ended the connection within `milliseconds`.
bool ClosedByServer(int fd, int milliseconds) {
    if (!Readable(fd, milliseconds)) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

using TestServer = AdmissionServer;

class HTTPServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkCryptoInitialised();
        configuration.SetDefaults();
        configuration.port = 0;
        configuration.documentRoot = FileLocation(StdToUTF8Ref(root.Path()));
        root.WriteFile("Content1.txt", "0123456789");
        std::filesystem::create_directory(root.Path() + "/log");
    }
    void TearDown() override { Stop(); }

    void Make() {
        sockets.push_back(
            std::make_unique<ServerSocket>(IPAddressUnified(127, 0, 0, 1), configuration));
        port = LocalPort(sockets.back()->Descriptor());
        server = std::make_unique<TestServer>(configuration, plugIns, stop, &sockets);
    }
    void Start() {
        if (!server) Make();
        runner = std::thread([this] {
            try {
                server->Run();
            } catch (...) {
                failed = true;
            }
        });
    }
    void Stop() {
        UnixPlatform::SetEvent(stop);
        if (runner.joinable()) runner.join();
    }
    int Connect(const char* from = "127.0.0.1") {
        const int fd = ConnectFrom(port, from);
        clients.emplace_back(fd);
        return fd;
    }
    void UseTLS() {
        server->SetSSLContext(MakeSharedSslContext(
            TestLocation(Testing::TestCAFile("relay-tls-chain", ".pem")),
            TestLocation(Testing::TestCAFile("relay-tls", ".key")), true, false));
    }
    std::string Ask(const std::string& request) {
        const int fd = Connect();
        Send(fd, request);
        return ReadResponse(fd);
    }

    struct Client {
        explicit Client(int fd) : fd(fd) {}
        Client(Client&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
        ~Client() {
            if (fd >= 0) ::close(fd);
        }
        int fd;
    };

    RecordingLogger logger;
    HTTPServerConfiguration configuration;
    Testing::TemporaryFolder root;
    HTTPPlugInRegistry plugIns;
    UnixPlatform::Event stop;
    ServerSockets sockets;
    std::uint16_t port = 0;
    std::unique_ptr<TestServer> server;
    std::thread runner;
    std::atomic<bool> failed{false};
    std::vector<Client> clients;
};

TEST_F(HTTPServerTest, DispatchChoosesTheAnswer) {
    struct Case {
        const char* request;
        RequestAllowedErrorCode admission;
        bool serveFiles;
        const char* status;
    };
    const Case cases[] = {
        {"GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n", RequestAllowed, true,
         "HTTP/1.1 200 OK"},
        {"GET * HTTP/1.1\r\nHost: peer\r\n\r\n", RequestAllowed, true, "HTTP/1.1 404 Not Found"},
        {"POST /Content1.txt HTTP/1.1\r\nHost: peer\r\nContent-Length: 0\r\n\r\n", RequestAllowed,
         true, "HTTP/1.1 405 Method Not Allowed"},
        {"GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n", RequestAllowed, false,
         "HTTP/1.1 501 Not Implemented"},
        {"POST /Content1.txt HTTP/1.1\r\nHost: peer\r\nContent-Length: 0\r\n\r\n", RequestAllowed,
         false, "HTTP/1.1 501 Not Implemented"},
        {"GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n", RequestForbidden, true,
         "HTTP/1.1 403 Forbidden"},
        {"GET /Content1.txt HTTP/1.1\r\nHost: peer:52311\r\n\r\n", RequestNotSecure, true,
         "HTTP/1.1 301 Moved Permanently"},
        {"GET /Content1.txt HTTP/1.1\r\nHost: peer\r\nUser-Agent: Tarnel 10.0.7.0\r\n\r\n",
         RequestNotSecure, true, "HTTP/1.1 301 Moved Permanently"},
        {"GET /Content1.txt HTTP/1.1\r\nHost: peer\r\nUser-Agent: Tarnel 9.5.10.79\r\n\r\n",
         RequestNotSecure, true, "HTTP/1.1 403 Forbidden"},
    };
    Make();
    Start();
    for (const Case& c : cases) {
        server->admission = c.admission;
        configuration.serveFiles = c.serveFiles;
        EXPECT_EQ(StatusLine(Ask(c.request)), c.status) << c.request;
    }
    Stop();
    EXPECT_FALSE(failed);
}

TEST_F(HTTPServerTest, RedirectNamesTheHttpsURL) {
    server = nullptr;
    Make();
    server->admission = RequestNotSecure;
    Start();
    const std::string response = Ask("GET /Content1.txt?a=1 HTTP/1.1\r\nHost: peer:52311\r\n\r\n");
    EXPECT_NE(response.find("\r\nLocation: https://peer:52311/Content1.txt?a=1\r\n"),
              std::string::npos)
        << response;
}

TEST_F(HTTPServerTest, RequestsAreLoggedBeforeAdmissionButNotTheStarTarget) {
    configuration.connectionLogFolder = FileLocation(StdToUTF8Ref(root.Path() + "/log"));
    Make();
    server->admission = RequestForbidden;
    Start();
    EXPECT_EQ(StatusLine(Ask("GET * HTTP/1.1\r\nHost: peer\r\n\r\n")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(StatusLine(Ask("GET /x?password=p HTTP/1.1\r\nHost: peer\r\n\r\n")),
              "HTTP/1.1 403 Forbidden");
    Stop();
    std::string lines;
    for (const auto& entry : std::filesystem::directory_iterator(root.Path() + "/log")) {
        std::ifstream in(entry.path());
        lines += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(lines.find(" -- 127.0.0.1 GET /x?password=XXXXX\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("*"), std::string::npos) << lines;
    const auto debugs = logger.Debugs();
    EXPECT_NE(std::find(debugs.begin(), debugs.end(), "/x?password=XXXXX - 127.0.0.1"),
              debugs.end());
}

TEST_F(HTTPServerTest, BackToBackRequestsAreBothAnswered) {
    Start();
    const int fd = Connect();
    Send(fd, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\nGET /missing HTTP/1.1\r\nHost: "
             "peer\r\n\r\n");
    const std::string first = ReadResponse(fd);
    EXPECT_EQ(StatusLine(first), "HTTP/1.1 200 OK");
    EXPECT_EQ(first.substr(first.size() - 10), "0123456789");
    EXPECT_EQ(StatusLine(ReadResponse(fd)), "HTTP/1.1 404 Not Found");
}

TEST_F(HTTPServerTest, AMalformedRequestIsAnsweredAndTheConnectionClosed) {
    configuration.maxRequestLineLength = 100;
    Start();
    const int fd = Connect();
    Send(fd, "GET /" + std::string(200, 'a') +
                 " HTTP/1.1\r\nHost: peer\r\n\r\nGET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n");
    const std::string response = ReadResponse(fd);
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 414 Request-URI Too Long");
    // Nothing more is read from this connection: it ends after the error page.
    char byte;
    ASSERT_TRUE(Readable(fd, 5000));
    EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
}

// At the connection limit a new connection takes the place of one whose request has not come
// whole; while every place is a request being answered, nothing is accepted until one is done.
TEST_F(HTTPServerTest, AtTheConnectionLimitANewConnectionDisplacesOneThatHasNotAsked) {
    configuration.maxConnections = 1;
    Start();
    const int holder = Connect();
    Send(holder, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int newcomer = Connect();
    Send(newcomer, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n");
    EXPECT_EQ(StatusLine(ReadResponse(newcomer)), "HTTP/1.1 200 OK");
    EXPECT_TRUE(ClosedByServer(holder, 5000));
}

TEST_F(HTTPServerTest, AtTheConnectionLimitARequestBeingAnsweredKeepsItsPlace) {
    configuration.maxConnections = 1;
    // More than the sockets' buffers hold: the answer waits for its reader.
    root.WriteFile("large", std::string(16 * 1024 * 1024, 'x'));
    Start();
    const int reader = Connect();
    // A fixed receive buffer: the system does not grow it to hold the whole answer.
    const int buffer = 65536;
    ::setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    Send(reader, "GET /large HTTP/1.1\r\nHost: peer\r\n\r\n");
    ASSERT_TRUE(Readable(reader, 5000));
    const int waiting = Connect();
    Send(waiting, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n");
    EXPECT_FALSE(Readable(waiting, 500)) << "served beyond the limit";
    EXPECT_FALSE(ClosedByServer(reader, 0));
    // Once the answer is read whole, its connection waits for a next request and gives way.
    std::string answer = ReadResponse(reader, 60000);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusLine(ReadResponse(waiting)), "HTTP/1.1 200 OK");
}

TEST_F(HTTPServerTest, APeerThatLeavesIsLoggedAndDropped) {
    Start();
    const int fd = Connect();
    Send(fd, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::shutdown(fd, SHUT_WR);
    const std::string line = "Connection closed by remote host -- 127.0.0.1";
    for (int i = 0; i < 500; ++i) {
        const auto debugs = logger.Debugs();
        if (std::find(debugs.begin(), debugs.end(), line) != debugs.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto debugs = logger.Debugs();
    EXPECT_NE(std::find(debugs.begin(), debugs.end(), line), debugs.end());
    // The server goes on serving.
    EXPECT_EQ(StatusLine(Ask("GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n")),
              "HTTP/1.1 200 OK");
}

TEST_F(HTTPServerTest, BusySocketsEndRunOnlyAfterThirtySeconds) {
    Make();
    int selects = 0;
    int succeedAt = -1;
    server->SetStopWait([](const UnixPlatform::Event& event, TimeInterval) {
        return UnixPlatform::WaitForSingleEvent(event, TimeInterval(0));
    });
    server->SetSelectCall([&](SocketSet& set, TimeInterval) {
        if (++selects == succeedAt) {
            set.Select(TimeInterval(0));
            return;
        }
        throw SocketBusyError();
    });
    EXPECT_THROW(server->Run(), SocketBusyError);
    EXPECT_EQ(selects, 302);
    EXPECT_TRUE(server->Stopping());
    EXPECT_EQ(logger.Criticals(),
              std::vector<std::string>{"SocketBusyError persisted for 30 seconds, exiting."});
    const auto debugs = logger.Debugs();
    EXPECT_EQ(std::count(debugs.begin(), debugs.end(),
                         "SocketBusyError encountered, retrying for up to 30 seconds."),
              1);

    // A pass that gets through starts the count again.
    logger.Clear();
    selects = 0;
    succeedAt = 301;
    EXPECT_THROW(server->Run(), SocketBusyError);
    EXPECT_EQ(selects, 301 + 302);
}

// Over TLS: two requests sealed in one record. The first read takes the first request and part
// of the second; the rest waits decrypted inside the TLS object, where poll cannot see it.
TEST_F(HTTPServerTest, TwoRequestsInOneRecordAreBothAnsweredAtOnce) {
    Make();
    UseTLS();
    Start();
    Testing::TlsTestClientOptions options;
    options.minimumVersion = options.maximumVersion = 0x0303;
    const int fd = ConnectTo(port);
    Testing::TlsTestClient client(fd, options);
    const auto end = Clock::now() + std::chrono::seconds(10);
    Testing::TlsTestClient::Step step;
    while ((step = client.Handshake()) == Testing::TlsTestClient::Step::Waiting &&
           Clock::now() < end)
        Readable(fd, 10);
    ASSERT_EQ(step, Testing::TlsTestClient::Step::Done);

    auto request = [](const char* path) {
        std::string text = std::string("GET ") + path + " HTTP/1.1\r\nHost: peer\r\nX-Pad: ";
        text += std::string(800 - text.size() - 4, 'p') + "\r\n\r\n";
        return text;
    };
    const std::string both = request("/Content1.txt") + request("/missing");
    ASSERT_EQ(both.size(), 1600u);
    ASSERT_TRUE(client.SendRaw(client.SealRecord(both)));

    std::string received;
    const auto answered = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < answered &&
           received.find("HTTP/1.1 404 Not Found") == std::string::npos) {
        Readable(fd, 10);
        client.Read(received);
    }
    EXPECT_NE(received.find("HTTP/1.1 200 OK"), std::string::npos);
    EXPECT_NE(received.find("HTTP/1.1 404 Not Found"), std::string::npos)
        << "the second request waited";
}

// Connections that never finish their TLS handshake, silent or sending a byte now and then,
// are closed within the handshake time-out, long before the read time-out; a connection whose
// handshake is done and that waits for its request is left to the read time-out.
TEST_F(HTTPServerTest, AHandshakeThatDoesNotFinishInTimeIsClosed) {
    configuration.readTimeout = TimeInterval::Second() * 600;
    Make();
    UseTLS();
    Start();
    Testing::TlsTestClientOptions options;
    options.minimumVersion = options.maximumVersion = 0x0303;
    const int done = Connect();
    Testing::TlsTestClient client(done, options);
    const auto end = Clock::now() + std::chrono::seconds(10);
    Testing::TlsTestClient::Step step;
    while ((step = client.Handshake()) == Testing::TlsTestClient::Step::Waiting &&
           Clock::now() < end)
        Readable(done, 10);
    ASSERT_EQ(step, Testing::TlsTestClient::Step::Done);

    const int silent = Connect();
    const int trickling = Connect();
    // A handshake record of 512 bytes, a byte at a time.
    const std::string record = std::string("\x16\x03\x01\x02\x00", 5) + std::string(80, '\x01');
    bool silentClosed = false, tricklingClosed = false;
    const auto limit = Clock::now() + std::chrono::seconds(30);
    for (std::size_t sent = 0; Clock::now() < limit && !(silentClosed && tricklingClosed);) {
        if (!tricklingClosed && sent < record.size())
            ::send(trickling, record.data() + sent++, 1, MSG_NOSIGNAL);
        silentClosed = silentClosed || ClosedByServer(silent, 0);
        tricklingClosed = tricklingClosed || ClosedByServer(trickling, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    EXPECT_TRUE(silentClosed);
    EXPECT_TRUE(tricklingClosed);
    EXPECT_FALSE(ClosedByServer(done, 0)) << "the read time-out applies after the handshake";
    const auto debugs = logger.Debugs();
    EXPECT_NE(std::find(debugs.begin(), debugs.end(), "Closing HTTP connection on 127.0.0.1"),
              debugs.end());
}

// One address holds at most as many connections as files may be sent at once; a connection over
// that is closed at once, and other addresses are served.
TEST_F(HTTPServerTest, OneAddressHoldsAtMostTheDownloadLimitOfConnections) {
    configuration.maxActiveFileDownloads = 2;
    Start();
    const int first = Connect("127.0.0.2");
    const int second = Connect("127.0.0.2");
    Send(first, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n");
    Send(second, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n");
    const int third = Connect("127.0.0.2");
    EXPECT_TRUE(ClosedByServer(third, 5000));
    EXPECT_FALSE(ClosedByServer(first, 0));
    const int other = Connect("127.0.0.3");
    Send(other, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n");
    EXPECT_EQ(StatusLine(ReadResponse(other)), "HTTP/1.1 200 OK");
    // Once one of its connections is answered and gone, the address may connect again.
    Send(first, "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusLine(ReadResponse(first)), "HTTP/1.1 200 OK");
    EXPECT_TRUE(ClosedByServer(first, 5000));
    const int again = Connect("127.0.0.2");
    Send(again, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n");
    EXPECT_EQ(StatusLine(ReadResponse(again)), "HTTP/1.1 200 OK");
}

// Connections still in their handshake fill at most half of the connection limit: beyond that a
// new connection takes the place of the oldest of them, never of one past its handshake, though
// that one has not asked yet either.
TEST_F(HTTPServerTest, AtTheHandshakeCapANewConnectionDisplacesAHandshake) {
    configuration.maxConnections = 4;
    configuration.readTimeout = TimeInterval::Second() * 600;
    Start();
    const int asking = Connect("127.0.0.2");
    Send(asking, "GET /Content1.txt HTTP/1.1\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int oldest = Connect("127.0.0.3");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int newer = Connect("127.0.0.4");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int newcomer = Connect("127.0.0.5");
    Send(newcomer, "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n");
    EXPECT_EQ(StatusLine(ReadResponse(newcomer)), "HTTP/1.1 200 OK");
    EXPECT_TRUE(ClosedByServer(oldest, 5000));
    EXPECT_FALSE(ClosedByServer(newer, 0));
    EXPECT_FALSE(ClosedByServer(asking, 0));
    Send(asking, "Host: peer\r\n\r\n");
    EXPECT_EQ(StatusLine(ReadResponse(asking)), "HTTP/1.1 200 OK");
}

// A path whose decoded name holds a NUL names no file, though the name before the NUL does.
TEST_F(HTTPServerTest, APathHoldingANulNamesNoFile) {
    Start();
    for (const char* path : {"/Content1.txt%00.x", "/Content1.txt%00", "/%00Content1.txt"}) {
        const std::string status =
            StatusLine(Ask(std::string("GET ") + path + " HTTP/1.1\r\nHost: peer\r\n\r\n"));
        EXPECT_TRUE(status == "HTTP/1.1 400 Bad Request" || status == "HTTP/1.1 404 Not Found")
            << path << ": " << status;
    }
    EXPECT_EQ(StatusLine(Ask("GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n")),
              "HTTP/1.1 200 OK");
}

// The resident size of this process, in bytes (the kernel's VmRSS).
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// A head of 50,000 header lines (of many names, of one name, or one line folded on and on) is
// refused once its headers pass their bound, before the rest has come: the server closes the
// connection without serving it, what it sent does not stay in the server's memory, and others
// are served.
TEST_F(HTTPServerTest, AHeadOfFiftyThousandHeaderLinesIsRefused) {
    const std::vector<std::function<std::string(int)>> lines = {
        [](int i) { return "X-Line-" + std::to_string(i) + ": " + std::string(20, 'v'); },
        [](int) { return "X-Line: " + std::string(20, 'v'); },
        [](int i) { return i == 0 ? "X-Line: v" : " " + std::string(20, 'v'); },
    };
    Start();
    for (std::size_t form = 0; form < lines.size(); ++form) {
        std::string head = "GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n";
        for (int i = 0; i < 50000; ++i)
            head += lines[form](i) + "\r\n";
        head += "\r\n";
        const std::size_t before = ResidentBytes();
        const int fd = Connect();
        // The server may stop reading (and close) before the whole head is sent.
        for (std::size_t sent = 0; sent < head.size();) {
            const ssize_t put =
                ::send(fd, head.data() + sent, std::min<std::size_t>(65536, head.size() - sent),
                       MSG_NOSIGNAL);
            if (put <= 0) break;
            sent += std::size_t(put);
        }
        EXPECT_TRUE(ClosedByServer(fd, 10000)) << form;
        EXPECT_EQ(StatusLine(ReadResponse(fd, 0)).find("HTTP/1.1 200"), std::string::npos) << form;
        EXPECT_LT(ResidentBytes(), before + 4 * 1024 * 1024) << form;
        EXPECT_EQ(StatusLine(Ask("GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n")),
                  "HTTP/1.1 200 OK")
            << form;
    }
}

// A thousand silent connects from a thousand addresses, each opened again as soon as the server
// lets it go, hold every place the server has; a peer that completes its handshake and asks is
// served all the same: a new connection pushes out the oldest one that has not asked once that
// one's grace is over, and the crowd waits in the listen queue without overflowing it.
TEST_F(HTTPServerTest, APeerIsServedWhileAThousandAddressesHoldSilentConnects) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2048) GTEST_SKIP() << "descriptor limit " << limit.rlim_cur;
    // As the agent's server: 20 places, five for one address, a long read time-out.
    configuration.maxConnections = 20;
    configuration.maxActiveFileDownloads = 5;
    configuration.readTimeout = TimeInterval::Second() * 600;
    Make();
    UseTLS();
    Start();
    Testing::ConnectFloodOptions options;
    options.port = port;
    options.addresses = 1000;
    Testing::ConnectFlood flood(options);
    // The server's places and its listen queue are full.
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (flood.Established() < 100 && Clock::now() < end && flood.Failure().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(flood.Failure(), "");
    ASSERT_GE(flood.Established(), 100u);

    for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
        Testing::PeerClientOptions peer;
        peer.role = "peer";
        peer.sourceAddress = from;
        // The connection waits in the listen queue behind the crowd's.
        peer.timeout = std::chrono::seconds(30);
        // A handshake that takes longer than the grace (a busy machine slows this side as much as
        // a long round trip would) may lose its place to the crowd; the peer connects again, as
        // an agent does, until it is served. Without displacement it never is.
        Testing::PeerResponse response;
        int attempts = 0;
        const auto served = Clock::now() + std::chrono::seconds(90);
        while (response.statusLine.empty() && Clock::now() < served) {
            ++attempts;
            Testing::PeerClient client(port, peer);
            if (client.Connected()) response = client.Get("/Content1.txt");
        }
        EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK") << from << " after " << attempts;
        EXPECT_EQ(response.body, "0123456789") << from;
    }
    EXPECT_GT(flood.EndedByServer(), 0u);
    flood.Stop();
    Stop();
    EXPECT_FALSE(failed);
}

} // namespace
