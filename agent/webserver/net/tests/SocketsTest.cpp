// The socket wrappers, the readiness set and a connection's life without TLS: errors as the
// socket error family, empty windows that start nothing, a plain peer's close, and Reset that
// closes once.
#include "agent/webserver/net/Sockets.h"
#include "agent/net/relayio/SocketErrors.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/SSLErrors.h"
#include "agent/webserver/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Checks descriptor ownership, error types and readiness answers against real kernel objects,
// mostly socket pairs, with no TLS context anywhere. One end of a pair stays a raw descriptor that
// plays the peer, while the other is held by the connection under test. Several tests ask the
// kernel whether a number is still open, which shows who closed it and when.
bool IsOpen(int descriptor) {
    return ::fcntl(descriptor, F_GETFD) != -1;
}

// A connected pair: `client` plain, `server` a ConnectedSocket without TLS.
struct PlainPair {
    // Ownership of pair[1] passes through AutoSOCKET into the connection, so the destructor closes
    // only the client end. The address is just a label here, since an AF_UNIX pair has no IP peer.
    explicit PlainPair(HTTPServerConfiguration& configuration) {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        client = pair[0];
        server = ConnectedSocket(AutoSOCKET(pair[1]), nullptr, IPAddressUnified(127, 0, 0, 1),
                                 configuration);
    }
    ~PlainPair() {
        if (client != -1) ::close(client);
    }
    int client = -1;
    ConnectedSocket server;
};

class SocketsTest : public ::testing::Test {
protected:
    void SetUp() override { configuration.SetDefaults(); }

    RecordingLogger logger;
    HTTPServerConfiguration configuration;
};

TEST_F(SocketsTest, FailedCallsThrowTheSocketErrorFamily) {
    try {
        Sockets::socket(-1, SOCK_STREAM, 0);
        ADD_FAILURE() << "a socket of no family";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.ErrorNumber(), EAFNOSUPPORT);
    }
    AutoSOCKET unbound = Sockets::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(::fcntl(unbound.Get(), F_GETFD) & FD_CLOEXEC, 0);
    Sockets::SetNonBlocking(unbound.Get());
    std::uint8_t byte = 0;
    Buffer window(Data(&byte, 1));
    EXPECT_THROW(Sockets::recv(unbound.Get(), window, 0), SocketError);
    EXPECT_THROW(Sockets::shutdown(unbound.Get(), Sockets::ShutdownType::Send), SocketError);

    HTTPServerConfiguration first;
    first.port = 0;
    ServerSocket taken(IPAddressUnified(127, 0, 0, 1), first);
    first.port = LocalPort(taken.Descriptor());
    // The first socket is still listening on this port, and SO_REUSEADDR does not let a second one
    // bind beside a listener. The error has its own type, so callers can tell it from other
    // failures.
    EXPECT_THROW(ServerSocket(IPAddressUnified(127, 0, 0, 1), first), SocketAddrInUse);
}

TEST_F(SocketsTest, EmptyWindowsMoveNothingAndStartNothing) {
    PlainPair pair(configuration);
    Buffer full;
    ConstBuffer empty;
    // A default-built window has no room. The result must be a plain 0, not the SocketClosedError
    // that a read of 0 bytes from a closed peer leads to, and the connection must still count as
    // not started.
    EXPECT_EQ(pair.server.Read(full), 0u);
    EXPECT_EQ(pair.server.Write(empty), 0u);
    EXPECT_EQ(pair.server.Peek(full), 0u);
    EXPECT_FALSE(pair.server.IsStarted());
}

TEST_F(SocketsTest, PlainBytesBothWaysAndThePeersClose) {
    PlainPair pair(configuration);
    ASSERT_EQ(::write(pair.client, "abc", 3), 3);
    std::uint8_t bytes[8] = {};
    Buffer peek(Data(bytes, sizeof bytes));
    EXPECT_EQ(pair.server.Peek(peek), 3u);
    // A second window over the same array: Peek left the three bytes in the socket, so Read
    // delivers them again.
    Buffer read(Data(bytes, sizeof bytes));
    EXPECT_EQ(pair.server.Read(read), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "abc");
    EXPECT_TRUE(pair.server.IsStarted());
    EXPECT_FALSE(pair.server.HasTLS());
    EXPECT_FALSE(pair.server.IsSSLPending());
    EXPECT_EQ(pair.server.GetClientCertificate().Get(), nullptr);
    EXPECT_EQ(pair.server.GetClientCertificateChain(), nullptr);

    ConstBuffer answer(ConstData("xyz"));
    EXPECT_EQ(pair.server.Write(answer), 3u);
    // Write moves the window's start past what was sent; all three bytes went out, so nothing is
    // left.
    EXPECT_TRUE(answer.IsEmpty());
    char reply[4] = {};
    EXPECT_EQ(::read(pair.client, reply, 3), 3);
    EXPECT_STREQ(reply, "xyz");

    ::close(pair.client);
    // Keeps the pair's destructor from closing the number a second time, when it may belong to
    // another file.
    pair.client = -1;
    Buffer after(Data(bytes, sizeof bytes));
    EXPECT_THROW(pair.server.Read(after), SocketClosedError);
}

TEST_F(SocketsTest, ResetClosesOnceAndHalfClosesFirst) {
    PlainPair pair(configuration);
    const int descriptor = pair.server.Descriptor();
    pair.server.Reset();
    EXPECT_EQ(pair.server.Descriptor(), -1);
    EXPECT_FALSE(IsOpen(descriptor));
    char byte = 0;
    EXPECT_EQ(::read(pair.client, &byte, 1), 0) << "the peer sees the end of the stream";
    // The number is taken again by another file: neither a second Reset nor the destructor
    // closes that.
    int other[2];
    // The kernel gives out the lowest free number. If the pair was 7 and 8, Reset freed 8 and the
    // pipe's first end takes it, so a second close of the old number would show as other[0] no
    // longer open.
    ASSERT_EQ(::pipe(other), 0);
    pair.server.Reset();
    EXPECT_TRUE(IsOpen(other[0]));
    { ConnectedSocket moved = std::move(pair.server); }
    EXPECT_TRUE(IsOpen(other[0]) && IsOpen(other[1]));
    ::close(other[0]);
    ::close(other[1]);
    // A half-close tried on the descriptor -1 would fail and leave a debug line, so the empty log
    // shows that the later Resets skipped it.
    EXPECT_TRUE(logger.Debugs().empty());
}

TEST_F(SocketsTest, AMovedConnectionClosesInItsLastHolder) {
    PlainPair pair(configuration);
    const int descriptor = pair.server.Descriptor();
    pair.server.clientCertificateState = ConnectedSocket::Valid;
    ConnectedSocket moved = std::move(pair.server);
    // The move leaves -1 behind, which makes the Reset of the old holder harmless to the
    // descriptor now in `moved`.
    EXPECT_EQ(pair.server.Descriptor(), -1);
    pair.server.Reset();
    EXPECT_TRUE(IsOpen(descriptor));
    EXPECT_EQ(moved.Descriptor(), descriptor);
    EXPECT_EQ(moved.clientCertificateState, ConnectedSocket::Valid);
}

TEST_F(SocketsTest, AFailingHalfCloseIsLogged) {
    AutoSOCKET unconnected = Sockets::socket(AF_INET, SOCK_STREAM, 0);
    ConnectedSocket socket(std::move(unconnected), nullptr, IPAddressUnified(), configuration);
    // Shutting down a TCP socket that was never connected fails; Reset logs that instead of
    // throwing.
    socket.Reset();
    ASSERT_EQ(logger.Debugs().size(), 1u);
    EXPECT_EQ(logger.Debugs()[0].rfind("Socket shutdown error: Socket Error: ", 0), 0u)
        << logger.Debugs()[0];
}

TEST_F(SocketsTest, TheReadinessSet) {
    SocketSet set;
    EXPECT_TRUE(set.IsEmpty());
    set.Select(TimeInterval(0));
    set.Select(TimeInterval(2500));
    set.AddReadSocket(5);
    set.AddWriteSocket(5);
    // A negative number given to Set adds no entry, while the two calls for 5 merge into one with
    // both events.
    set.Set(-1, POLLIN);
    ASSERT_EQ(set.Entries().size(), 1u);
    EXPECT_EQ(set.Entries()[0].fd, 5);
    EXPECT_EQ(set.Entries()[0].events, POLLIN | POLLOUT);
    EXPECT_FALSE(set.ReadyForRead(7));
    EXPECT_FALSE(set.ReadyForRead(-1));

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    SocketSet ready;
    ready.AddReadSocket(pair[0]);
    ready.AddWriteSocket(pair[0]);
    ready.AddReadSocket(pair[1]);
    // Insert returns the entry's index: pair[1] is known already as the second entry, so its
    // events are widened and the answer is 1.
    EXPECT_EQ(ready.Insert(pollfd{pair[1], POLLOUT, 0}), 1u);
    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    ready.Select(TimeInterval::Second() * 10);
    EXPECT_TRUE(ready.ReadyForRead(pair[0]));
    EXPECT_TRUE(ready.ReadyForWrite(pair[0]));
    EXPECT_FALSE(ready.ReadyForRead(pair[1]));
    EXPECT_TRUE(ready.ReadyForWrite(pair[1]));
    EXPECT_TRUE(SelectReadSocket(pair[0], TimeInterval(0)));
    EXPECT_FALSE(SelectReadSocket(pair[1], TimeInterval(0)));
    EXPECT_TRUE(SelectWriteSocket(pair[1], TimeInterval(0)));
    // A hang-up alone answers neither question.
    ::close(pair[1]);
    SocketSet hungUp;
    // poll reports a hang-up even when no events are asked for, so this entry gets an answer that
    // is neither readable nor writable.
    hungUp.Set(pair[0], 0);
    hungUp.Select(TimeInterval(0));
    EXPECT_FALSE(hungUp.ReadyForRead(pair[0]));
    EXPECT_FALSE(hungUp.ReadyForWrite(pair[0]));
    ::close(pair[0]);
}

// Entries keep the order they were added in, whatever the numbers; a number far above the
// others, and one above every number added, are answered like any other.
TEST_F(SocketsTest, TheReadinessSetAnswersByNumberInAnyOrder) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // Duplicates pair[0] onto the lowest free number from 4000 up, so both numbers name one
    // socket. The process's descriptor limit must lie above 4000, or the next assertion fails.
    const int high = ::fcntl(pair[0], F_DUPFD_CLOEXEC, 4000);
    ASSERT_GE(high, 4000);
    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    SocketSet set;
    EXPECT_EQ(set.Insert(pollfd{high, POLLIN, 0}), 0u);
    EXPECT_EQ(set.Insert(pollfd{pair[1], POLLIN, 0}), 1u);
    EXPECT_EQ(set.Insert(pollfd{pair[0], POLLOUT, 0}), 2u);
    EXPECT_EQ(set.Insert(pollfd{high, POLLOUT, 0}), 0u);
    // Unlike Set, Insert keeps a negative number as an entry, with an index of its own and merged
    // events. poll ignores such entries, so -3 is never ready.
    EXPECT_EQ(set.Insert(pollfd{-3, POLLIN, 0}), 3u);
    EXPECT_EQ(set.Insert(pollfd{-3, POLLOUT, 0}), 3u);
    ASSERT_EQ(set.Entries().size(), 4u);
    EXPECT_EQ(set.Entries()[0].events, POLLIN | POLLOUT);
    EXPECT_EQ(set.Entries()[3].events, POLLIN | POLLOUT);
    set.Select(TimeInterval(0));
    EXPECT_TRUE(set.ReadyForRead(high));
    EXPECT_TRUE(set.ReadyForWrite(high));
    EXPECT_FALSE(set.ReadyForRead(pair[1]));
    EXPECT_FALSE(set.ReadyForRead(pair[0])) << "only writing was asked of it";
    EXPECT_TRUE(set.ReadyForWrite(pair[0]));
    EXPECT_FALSE(set.ReadyForRead(high + 1));
    EXPECT_FALSE(set.ReadyForRead(-3));
    ::close(high);
    ::close(pair[0]);
    ::close(pair[1]);
}

} // namespace
