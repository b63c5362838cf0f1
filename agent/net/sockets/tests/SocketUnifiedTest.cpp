// SocketUnified and SocketBuilder against loopback peers: building, connecting, reopening,
// sending, broadcast, and shutdowns, both by the owner and from another thread while the owner is
// blocked in a connect or a receive.
#include "agent/net/sockets/SocketBuilder.h"

#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/SocketHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

constexpr auto kRequested = SocketUnified::SocketCloseBehavior(-2300);

// A descriptor closed when the holder goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fFd(fd) {}
    ~Descriptor() {
        if (fFd != -1) close(fFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fFd; }

private:
    int fFd;
};

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// A loopback TCP listener on an ephemeral port, with the given backlog.
class Listener {
public:
    explicit Listener(int backlog = 8) : fSocket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fSocket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fSocket.Get(), backlog);
        socklen_t length = sizeof address;
        getsockname(fSocket.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        fPort = ntohs(address.sin_port);
    }
    std::uint16_t Port() const { return fPort; }
    int Fd() const { return fSocket.Get(); }

private:
    Descriptor fSocket;
    std::uint16_t fPort = 0;
};

// A port on loopback where nothing listens.
std::uint16_t ClosedPort() {
    Listener listener;
    return listener.Port();
}

// The loopback address at `port`, mapped to IPv6 where the socket would be on a combined stack.
SocketIPAddressNode Loopback(std::uint16_t port) {
    return SocketIPAddressNode(IPAddressUnified(127, 0, 0, 1), port, true);
}

std::unique_ptr<SocketUnified> StreamSocket(TimeInterval timeout = TimeInterval::Second() * 30) {
    return SocketBuilder().IPv4().Timeout(timeout).Stream().UseCombinedStack(true).Finish();
}

TEST(SocketBuilder, DefaultsToAnIPv4StreamWithoutDescriptor) {
    const auto socket = SocketBuilder().Finish();
    EXPECT_EQ(socket->Family(), AF_INET);
    EXPECT_EQ(socket->Timeout(), TimeInterval(30000000));
    EXPECT_EQ(socket->SocketType(), static_cast<unsigned long>(SOCK_STREAM));
    EXPECT_EQ(socket->Protocol(), static_cast<unsigned long>(IPPROTO_TCP));
    EXPECT_TRUE(socket->UsesCombinedStack());
    EXPECT_EQ(socket->Descriptor(), -1);
    EXPECT_EQ(socket->LastErrorCode(), EBADF);
}

TEST(SocketBuilder, CreateMakesTheDescriptorAtOnce) {
    const auto socket = SocketBuilder().Datagram().UseCombinedStack(false).Create().Finish();
    EXPECT_NE(socket->Descriptor(), -1);
    EXPECT_EQ(socket->LastErrorCode(), 0);
    EXPECT_EQ(socket->Family(), AF_INET);
    EXPECT_EQ(socket->Protocol(), 0u);
    int type = 0;
    socklen_t length = sizeof type;
    getsockopt(socket->Descriptor(), SOL_SOCKET, SO_TYPE, &type, &length);
    EXPECT_EQ(type, SOCK_DGRAM);
}

TEST(SocketUnified, ConnectsToALoopbackListener) {
    Listener listener;
    const auto socket = StreamSocket();
    ASSERT_TRUE(socket->ConnectSocket(Loopback(listener.Port())));
    EXPECT_TRUE(socket->IsConnected());
    EXPECT_EQ(socket->LastErrorCode(), 0);
    const bool combined = SocketHelpers::IsCombinedIPV6AndIPV4Stack();
    EXPECT_EQ(socket->IsOnCombinedStack(), combined);
    EXPECT_EQ(socket->Family(), combined ? AF_INET6 : AF_INET);
}

TEST(SocketUnified, AFailedConnectLeavesNoDescriptor) {
    Listener listener;
    const auto socket = StreamSocket();
    EXPECT_FALSE(socket->ConnectSocket(Loopback(ClosedPort())));
    EXPECT_EQ(socket->LastErrorCode(), ECONNREFUSED);
    EXPECT_EQ(socket->Descriptor(), -1);
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_TRUE(socket->ConnectSocket(Loopback(listener.Port())));
    EXPECT_NE(socket->Descriptor(), -1);
}

TEST(SocketUnified, ShutdownByRequestIsFinal) {
    Listener listener;
    const auto socket = StreamSocket();
    ASSERT_TRUE(socket->ConnectSocket(Loopback(listener.Port())));
    const int old = socket->Descriptor();
    socket->ShutdownSocket(kRequested, true);
    EXPECT_FALSE(IsOpen(old));
    EXPECT_EQ(socket->Descriptor(), -1);
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_FALSE(socket->ConnectSocket(Loopback(listener.Port())));
    EXPECT_EQ(socket->LastErrorCode(), EBADF);
    socket->ShutdownSocket(SocketUnified::SocketCloseBehavior(0), false);
    EXPECT_TRUE(socket->IsShutDownByRequest());
    EXPECT_FALSE(socket->ReopenSocketWithNewFamily(AF_INET));
    EXPECT_FALSE(socket->ConnectSocket(Loopback(listener.Port())));
    EXPECT_EQ(socket->LastErrorCode(), EBADF);
}

TEST(SocketUnified, ShutdownNotByRequestAllowsANewDescriptor) {
    Listener listener;
    const auto socket = StreamSocket();
    socket->ShutdownSocket(SocketUnified::SocketCloseBehavior(0), false);
    EXPECT_EQ(socket->LastErrorCode(), EBADF);
    ASSERT_TRUE(socket->ConnectSocket(Loopback(listener.Port())));
    socket->ShutdownSocket(SocketUnified::SocketCloseBehavior(0), false);
    EXPECT_EQ(socket->LastErrorCode(), 0);
    EXPECT_TRUE(socket->ConnectSocket(Loopback(listener.Port())));
}

TEST(SocketUnified, ReopeningWithAnotherFamily) {
    if (SocketHelpers::IsCombinedIPV6AndIPV4Stack()) {
        const auto combined = StreamSocket();
        ASSERT_TRUE(combined->ReopenSocketWithNewFamily(AF_INET));
        const int fd = combined->Descriptor();
        EXPECT_TRUE(combined->ReopenSocketWithNewFamily(AF_INET6));
        EXPECT_EQ(combined->Descriptor(), fd);
        EXPECT_TRUE(combined->ReopenSocketWithNewFamily(AF_INET));
        EXPECT_EQ(combined->Descriptor(), fd);
    }
    const auto plain = SocketBuilder().UseCombinedStack(false).Finish();
    ASSERT_TRUE(plain->ReopenSocketWithNewFamily(AF_INET));
    EXPECT_EQ(plain->Family(), AF_INET);
    EXPECT_FALSE(plain->IsOnCombinedStack());
    const int first = plain->Descriptor();
    EXPECT_TRUE(plain->ReopenSocketWithNewFamily(AF_INET));
    EXPECT_EQ(plain->Descriptor(), first);
    if (!SocketHelpers::IsProtocolFamilyAvailable(AF_INET6)) return;
    EXPECT_TRUE(plain->ReopenSocketWithNewFamily(AF_INET6));
    EXPECT_EQ(plain->Family(), AF_INET6);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    getsockname(plain->Descriptor(), reinterpret_cast<sockaddr*>(&local), &length);
    EXPECT_EQ(local.ss_family, AF_INET6);
}

TEST(SocketUnified, SendsDatagramsOnlyWithADescriptor) {
    Descriptor receiver(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(receiver.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(receiver.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    const SocketIPAddressNode target(IPAddressUnified(127, 0, 0, 1), ntohs(address.sin_port),
                                     false);

    const auto none = SocketBuilder().Datagram().UseCombinedStack(false).Finish();
    EXPECT_EQ(none->DoSendTo("x", 1, 0, target), -1);
    EXPECT_EQ(none->LastErrorCode(), EBADF);

    const auto sender = SocketBuilder().Datagram().UseCombinedStack(false).Create().Finish();
    EXPECT_EQ(sender->DoSendTo("hello", 5, 0, target), 5);
    EXPECT_EQ(sender->LastErrorCode(), 0);
    char buffer[16] = {};
    EXPECT_EQ(recv(receiver.Get(), buffer, sizeof buffer, 0), 5);
    EXPECT_STREQ(buffer, "hello");
}

TEST(SocketUnified, BroadcastLeavesTheBadDescriptorCode) {
    const auto none = SocketBuilder().Datagram().Finish();
    EXPECT_FALSE(none->SetBroadcast(true));
    EXPECT_EQ(none->LastErrorCode(), EBADF);
    const auto socket = SocketBuilder().Datagram().UseCombinedStack(false).Create().Finish();
    EXPECT_TRUE(socket->SetBroadcast(true));
    EXPECT_TRUE(socket->IsBroadcast());
    EXPECT_EQ(socket->LastErrorCode(), EBADF);
    EXPECT_TRUE(socket->SetBroadcast(false));
    EXPECT_FALSE(socket->IsBroadcast());
}

// The owner blocks in a receive inside an OwnerCall; another thread shuts the socket down.
class BlockedReceive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fSocket->ConnectSocket(Loopback(fListener.Port())));
        fAccepted = std::make_unique<Descriptor>(accept(fListener.Fd(), nullptr, nullptr));
        fDescriptor = fSocket->Descriptor();
        fOwner = std::thread([this] {
            SocketUnified::OwnerCall call(*fSocket);
            fInCall.set_value();
            char byte = 0;
            fReceived.set_value(recv(call.Descriptor(), &byte, 1, 0));
            fMayReturn.get_future().wait();
        });
        fInCall.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let it block
    }
    void TearDown() override {
        if (fOwner.joinable()) {
            fMayReturn.set_value();
            fOwner.join();
        }
    }

    Listener fListener;
    std::unique_ptr<SocketUnified> fSocket = StreamSocket();
    std::unique_ptr<Descriptor> fAccepted;
    int fDescriptor = -1;
    std::thread fOwner;
    std::promise<void> fInCall;
    std::promise<ssize_t> fReceived;
    std::promise<void> fMayReturn;
};

TEST_F(BlockedReceive, AShutdownFromAnotherThreadEndsItAtOnce) {
    auto received = fReceived.get_future();
    fSocket->ShutdownSocket(kRequested, true);
    ASSERT_EQ(received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LE(received.get(), 0);
    EXPECT_EQ(fSocket->Descriptor(), -1);
    EXPECT_FALSE(fSocket->ConnectSocket(Loopback(fListener.Port())));
}

TEST_F(BlockedReceive, TheDescriptorStaysOpenUntilTheOwnersCallReturns) {
    auto received = fReceived.get_future();
    fSocket->ShutdownSocket(kRequested, true);
    ASSERT_EQ(received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The owner's call has returned from recv but not ended: its number must not be reused.
    EXPECT_TRUE(IsOpen(fDescriptor));
    const Descriptor newcomer(socket(AF_INET, SOCK_DGRAM, 0));
    EXPECT_NE(newcomer.Get(), fDescriptor);
    fMayReturn.set_value();
    fOwner.join();
    EXPECT_FALSE(IsOpen(fDescriptor));
}

TEST(SocketUnified, AShutdownFromAnotherThreadEndsABlockedConnect) {
    // A listener whose accept queue is full drops further connection requests, so the next
    // connect waits for an answer until its time-out.
    Listener full(0);
    std::vector<std::unique_ptr<SocketUnified>> fillers;
    for (int i = 0; i < 2; ++i) {
        fillers.push_back(StreamSocket(TimeInterval::Millisecond() * 200));
        fillers.back()->ConnectSocket(Loopback(full.Port()));
    }
    const auto socket = StreamSocket();
    const auto started = std::chrono::steady_clock::now();
    auto connected = std::async(std::launch::async,
                                [&] { return socket->ConnectSocket(Loopback(full.Port())); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(connected.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the connect did not block";
    socket->ShutdownSocket(kRequested, true);
    ASSERT_EQ(connected.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(connected.get());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(socket->Descriptor(), -1);
}

} // namespace
