// The persistent connection end to end: the program, with the persistent connection enabled,
// against a relay that entitles it at registration. Sixty seconds after registering the agent
// opens the connection over TLS with its persistent request; the relay's heartbeats and a notice
// written on the open stream reach the service loop, and the relay's close of the stream sends
// the connection back to reopening. A command to pass a notice on to another agent is taken from
// the connection's stream alone, and the command that prepares the connection, which anyone may
// send by datagram, neither puts a waiting open off nor leaves the socket of an earlier
// connection behind when it makes the agent open anew.
#include "agent/client/tests/ProgramFixture.h"
#include "testing/TcpTables.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

using namespace ProgramTesting;

// A datagram socket of the test's own on [::1] at `port`, for IPv6 alone: it shares the port with
// an agent that listens by IPv4 alone. -1 when this computer's loopback has no IPv6.
int BindLoopbackIPv6(std::uint16_t port) {
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd == -1) return -1;
    const int on = 1;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = htons(port);
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The next datagram on `fd` within `timeout`; nullopt when none came.
std::optional<std::string> Receive(int fd, std::chrono::milliseconds timeout) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
    char buffer[1024];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(got));
}

// The socket inodes of the TCP connections in the system's tables whose remote port is `port`,
// with their state ("01" established, "08" waiting for the local close, ...).
std::map<std::string, std::string> ConnectionsToPort(std::uint16_t port) {
    char portText[5];
    std::snprintf(portText, sizeof portText, "%04X", port);
    std::map<std::string, std::string> states;
    for (const Testing::TcpConnection& connection : Testing::TcpConnections())
        if (connection.RemotePort() == portText) states[connection.inode] = connection.state;
    return states;
}

// The states of the TCP connections to `port` that process `pid` holds a descriptor of.
std::vector<std::string> HeldConnections(pid_t pid, std::uint16_t port) {
    const std::map<std::string, std::string> states = ConnectionsToPort(port);
    std::vector<std::string> held;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) != 0) continue;
        const auto found = states.find(target.substr(8, target.size() - 9));
        if (found != states.end()) held.push_back(found->second);
    }
    std::sort(held.begin(), held.end());
    return held;
}

class ZELClientPersistentTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        options.serveArguments = {"--set", "persistent=0", "--set", "persistent-heartbeat=2"};
        return options;
    }

    // Waits (at most `timeout`) until the log written after its first `after` bytes holds `text`.
    bool WaitForLogAfter(const std::string& text, std::size_t after,
                         std::chrono::seconds timeout) const {
        return WaitUntil([&] { return Log().find(text, after) != std::string::npos; }, timeout);
    }

    // The relay's record of the request that opened the connection.
    std::optional<Testing::RelayRequest> PersistentRequest() {
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.path == "/" && request.Header("x-zel-persistent-header")) return request;
        return std::nullopt;
    }
};

TEST_P(ZELClientPersistentTest, ANoticeComesOverThePersistentConnection) {
    ApplySettings({{"_ZELClient_PersistentConnection_Enabled", "1"},
                   {"_ZELClient_EMsg_File", "/var/opt/ZELClient/debug.log"}},
                  HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(
        WaitForLog("RegisterOnce: Client is entitled to open a persistent connection.", 120s))
        << LogTail();
    // The open waits its sixty seconds after the registration prepared it.
    ASSERT_TRUE(WaitForLog("OpenPersistentConnection: socket opened successfully.", 150s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();
    const std::optional<Testing::RelayRequest> opened = PersistentRequest();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->tls);
    EXPECT_EQ(opened->status, 200);
    EXPECT_EQ(opened->Header("x-zel-persistent-header"), "1");
    EXPECT_EQ(opened->Header("x-tarnel-ridezevi-computerid"), "12345");
    EXPECT_EQ(opened->Header("Connection"), "Keep-Alive");

    // The relay's heartbeats are read through the connection's TLS session.
    EXPECT_TRUE(WaitUntil(
        [&] { return DebugLog().find("Persistent heartbeat received.") != std::string::npos; },
        60s))
        << DebugLog();
    // A notice written on the stream, not sent to the UDP port.
    const std::vector<std::string> sent =
        relay->Control("notify", {{"via", "persistent"}, {"type", "7"}, {"arg", "0"}});
    EXPECT_NE(sent.front().find("connections=1"), std::string::npos) << sent.front();
    EXPECT_TRUE(WaitForLog("Register command received", 60s)) << LogTail();

    // The relay ends the stream: the agent closes its side and waits to reopen.
    relay->ArmFault("*", "persistent-close");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return DebugLog().find("ClosePersistentConnection: close socket.") != std::string::npos;
        },
        60s))
        << DebugLog();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_TRUE(relay->Errors().empty());
}

// Command 26 sends the notice it carries, from root, to the address its text names. A datagram
// may come from anyone, and is dropped and counted; the relay's own request comes over the
// connection. The test's socket on the address and port the command names sees what is sent. A
// heartbeat by datagram is dropped too: only the connection says how long it may stay silent.
// Command 28 by datagram, which prepares the connection again, is still taken: while the open
// waits it does not put it off, and while the connection is open it makes the agent open anew
// 60 seconds later, with the old connection closed and off the listener's list.
TEST_P(ZELClientPersistentTest, ACommandToPassANoticeOnComesOnlyOverTheConnection) {
    ApplySettings({{"_ZELClient_PersistentConnection_Enabled", "1"},
                   {"_ZELClient_Comm_IPCommunicationsMode", "OnlyIpv4"},
                   {"_ZELClient_EMsg_File", "/var/opt/ZELClient/debug.log"}},
                  {{"ComputerId", "12345"}, {"ListenPort", std::to_string(relay->AgentUdpPort())}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(
        WaitForLog("RegisterOnce: Client is entitled to open a persistent connection.", 120s))
        << LogTail();
    const auto prepared = std::chrono::steady_clock::now();
    const int target = BindLoopbackIPv6(relay->AgentUdpPort());
    if (target == -1) GTEST_SKIP() << "no IPv6 on the loopback interface to receive on";
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closeTarget{target};

    // By datagram: dropped, counted, nothing sent.
    std::size_t offset = Log().size();
    relay->NotifyText(26, "::1", "by-datagram");
    EXPECT_TRUE(WaitForLogAfter(
        "Forward commands dropped, they did not come over the persistent connection: 1", offset,
        30s))
        << LogTail();
    EXPECT_EQ(Receive(target, 2s), std::nullopt);
    // A heartbeat by datagram, which would set how long the connection may stay silent: dropped.
    offset = Log().size();
    relay->Notify(27, 0);
    EXPECT_TRUE(WaitForLogAfter(
        "Heartbeats dropped, they did not come over the persistent connection: 1", offset, 30s))
        << LogTail();

    // A forged 28 shortly before the open is due: the open comes when it was due.
    std::this_thread::sleep_until(prepared + 45s);
    offset = Log().size();
    relay->Notify(28, 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Log().find("OpenPersistentConnection: socket opened successfully.", offset) !=
                       std::string::npos ||
                   std::chrono::steady_clock::now() > prepared + 90s;
        },
        120s));
    ASSERT_NE(Log().find("OpenPersistentConnection: socket opened successfully.", offset),
              std::string::npos)
        << "not open 90 s after the registration prepared it\n"
        << LogTail();
    EXPECT_EQ(HeldConnections(agent.Pid(), relay->Port()), std::vector<std::string>{"01"});

    // A forged 28 while open; the open connection still carries the relay's request to pass a
    // notice on.
    offset = Log().size();
    relay->Notify(28, 0);
    const std::vector<std::string> sent = relay->Control("notify", {{"via", "persistent"},
                                                                    {"kind", "ZEL13"},
                                                                    {"type", "26"},
                                                                    {"text", "::1"},
                                                                    {"data", "by-connection"}});
    EXPECT_NE(sent.front().find("connections=1"), std::string::npos) << sent.front();
    EXPECT_EQ(Receive(target, 20s), std::optional<std::string>("by-connectionDONE")) << DebugLog();

    // Sixty seconds on, a new connection in place of the old one, and the listener reads on.
    EXPECT_TRUE(
        WaitForLogAfter("OpenPersistentConnection: socket opened successfully.", offset, 100s))
        << LogTail();
    EXPECT_EQ(HeldConnections(agent.Pid(), relay->Port()), std::vector<std::string>{"01"});
    offset = Log().size();
    relay->Notify(7, 0);
    EXPECT_TRUE(WaitForLogAfter("Register command received", offset, 30s)) << LogTail();
    EXPECT_EQ(Log().find("ListenerState: RecvFailed"), std::string::npos) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_TRUE(relay->Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPersistentTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
