// Listening sockets: the bind-address lists with their log lines, the wildcard socket and the
// IPv6-only choice, a taken port retried until the stop event is set, accepted connections
// (non-blocking, close-on-exec, the peer's address unmapped), plain HTTP beside TLS on one port,
// and peers that close at once.
#include "agent/net/relayio/SocketErrors.h"
#include "agent/settings/process/UnixEvent.h"
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/SSLErrors.h"
#include "agent/webserver/net/tests/NetTestSupport.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/SocketHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

// Runs listening sockets and accepted connections over real loopback sockets, with client and
// server in one thread. The base fixture supplies a recording logger and a configuration whose
// port is 0, so the kernel picks a free port and tests that connect read it back. A derived
// fixture adds a TLS context for the cases where plain HTTP and TLS share a port; there the choice
// falls while the server reads, so the tests drive it by reading until a condition holds or an
// exception ends it.
const char cRetryLine[] = "Unable to start http server: socket may already be in use on port ";

std::string Text(const IPAddressUnified& address) {
    const auto text =
        IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed, 0, true, 0);
    return std::string(reinterpret_cast<const char*>(text.Bytes().Start()), text.Bytes().Size());
}

class ServerSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkCryptoInitialised();
        configuration.SetDefaults();
        // Set after SetDefaults, so that the defaults cannot put a fixed port back.
        configuration.port = 0;
    }

    std::vector<std::string> List(const char* text) {
        std::vector<std::string> texts;
        for (const IPAddressUnified& address :
             GetIPAddressListForBind(logger, EncodingCast<UStringRef<UTF8>>(text)))
            texts.push_back(Text(address));
        return texts;
    }

    static int IntOption(int descriptor, int level, int name) {
        // The -1 stays when getsockopt fails and matches neither the 0 nor the 1 the tests expect,
        // so a failed query cannot pass for an option that is off.
        int value = -1;
        socklen_t length = sizeof value;
        ::getsockopt(descriptor, level, name, &value, &length);
        return value;
    }

    RecordingLogger logger;
    HTTPServerConfiguration configuration;
};

TEST_F(ServerSocketTest, BindAddressLists) {
    const bool dualStack = SocketHelpers::IsCombinedIPV6AndIPV4Stack();
    const struct {
        const char* text;
        std::vector<std::string> addresses;
        std::vector<std::string> criticals;
    } cases[] = {
        {"", {dualStack ? "::" : "0.0.0.0"}, {}},
        {"127.0.0.1; 127.0.0.1", {"127.0.0.1"}, {"Ignoring duplicate address: 127.0.0.1"}},
        {"127.0.0.1;", {"127.0.0.1"}, {"Illegal binding-address entry: "}},
        {" 127.0.0.1 ;; ::1 ", {"127.0.0.1", "::1"}, {"Illegal binding-address entry: "}},
        {"fe80::1",
         {},
         {"Illegal binding-address entry: fe80::1 is a link-local IPV6 address and thus "
          "requires a zone index."}},
        {"fe80::1%2", {"fe80::1%2"}, {}},
        {"febf::1",
         {},
         {"Illegal binding-address entry: febf::1 is a link-local IPV6 "
          "address and thus requires a zone index."}},
        {"fec0::1", {"fec0::1"}, {}},
        {"10.0.0.1; example; ::ffff:10.0.0.1",
         {"10.0.0.1", "::ffff:a00:1"},
         {"Illegal binding-address entry: example"}},
    };
    for (const auto& c : cases) {
        logger.Clear();
        EXPECT_EQ(List(c.text), c.addresses) << c.text;
        EXPECT_EQ(logger.Criticals(), c.criticals) << c.text;
    }
}

TEST_F(ServerSocketTest, TheWildcardSocketTakesBothFamiliesOnADualStackHost) {
    ServerSockets sockets;
    ASSERT_TRUE(TryBind(logger, configuration, &sockets));
    ASSERT_EQ(sockets.size(), 1u);
    const int descriptor = sockets[0]->Descriptor();
    EXPECT_EQ(logger.Debugs().size(), 1u);
    UnifiedSockAddr address{};
    socklen_t length = sizeof address;
    ::getsockname(descriptor, &address.generic, &length);
    if (SocketHelpers::IsCombinedIPV6AndIPV4Stack()) {
        EXPECT_EQ(logger.Debugs()[0], "Opening socket with IP address: ::");
        EXPECT_EQ(address.generic.sa_family, AF_INET6);
        // With this option at 1 the IPv4 connection below would be refused.
        EXPECT_EQ(IntOption(descriptor, IPPROTO_IPV6, IPV6_V6ONLY), 0);
        // An IPv4 peer reaches it and shows as plain IPv4.
        const int client = ConnectTo(LocalPort(descriptor));
        // The listening socket is non-blocking, so an Accept before the connection is ready would
        // throw instead of waiting.
        ASSERT_TRUE(SelectReadSocket(descriptor, TimeInterval::Second() * 10));
        ConnectedSocket accepted = sockets[0]->Accept(nullptr);
        EXPECT_EQ(Text(accepted.GetClientIPAddress()), "127.0.0.1");
        ::close(client);
    } else {
        EXPECT_EQ(logger.Debugs()[0], "Opening socket with IP address: 0.0.0.0");
        EXPECT_EQ(address.generic.sa_family, AF_INET);
    }
    EXPECT_EQ(IntOption(descriptor, SOL_SOCKET, SO_REUSEADDR), 1);
    EXPECT_NE(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(ServerSocketTest, ASpecificIPv6AddressIsIPv6OnlyAndAnIPv4OneMapped) {
    if (!SocketHelpers::IsCombinedIPV6AndIPV4Stack()) GTEST_SKIP() << "no dual-stack host";
    ServerSocket ipv6(IPAddressUnified(0, 0, 0, 0, 0, 0, 0, 1), configuration);
    EXPECT_EQ(IntOption(ipv6.Descriptor(), IPPROTO_IPV6, IPV6_V6ONLY), 1);
    ServerSocket ipv4(IPAddressUnified(127, 0, 0, 1), configuration);
    // An IPv4-mapped address needs IPV6_V6ONLY off, so this socket differs from the one above
    // although both are of family AF_INET6.
    EXPECT_EQ(IntOption(ipv4.Descriptor(), IPPROTO_IPV6, IPV6_V6ONLY), 0);
    UnifiedSockAddr address{};
    socklen_t length = sizeof address;
    ::getsockname(ipv4.Descriptor(), &address.generic, &length);
    ASSERT_EQ(address.generic.sa_family, AF_INET6);
    EXPECT_EQ(Text(IPAddressUnified(address)), "::ffff:7f00:1");
}

TEST_F(ServerSocketTest, ATakenPortIsRetriedUntilTheStopEventIsSet) {
    ServerSocket taken(IPAddressUnified(127, 0, 0, 1), configuration);
    configuration.port = LocalPort(taken.Descriptor());
    configuration.bindAddressList = CopiedUString<UTF8>(U8("127.0.0.1"));
    UnixPlatform::Event stop;
    std::vector<TimeInterval> waits;
    ServerSockets sockets;
    // The injected wait replaces the 30-second pause. It records the interval, then answers
    // whether to stop: with one entry it returns false and a second attempt follows, with two it
    // returns true and the loop gives up, returning false with no sockets.
    const bool bound = TryBindWithRetry(configuration, stop, &sockets,
                                        [&](const UnixPlatform::Event&, TimeInterval interval) {
                                            waits.push_back(interval);
                                            return waits.size() == 2;
                                        });
    EXPECT_FALSE(bound);
    EXPECT_TRUE(sockets.empty());
    EXPECT_EQ(waits, (std::vector<TimeInterval>(2, TimeInterval::Second() * 30)));
    const std::string retry =
        cRetryLine + std::to_string(configuration.port) + ",  next retry in 30 seconds";
    const std::vector<std::string> criticals = logger.Criticals();
    // Two attempts with two lines each: 0 and 2 belong to the address that failed, 1 and 3
    // announce the retry. TryBindWithRetry is not handed the logger, yet its lines arrive there.
    ASSERT_EQ(criticals.size(), 4u);
    EXPECT_EQ(criticals[0].rfind("Can't listen on address [127.0.0.1]: ", 0), 0u) << criticals[0];
    EXPECT_EQ(criticals[1], retry);
    EXPECT_EQ(criticals[3], retry);

    // The real wait returns at once when the event is set already.
    logger.Clear();
    UnixPlatform::SetEvent(stop);
    EXPECT_FALSE(TryBindWithRetry(configuration, stop, &sockets));
    EXPECT_EQ(logger.Criticals().size(), 2u);
}

TEST_F(ServerSocketTest, AcceptedConnectionsAreNonBlockingAndNotInherited) {
    LoopbackListener listener(configuration);
    const int client = ConnectTo(listener.Port());
    ConnectedSocket accepted = listener.Accept();
    const int descriptor = accepted.Descriptor();
    EXPECT_EQ(Text(accepted.GetClientIPAddress()), "127.0.0.1");
    EXPECT_NE(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
    // A program started now does not hold the connection.
    const pid_t child = ::fork();
    if (child == 0) {
        // FD_CLOEXEC acts at exec, not at fork, so the check has to run in the program the child
        // becomes. The command exits with 1 when the path is absent and 0 when the descriptor was
        // inherited; 127 means the shell did not start.
        const std::string test = "test -e /proc/self/fd/" + std::to_string(descriptor);
        ::execl("/bin/sh", "sh", "-c", test.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the child sees descriptor " << descriptor;
    ::close(client);
}

TEST_F(ServerSocketTest, WithoutAWaitingConnectionAcceptFails) {
    LoopbackListener listener(configuration);
    // Goes past the helper's waiting Accept. As the listener is non-blocking, the call fails at
    // once rather than hanging the test.
    EXPECT_THROW(listener.Socket().Accept(nullptr), SocketError);
}

class PlainBesideTLSTest : public ServerSocketTest {
protected:
    std::shared_ptr<ssl_ctx_st> Context() {
        return MakeSharedSslContext(TestLocation(Testing::TestCAFile("relay-tls-chain", ".pem")),
                                    TestLocation(Testing::TestCAFile("relay-tls", ".key")), true,
                                    true);
    }
};

// Three connections to one listener, each accepted with a TLS context; the first byte from the
// client decides. 'G' is a capital and leads to plain HTTP. A TLS handshake record starts with
// byte 0x16 and 'g' is lower case, so both of these go to TLS, where only the real handshake
// succeeds.
TEST_F(PlainBesideTLSTest, AMethodsCapitalGoesPlainAnythingElseTLS) {
    configuration.allowPlainHTTP = true;
    LoopbackListener listener(configuration);

    const int plain = ConnectTo(listener.Port());
    ConnectedSocket plainServer = listener.Accept(Context());
    ASSERT_EQ(::send(plain, "GET / HTTP/1.1\r\n", 16, 0), 16);
    EXPECT_EQ(ServerReads(plainServer, [](const std::string& r) { return r.size() >= 16; }),
              "GET / HTTP/1.1\r\n");
    EXPECT_FALSE(plainServer.HasTLS());
    ::close(plain);

    // Both bounds the client's own: the machine's policy may ask for TLS 1.3 alone.
    Testing::TlsTestClientOptions options;
    // 0x0303 is TLS 1.2 on the wire; equal bounds leave no other version to negotiate.
    options.minimumVersion = 0x0303;
    options.maximumVersion = 0x0303;
    Testing::TlsTestClient tls(ConnectTo(listener.Port()), options);
    ConnectedSocket tlsServer = listener.Accept(Context());
    // Neither side may block, since both run in this thread. A stalled handshake comes back as
    // Waiting after ten seconds and fails the comparison.
    ASSERT_EQ(DriveHandshake(tlsServer, tls), Testing::TlsTestClient::Step::Done);
    EXPECT_TRUE(tlsServer.HasTLS());

    const int lower = ConnectTo(listener.Port());
    ConnectedSocket lowerServer = listener.Accept(Context());
    ASSERT_EQ(::send(lower, "get / HTTP/1.1\r\n\r\n", 18, 0), 18);
    // The condition never holds, so reading ends with an exception or after ten seconds; in the
    // second case nothing is thrown and the expectation fails.
    EXPECT_THROW(ServerReads(lowerServer, [](const std::string&) { return false; }),
                 SSL_accept_Failed);
    EXPECT_TRUE(lowerServer.HasTLS());
    ::close(lower);
}

TEST_F(PlainBesideTLSTest, APeerThatClosesAtOnce) {
    // Without a context the plain read meets the end of the stream; with a context and plain HTTP
    // allowed, the peek at the first byte meets it. Both must surface as the same exception type.
    const struct {
        bool context;
        bool allowPlain;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        configuration.allowPlainHTTP = c.allowPlain;
        LoopbackListener listener(configuration);
        ::close(ConnectTo(listener.Port()));
        // The client has gone, but the kernel had completed its connection and kept it in the
        // backlog, so Accept succeeds and the close shows only on reading.
        ConnectedSocket server = listener.Accept(c.context ? Context() : nullptr);
        EXPECT_THROW(ServerReads(server, [](const std::string&) { return false; }),
                     SocketClosedError)
            << c.context;
    }
    // TLS without the peek: the handshake meets the end of the stream.
    configuration.allowPlainHTTP = false;
    LoopbackListener listener(configuration);
    ::close(ConnectTo(listener.Port()));
    ConnectedSocket server = listener.Accept(Context());
    EXPECT_ANY_THROW(ServerReads(server, [](const std::string&) { return false; }));
}

} // namespace
