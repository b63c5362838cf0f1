// The peer cache in the running agent: enabled by its setting, it is configured at start-up, the
// listener's sockets are offered to the multicast groups, and a peer's request for a file of its
// cache folder, sent to the agent's listen port, is answered with an offer (its debug log), and
// a flood of such requests only within the answers' allowance.
#include "agent/client/tests/ProgramFixture.h"

#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/peers/VornhivePeerMessage.h"
#include "testing/NoticeFlood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ProgramTesting {
namespace {

const std::string shared = "00112233445566778899aabbccddeeff00112233";

void SendDatagram(std::uint16_t port, const std::vector<std::uint8_t>& datagram) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(fd, -1);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::sendto(fd, datagram.data(), datagram.size(), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(datagram.size()));
    ::close(fd);
}

class ZELClientPeerCacheTest : public ZELClientProgramTest {};

TEST_P(ZELClientPeerCacheTest, APeersRequestForACachedFileIsAnsweredWithAnOffer) {
    ApplySettings({{"_ZELClient_Vornhive_Enabled", "1"},
                   {"_ZELClient_Vornhive_DebugOutPath", "/var/opt/ZELClient/peers.log"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("Vornhive: configure vornhive: Enabled: True; IsPassive: False;", 10s))
        << LogTail();
    // Each listener socket asks for its group; whether the system grants it depends on this
    // computer's multicast routes.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string log = Log();
            return log.find("Vornhive: successfully joined the multicast group") !=
                       std::string::npos ||
                   log.find("Vornhive: cannot join the multicast group") != std::string::npos;
        },
        30s))
        << LogTail();

    std::ofstream(GlobalData("__PeerCache") + "/" + shared) << "Content1";
    const std::string peersLog = varOpt.Child("ZELClient/peers.log");
    const std::string offer = "Vornhive: Sending peer message 4 for file " + shared + ".";
    const bool answered = WaitUntil(
        [&] {
            SendDatagram(relay->AgentUdpPort(),
                         BuildPeerDatagram(1, 1, PeerMessagePayloadText(shared, 100, 999, 0)));
            return ReadFile(peersLog).find(offer) != std::string::npos;
        },
        60s);
    EXPECT_TRUE(answered) << ReadFile(peersLog) << LogTail();
    const std::string debug = ReadFile(peersLog);
    EXPECT_NE(debug.find("Vornhive: Received peer request for file " + shared +
                         " peer 999 with priority 100."),
              std::string::npos);
    // Each offer is sent to the asking peer with one line that says so.
    const auto count = [&](const std::string& line) {
        std::size_t found = 0;
        for (std::size_t at = debug.find(line); at != std::string::npos;
             at = debug.find(line, at + line.size()))
            ++found;
        return found;
    };
    EXPECT_NE(count("Vornhive: Sending peer message to 127.0.0.1."), 0u);
    EXPECT_EQ(count("Vornhive: Sending peer message to "), count(offer)) << debug;
    // A request whose hash is a path is read as no request and never answered.
    SendDatagram(relay->AgentUdpPort(),
                 BuildPeerDatagram(2, 1, PeerMessagePayloadText("../secret", 100, 999, 0)));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ReadFile(peersLog).find("Vornhive: Failure reading the Peer message payload "
                                           "during ReceivedDownloadRequest processing.") !=
                   std::string::npos;
        },
        30s));
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// Anyone may send a request, and its answer goes to the address the datagram names: three
// seconds of requests for a cached file at 1,000 a second, each with a new message id and a new
// client id, are answered only within the answers' allowance, and the rest are counted in the
// agent log.
TEST_P(ZELClientPeerCacheTest, AFloodOfRequestsIsAnsweredOnlyWithinTheAllowance) {
    ApplySettings({{"_ZELClient_Vornhive_Enabled", "1"},
                   {"_ZELClient_Vornhive_DebugOutPath", "/var/opt/ZELClient/peers.log"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Vornhive: configure vornhive: Enabled: True; IsPassive: False;", 10s))
        << LogTail();
    std::ofstream(GlobalData("__PeerCache") + "/" + shared) << "Content1";

    Testing::NoticeFloodOptions options;
    options.port = relay->AgentUdpPort();
    options.perSecond = 1000;
    options.limit = 3s;
    options.datagram = [](std::uint32_t n, std::uint32_t sequence) {
        return BuildPeerDatagram(sequence, 1, PeerMessagePayloadText(shared, 100, 5000 + n, 0));
    };
    const Testing::NoticeFloodRun run = Testing::RunNoticeFlood(options);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.failure, "");
    const std::string withheld = "Vornhive: Peer requests not answered, more than 1300 came in a "
                                 "minute: ";
    EXPECT_TRUE(WaitForLog(withheld, 30s)) << LogTail();
    const std::string peersLog = varOpt.Child("ZELClient/peers.log");
    const std::string offer = "Vornhive: Sending peer message 4 for file " + shared + ".";
    std::size_t offers = 0;
    const std::string debug = ReadFile(peersLog);
    for (std::size_t at = debug.find(offer); at != std::string::npos;
         at = debug.find(offer, at + offer.size()))
        ++offers;
    std::cout << offers << " requests answered in " << run.seconds << " s" << std::endl;
    EXPECT_GE(offers, 1u);
    // The allowance of the flood's time, and of a second for what it left in the agent's socket.
    const double spacing =
        static_cast<double>(VornhiveDownloadCache::cPeerAnswerSpacing.Microseconds()) / 1e6;
    EXPECT_LE(static_cast<double>(offers),
              VornhiveDownloadCache::cPeerAnswersAtOnce + (run.seconds + 1) / spacing)
        << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPeerCacheTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });

} // namespace
} // namespace ProgramTesting
