// Download sharing between two running agents on one subnet: each agent runs in a network
// namespace of its own (they listen and serve on the same port) and in its own private folders,
// against one relay in the hub namespace that requires authentication (both agents get client
// certificates). Agent A fetches an action's file from the relay and keeps it in its peer cache;
// agent B, started afterwards with the same action, asks its peers, learns that A holds the file,
// fetches it from A's HTTPS server, checks its hash and runs the action: the relay sees one fetch
// of the file in all. The agents start with a computer id and listen port held from an earlier
// registration, or on their very first run, and speak by IPv4 alone or by IPv6 link-local
// addresses too. A peer that offers the file and then does not serve it (it never answers, or it
// closes every connection) is given up within the response time-out and the file comes from the
// relay; and a thousand addresses flooding A's server with silent connects neither keep B from the
// file nor grow A's memory with every flood.
#include "agent/client/tests/ProgramFixture.h"
#include "testing/PatternBytes.h"
#include "testing/PeerAction.h"

#include "agent/net/peers/VornhivePeerMessage.h"
#include "testing/ConnectFlood.h"
#include "testing/LoopbackTlsServer.h"
#include "testing/PeerAgent.h"
#include "testing/PeerClient.h"
#include "testing/PeerNetwork.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <regex>

namespace PeerShareTesting {
namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t cFileSize = 100000;
// The agents' listen port: each has its namespace's to itself.
constexpr const char* cListenPort = "52311";

// 100,000 bytes without a short period.
std::string FileBytes() {
    return PatternBytes(cFileSize, 88675123u);
}

std::string Hex() {
    return Testing::Sha256Hex(FileBytes());
}

std::string ActionMessage() {
    return Testing::PrefetchActionMessage(Hex(), cFileSize);
}

// Peers answer within 5 s; pending downloads are checked again every minute; the agents
// work without the idle pauses (the peer phase takes several passes of the action walk).
// With `retryAtOnce`, a resumed job is due at once (else after the retry interval of a
// minute and more, as by default). With `ipv4Only`, peer messages go by IPv4, so that the
// peer URLs name the agents' addresses; else also by IPv6, where the dual-stack listener
// hears only the ff02::75 group and the peers answer each other's link-local addresses.
Testing::SettingPairs PeerSettings(bool ipv4Only, bool retryAtOnce) {
    std::vector<std::pair<std::string, std::string>> settings = {
        {"_ZELClient_Vornhive_Enabled", "1"},
        {"_ZELClient_Vornhive_ResponseTimeoutSeconds", "5"},
        {"_ZELClient_Download_CheckAvailabilitySeconds", "60"},
        {"_ZELClient_Resource_WorkIdle", "500"},
        {"_ZELClient_Resource_SleepIdle", "1"},
        {"_ZELClient_Resource_WorkNormal", "500"},
        {"_ZELClient_Resource_SleepNormal", "1"},
        {"_ZELClient_Vornhive_DebugOutPath", "/var/opt/ZELClient/peers.log"}};
    if (ipv4Only) settings.emplace_back("_ZELClient_Comm_IPCommunicationsMode", "OnlyIpv4");
    if (retryAtOnce) settings.emplace_back("_ZELClient_Download_RetryMinutes", "0");
    return settings;
}

// One agent of the network; a run that does not end by the agent's own shutdown fails the test.
class Agent : public Testing::PeerAgent {
public:
    Agent(std::string network, std::string address, std::string computerId)
        : PeerAgent({Testing::BuildPath(ZEL_CLIENT_LAUNCHER),
                     Testing::BuildPath(ZEL_CLIENT_PROGRAM), Testing::BuildPath(ZEL_CRYPTO_BUILDS)},
                    std::move(network), std::move(address), std::move(computerId)) {}

    // The relay's masthead and settings with `more`; see PeerAgent::Install.
    void Install(Testing::LoopbackRelay& relay, const Testing::SettingPairs& more,
                 const std::vector<std::string>& environment, bool held) {
        try {
            PeerAgent::Install(relay.MastheadPath(), relay.SettingsPath(), more, environment, held,
                               cListenPort);
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }
    // Stops the run: the agent's own shutdown, exit status 0.
    void Stop() {
        if (!Running()) return;
        EXPECT_EQ(PeerAgent::Stop(60s), "exit status 0") << Output();
        EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos)
            << Address() << "\n"
            << LogTail();
    }
};

// Two agents' namespaces, the relay in the hub serving the action and its file, and the agents
// A (10.77.0.1) and B (10.77.0.2), not started.
class PeerAgents : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        if (!Testing::PeerNetwork::Available(why)) GTEST_SKIP() << why;
        network = std::make_unique<Testing::PeerNetwork>(2);
        const std::string content = Testing::ActionSiteContent(ActionMessage());
        Testing::LoopbackRelayOptions options;
        options.networkNamespace = network->Hub();
        options.address = Testing::PeerNetwork::cHubAddress;
        // The relay gives the agents the listen port they hold.
        options.agentUdpPort = static_cast<std::uint16_t>(std::stoul(cListenPort));
        options.makeArguments = {"--debug-log",   "/var/opt/ZELClient/debug.log",
                                 "--content",     work.WriteFile("content.json", content),
                                 "--download",    "100:1:" + work.WriteFile("got.bin", FileBytes()),
                                 "--peer-serving"};
        relay = std::make_unique<Testing::LoopbackRelay>(options);
        // Both agents get client certificates by the key exchange.
        relay->Set("version", "8.5.595.0");
        relay->Set("authenticating", "true");
        a = std::make_unique<Agent>(network->Agent(0), Testing::PeerNetwork::AgentAddress(0),
                                    "12345");
        b = std::make_unique<Agent>(network->Agent(1), Testing::PeerNetwork::AgentAddress(1),
                                    "12346");
    }
    void TearDown() override {
        // The agents first, then the relay, then the namespaces they ran in.
        if (b) b->Stop();
        if (a) a->Stop();
        b.reset();
        a.reset();
        relay.reset();
        network.reset();
    }

    virtual std::string Locale() const { return "C"; }
    std::vector<std::string> Environment() const { return Testing::ServiceEnvironment(Locale()); }
    // The environment of A's run.
    virtual std::vector<std::string> ServingEnvironment() const { return Environment(); }
    static Testing::SettingPairs Settings(bool ipv4Only, bool retryAtOnce) {
        return PeerSettings(ipv4Only, retryAtOnce);
    }

    // The relay's fetches of the file, by the action's ordinal or by its hash.
    std::vector<Testing::RelayRequest> FileRequests() const {
        std::vector<Testing::RelayRequest> found;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (Testing::IsPrefetchFileRequest(request)) found.push_back(request);
        return found;
    }
    // How the agents start: `held`, a computer id and listen port from an earlier registration
    // (else their very first run); `ipv4Only`, peer messages by IPv4 alone; `retryAtOnce`, a
    // failed download tried again at once.
    struct Sharing {
        bool held = true;
        bool ipv4Only = true;
        bool retryAtOnce = true;
    };
    void ShareTheFile(Sharing sharing);
    // A fetches the file from the relay, runs the action and keeps the file in its peer cache.
    void AFetchesTheFile(const Sharing& sharing);
    // B is installed and started, and has its client certificate.
    void StartB(const Sharing& sharing);
    // B logs the URL of its peer at `address` for the file.
    bool BAsksThePeerAt(const std::string& address, std::chrono::seconds timeout) const {
        const std::string line = "Vornhive: Download peer URL https://" + address + ":" +
                                 std::to_string(relay->AgentUdpPort()) + "/" + Hex();
        return b->WaitForLog(line, timeout);
    }
    std::string Failure() const {
        std::string requests;
        for (const Testing::RelayRequest& request : relay->Requests())
            requests += request.event + " " + request.method + " " + request.path + " " +
                        std::to_string(request.status) + " " + request.fault + "\n";
        return "relay:\n" + requests + a->LogTail() + "\n" + b->LogTail();
    }

    Testing::TemporaryFolder work;
    std::unique_ptr<Testing::PeerNetwork> network;
    std::unique_ptr<Testing::LoopbackRelay> relay;
    std::unique_ptr<Agent> a, b;
};

class ZELClientPeerTest : public PeerAgents, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Locale() const override { return GetParam(); }
};

const std::string cEnded = "ActionLogMessage: (action:100) ending action";

void PeerAgents::AFetchesTheFile(const Sharing& sharing) {
    const std::string& ended = cEnded;
    relay->Set("computer-id", a->ComputerId());
    a->Install(*relay, Settings(sharing.ipv4Only, sharing.retryAtOnce), Environment(),
               sharing.held);
    if (HasFatalFailure()) return;
    a->Start(ServingEnvironment());
    ASSERT_TRUE(a->WaitForLog("Completed automatic client authentication key exchange.", 300s))
        << Failure();
    ASSERT_TRUE(a->WaitForLog(ended, 300s)) << Failure();
    ASSERT_TRUE(ReadFile(a->TestFile("got.bin")) == FileBytes()) << Failure();
    ASSERT_EQ(FileRequests().size(), 1u) << Failure();
    // A keeps the file in its peer cache, named by its hash.
    EXPECT_TRUE(ReadFile(a->GlobalData("__PeerCache/" + Hex())) == FileBytes()) << Failure();
}

void PeerAgents::StartB(const Sharing& sharing) {
    relay->Set("computer-id", b->ComputerId());
    b->Install(*relay, Settings(sharing.ipv4Only, sharing.retryAtOnce), Environment(),
               sharing.held);
    if (HasFatalFailure()) return;
    b->Start(Environment());
    ASSERT_TRUE(b->WaitForLog("Completed automatic client authentication key exchange.", 300s))
        << Failure();
}

// A fetches the file from the relay; B, started afterwards, gets it from A. Without `held`, both
// are on their very first run and take what the relay gives them at registration.
void PeerAgents::ShareTheFile(Sharing sharing) {
    const std::string& ended = cEnded;
    AFetchesTheFile(sharing);
    if (HasFatalFailure()) return;
    StartB(sharing);
    if (HasFatalFailure()) return;
    const std::string listenPort = std::to_string(relay->AgentUdpPort());
    // By IPv6 the agents know each other by their link-local addresses on "eth0", the interface
    // each has in its namespace, named after the "%" (escaped in a URL).
    const std::string ownAddress = sharing.ipv4Only ? b->Address() : "fe80::[0-9a-f:]+%eth0";
    const std::string peerHost = sharing.ipv4Only ? a->Address() : "\\[fe80::[0-9a-f:]+%25eth0\\]";
    const std::regex peerURL("Vornhive: Download peer URL https://" + peerHost + ":" + listenPort +
                             "/" + Hex());
    EXPECT_TRUE(b->WaitUntil([&] { return std::regex_search(b->Log(), peerURL); }, 300s))
        << Failure();
    ASSERT_TRUE(b->WaitForLog(ended, 300s)) << Failure();
    // A answered B's request at B's address.
    EXPECT_TRUE(std::regex_search(
        a->PeersLog(), std::regex("Vornhive: Sending peer message to " + ownAddress + "\\.")))
        << Failure();

    EXPECT_TRUE(ReadFile(b->TestFile("got.bin")) == FileBytes()) << Failure();
    // B's request reached A on the port the relay gave, carrying the id the relay gave B.
    EXPECT_NE(a->PeersLog().find("Vornhive: Received peer request for file " + Hex() + " peer " +
                                 b->ComputerId() + " with priority 100."),
              std::string::npos)
        << Failure();
    // A's server logs the fetch with B's address.
    const std::regex served("/" + Hex() + " - " + (sharing.ipv4Only ? b->Address() : "fe80::"));
    EXPECT_TRUE(a->WaitUntil([&] { return std::regex_search(a->DebugLog(), served); }, 60s))
        << Failure();
    // One fetch of the file from the relay in all: A's.
    EXPECT_EQ(FileRequests().size(), 1u) << Failure();
}

TEST_P(ZELClientPeerTest, ASecondAgentFetchesTheCachedFileFromTheFirst) {
    ShareTheFile({.held = true, .ipv4Only = true});
}

// Neither agent holds a computer id or a listen port: the relay gives each its own id and a
// port other than the agent's default at registration, after the peer cache was configured.
TEST_P(ZELClientPeerTest, TwoAgentsOnTheirFirstRunShareWithTheIdsAndThePortTheRelayGave) {
    ShareTheFile({.held = false, .ipv4Only = true});
}

// By IPv6 on one link: each peer is answered at its link-local address with the name of the
// interface it was heard on, and fetched from there.
TEST_P(ZELClientPeerTest, LinkLocalPeersAreKnownByTheirInterfaceName) {
    ShareTheFile({.held = false, .ipv4Only = false});
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPeerTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// Two deployments on one subnet, each with its own relay in the hub (deployment ids 12 and 13, the
// masthead's site serial numbers) and the same action with the same file: X0, X1 and X2 of the
// first, Y0 of the second. X0 and Y0 start together and each fetches the file from its own relay
// (without the deployment filter they would hold one election and one would fetch it from the
// other); X1 then gets it from X0, the one holder of its deployment, and announces it once it
// has it; X2, last, hears of both holders of its deployment, never of Y0, and fetches from one
// of them. No agent fetches from another deployment's agent.
class ZELClientPeerDeploymentsTest : public ::testing::Test {
protected:
    struct Deployment {
        std::unique_ptr<Testing::LoopbackRelay> relay;
        std::uint32_t id = 0;
    };

    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        if (!Testing::PeerNetwork::Available(why)) GTEST_SKIP() << why;
        network = std::make_unique<Testing::PeerNetwork>(4);
        const std::string content =
            work.WriteFile("content.json", Testing::ActionSiteContent(ActionMessage()));
        const std::string file = work.WriteFile("got.bin", FileBytes());
        for (auto [deployment, id, firstComputer] :
             {std::tuple{&x, 12u, "30001"}, std::tuple{&y, 13u, "40001"}}) {
            Testing::LoopbackRelayOptions options;
            options.networkNamespace = network->Hub();
            options.address = Testing::PeerNetwork::cHubAddress;
            options.agentUdpPort = static_cast<std::uint16_t>(std::stoul(cListenPort));
            options.folderName = "relay" + std::to_string(id);
            options.makeArguments = {"--debug-log",     "/var/opt/ZELClient/debug.log",
                                     "--content",       content,
                                     "--download",      "100:1:" + file,
                                     "--peer-serving",  "--site-serial-number",
                                     std::to_string(id)};
            deployment->relay = std::make_unique<Testing::LoopbackRelay>(options);
            deployment->id = id;
            // Each agent its own computer id, the two deployments' ids apart.
            deployment->relay->Set("version", "8.5.595.0");
            deployment->relay->Set("authenticating", "true");
            deployment->relay->Set("computer-ids", "each");
            deployment->relay->Set("computer-id", firstComputer);
        }
        for (int i = 0; i < 4; ++i)
            agents.push_back(std::make_unique<Agent>(network->Agent(i),
                                                     Testing::PeerNetwork::AgentAddress(i), ""));
    }
    void TearDown() override {
        for (auto& agent : agents)
            agent->Stop();
        agents.clear();
        x.relay.reset();
        y.relay.reset();
        network.reset();
    }

    Agent& X(int i) { return *agents.at(static_cast<std::size_t>(i)); }
    Agent& Y0() { return *agents.at(3); }
    void Start(Agent& agent, Deployment& deployment) {
        agent.Install(*deployment.relay, PeerSettings(true, true), Environment(), false);
        if (HasFatalFailure()) return;
        agent.Start(Environment());
    }
    bool Ended(Agent& agent) {
        return agent.WaitUntil(
            [&] {
                return agent.Log().find(cEnded) != std::string::npos &&
                       ReadFile(agent.TestFile("got.bin")) == FileBytes();
            },
            300s);
    }
    static std::size_t FileFetches(Testing::LoopbackRelay& relay) {
        const std::vector<Testing::RelayRequest> requests = relay.Requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), &Testing::IsPrefetchFileRequest));
    }
    // The addresses the agent's peer URLs named, in order.
    static std::vector<std::string> Picked(const Agent& agent) {
        std::vector<std::string> hosts;
        const std::string log = agent.Log();
        static const std::regex picked("Vornhive: Download peer URL https://([0-9.]+):");
        for (auto at = std::sregex_iterator(log.begin(), log.end(), picked);
             at != std::sregex_iterator(); ++at)
            hosts.push_back((*at)[1]);
        return hosts;
    }
    std::string Failure() const {
        std::string text;
        for (const auto& agent : agents)
            text += agent->LogTail() + "\n";
        return text;
    }
    static std::vector<std::string> Environment() { return Testing::ServiceEnvironment("C"); }

    Testing::TemporaryFolder work;
    std::unique_ptr<Testing::PeerNetwork> network;
    Deployment x, y;
    std::vector<std::unique_ptr<Agent>> agents;
};

TEST_F(ZELClientPeerDeploymentsTest, NoAgentFetchesFromAnotherDeploymentsAgents) {
    Start(X(0), x);
    Start(Y0(), y);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Ended(X(0))) << Failure();
    ASSERT_TRUE(Ended(Y0())) << Failure();
    EXPECT_EQ(FileFetches(*x.relay), 1u) << Failure();
    EXPECT_EQ(FileFetches(*y.relay), 1u) << Failure();
    // Each took the deployment id of its masthead.
    for (Agent* agent : {&X(0), &Y0()})
        EXPECT_EQ(agent->Log().find("Vornhive: Unable to retrieve Deployment ID."),
                  std::string::npos)
            << agent->LogTail();

    Start(X(1), x);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Ended(X(1))) << Failure();
    EXPECT_EQ(Picked(X(1)), std::vector<std::string>(Picked(X(1)).size(), X(0).Address()))
        << Failure();
    EXPECT_FALSE(Picked(X(1)).empty()) << Failure();

    Start(X(2), x);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Ended(X(2))) << Failure();
    // X2 heard of the first holder, and X1 made its own copy known: it answered X2's request at
    // X2's address. (X1's answer may come after X2 has its file and no longer listens for it.)
    const std::string heard = X(2).PeersLog();
    EXPECT_NE(heard.find("is available on peer 30001 "), std::string::npos) << heard;
    EXPECT_EQ(heard.find("is available on peer 4000"), std::string::npos) << heard;
    EXPECT_TRUE(X(1).WaitUntil(
        [&] {
            return X(1).PeersLog().find("Vornhive: Sending peer message to " + X(2).Address() +
                                        ".") != std::string::npos;
        },
        60s))
        << Failure();
    for (int i = 0; i < 3; ++i)
        for (const std::string& host : Picked(X(i)))
            EXPECT_NE(host, Y0().Address()) << Failure();
    EXPECT_FALSE(Picked(X(2)).empty()) << Failure();
    // The relays served only the two first agents.
    EXPECT_EQ(FileFetches(*x.relay), 1u) << Failure();
    EXPECT_EQ(FileFetches(*y.relay), 1u) << Failure();
}

// A thread that plays another host of the subnet from a network namespace until it is destroyed;
// what went wrong in it is its failure. A class built on it starts its work last in its
// constructor and stops first in its destructor, so that the work never outlives its members.
class SubnetHostThread {
public:
    SubnetHostThread(const SubnetHostThread&) = delete;
    SubnetHostThread& operator=(const SubnetHostThread&) = delete;

    std::string Failure() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return failure_;
    }

protected:
    SubnetHostThread() = default;
    ~SubnetHostThread() { Stop(); }

    void Start(std::string networkNamespace, std::function<void()> work) {
        thread_ = std::thread(
            [this, networkNamespace = std::move(networkNamespace), work = std::move(work)] {
                if (const std::string failed = Testing::EnterNetworkNamespace(networkNamespace);
                    !failed.empty())
                    return Fail(failed);
                work();
            });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Stopping() const { return stop_; }
    void Fail(const std::string& what) {
        const std::lock_guard<std::mutex> hold(lock_);
        failure_ = what;
    }

private:
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::string failure_;
    std::thread thread_;
};

// An IPv4 address and port; an empty address is any.
sockaddr_in Ipv4(const std::string& address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (!address.empty()) ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    return to;
}

// A peer that offers the file and does not serve it. From its network namespace it tells B, again
// and again, that it holds the file (a file-available datagram to B's listen port, which B takes
// while it asks for the file); its HTTPS port either never answers (connections wait in its listen
// queue, their handshakes unanswered) or closes every connection at once, or is another server's
// (the offers alone). It stops when destroyed, or by itself after five minutes.
class FailingPeer : public SubnetHostThread {
public:
    // OffersOnly: the offers alone; the HTTPS port is someone else's.
    enum class Kind { Silent, Closing, OffersOnly };

    FailingPeer(std::string networkNamespace, std::string to, std::uint16_t port, std::string hash,
                Kind kind)
        : to_(std::move(to)), port_(port), hash_(std::move(hash)), kind_(kind) {
        Start(std::move(networkNamespace), [this] { Run(); });
    }
    ~FailingPeer() { Stop(); }

    std::size_t Closed() const { return closed_; }

private:
    void Run() {
        const int offers = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int listener = kind_ == Kind::OffersOnly
                                 ? ::dup(offers)
                                 : ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_in any = Ipv4("", port_);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (offers < 0 || listener < 0 ||
            (kind_ != Kind::OffersOnly &&
             (::bind(listener, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
              ::listen(listener, 16) != 0))) {
            Fail(std::string("peer sockets: ") + std::strerror(errno));
        } else {
            const sockaddr_in peer = Ipv4(to_, port_);
            // Any computer id but B's, and the deployment id that every agent takes.
            const std::vector<std::uint8_t> datagram =
                BuildPeerDatagram(7, 4, PeerMessagePayloadText(hash_, 100, 54321, 0));
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (!Stopping() && std::chrono::steady_clock::now() < end) {
                ::sendto(offers, datagram.data(), datagram.size(), 0,
                         reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
                for (int fd;
                     kind_ == Kind::Closing && (fd = ::accept(listener, nullptr, nullptr)) >= 0;) {
                    ::close(fd);
                    ++closed_;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (offers >= 0) ::close(offers);
        if (listener >= 0) ::close(listener);
    }

    const std::string to_;
    const std::uint16_t port_;
    const std::string hash_;
    const Kind kind_;
    std::atomic<std::size_t> closed_{0};
};

class ZELClientPeerFailureTest : public PeerAgents,
                                 public ::testing::WithParamInterface<FailingPeer::Kind> {};

// B learns that the peer at A's address holds the file, but the peer does not serve it: B gives
// the peer up within the response time-out (5 s here, not the five minutes a transfer may stall)
// and takes the file from the relay, well within a minute more.
TEST_P(ZELClientPeerFailureTest, APeerThatDoesNotServeTheFileIsGivenUpForTheRelay) {
    const FailingPeer peer(network->Agent(0), b->Address(), relay->AgentUdpPort(), Hex(),
                           GetParam());
    StartB({.retryAtOnce = false});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BAsksThePeerAt(a->Address(), 120s)) << peer.Failure() << Failure();
    EXPECT_TRUE(
        b->WaitUntil([&] { return ReadFile(b->TestFile("got.bin")) == FileBytes(); }, 5s + 60s))
        << peer.Failure() << Failure();
    EXPECT_TRUE(b->WaitForLog(cEnded, 30s)) << Failure();
    // The relay served it.
    EXPECT_EQ(FileRequests().size(), 1u) << Failure();
    if (GetParam() == FailingPeer::Kind::Closing) {
        EXPECT_GT(peer.Closed(), 0u);
    }
    EXPECT_EQ(peer.Failure(), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, ZELClientPeerFailureTest,
                         ::testing::Values(FailingPeer::Kind::Silent, FailingPeer::Kind::Closing),
                         [](const ::testing::TestParamInfo<FailingPeer::Kind>& info) {
                             return std::string(
                                 info.param == FailingPeer::Kind::Silent ? "Silent" : "Closing");
                         });

// A peer of the subnet that keeps B waiting for a download it never makes. From its network
// namespace it either forges a request of a higher priority and then "downloading", both again
// every second, to B's listen port; or it listens on the port, in the multicast group, and answers
// each of B's requests with "downloading", and nothing else. It stops when destroyed.
class HoldingPeer : public SubnetHostThread {
public:
    enum class Kind { ForgedDownloading, AnsweringWhenAsked };

    HoldingPeer(std::string networkNamespace, std::string to, std::uint16_t port, std::string hash,
                Kind kind)
        : to_(std::move(to)), port_(port), hash_(std::move(hash)), kind_(kind) {
        Start(std::move(networkNamespace), [this] { Run(); });
    }
    ~HoldingPeer() { Stop(); }

    std::size_t Answered() const { return answered_; }

private:
    std::vector<std::uint8_t> Datagram(std::uint32_t kind, std::uint32_t priority) const {
        return BuildPeerDatagram(kind, kind, PeerMessagePayloadText(hash_, priority, 54321, 0));
    }
    void SendTo(int fd, const sockaddr_in& to, const std::vector<std::uint8_t>& datagram) {
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }
    void Run() {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in peer = Ipv4(to_, port_);
        if (fd < 0) return Fail("peer socket");
        if (kind_ == Kind::AnsweringWhenAsked) {
            const sockaddr_in any = Ipv4("", port_);
            ip_mreq group{};
            ::inet_pton(AF_INET, "224.0.0.75", &group.imr_multiaddr);
            const timeval tick{0, 100000};
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
                ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0 ||
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick) != 0) {
                ::close(fd);
                return Fail(std::string("peer listener: ") + std::strerror(errno));
            }
        }
        while (!Stopping()) {
            if (kind_ == Kind::ForgedDownloading) {
                SendTo(fd, peer, Datagram(1, 1000));
                SendTo(fd, peer, Datagram(3, 1000));
                for (int k = 0; k < 10 && !Stopping(); ++k)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            std::uint8_t bytes[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t got =
                ::recvfrom(fd, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // A request (kind 1) for the file: its kind is the byte after the header words.
            const std::string text(reinterpret_cast<const char*>(bytes),
                                   got > 0 ? static_cast<std::size_t>(got) : 0);
            if (got > 25 && text.compare(0, 5, "ZELVH") == 0 && text[21] == '1' &&
                text.find(hash_) != std::string::npos) {
                from.sin_port = htons(port_);
                SendTo(fd, from, Datagram(3, 100));
                ++answered_;
            }
        }
        ::close(fd);
    }

    const std::string to_;
    const std::uint16_t port_;
    const std::string hash_;
    const Kind kind_;
    std::atomic<std::size_t> answered_{0};
};

class ZELClientPeerHoldTest : public PeerAgents,
                              public ::testing::WithParamInterface<HoldingPeer::Kind> {};

// A peer that claims to download the file B needs, and never does, makes B wait for it, but only
// within a bound that counts from B's first wait: the waiting-remote time-out (300 s, its least
// value) and the file's 100,000 bytes at the floor rate of 16,384 bytes a second (7 s). B states
// the bound when it begins to wait; reaching it takes minutes, so the peer-cache tests prove on a
// clock they move that at the bound B downloads the file itself whatever the peer sends.
TEST_P(ZELClientPeerHoldTest, APeerThatNeverFinishesItsDownloadHoldsBWithinABound) {
    const HoldingPeer peer(network->Agent(0), b->Address(), relay->AgentUdpPort(), Hex(),
                           GetParam());
    StartB({.retryAtOnce = false});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(b->WaitUntil(
        [&] {
            return b->PeersLog().find("Vornhive: File " + Hex() +
                                      " is being downloaded by peer 54321") != std::string::npos;
        },
        120s))
        << peer.Failure() << Failure();
    EXPECT_NE(b->PeersLog().find("Vornhive: File " + Hex() +
                                 " is waited for on peers for at most 307 seconds."),
              std::string::npos)
        << Failure();
    if (GetParam() == HoldingPeer::Kind::AnsweringWhenAsked) {
        EXPECT_GT(peer.Answered(), 0u);
    }
    EXPECT_EQ(FileRequests().size(), 0u) << Failure();
    EXPECT_EQ(peer.Failure(), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, ZELClientPeerHoldTest,
                         ::testing::Values(HoldingPeer::Kind::ForgedDownloading,
                                           HoldingPeer::Kind::AnsweringWhenAsked),
                         [](const ::testing::TestParamInfo<HoldingPeer::Kind>& info) {
                             return std::string(info.param == HoldingPeer::Kind::ForgedDownloading
                                                    ? "ForgedDownloading"
                                                    : "AnsweringWhenAsked");
                         });

// A peer that offers the file and then sends it a byte every 100 ms, over TLS with a certificate
// of the deployment, after a head that announces it whole: B gives it up once a response
// time-out (5 s) has brought fewer bytes than the floor rate asks, and the relay serves the file,
// its hash right, well within a minute more.
TEST_F(PeerAgents, APeerThatTricklesTheFileIsGivenUpForTheRelay) {
    std::unique_ptr<Testing::LoopbackTlsServer> server;
    std::string failed;
    std::thread([&] {
        failed = Testing::EnterNetworkNamespace(network->Agent(0));
        if (!failed.empty()) return;
        Testing::LoopbackTlsServerOptions options;
        options.role = "peer";
        options.port = relay->AgentUdpPort();
        options.trickle = std::chrono::milliseconds(100);
        try {
            server = std::make_unique<Testing::LoopbackTlsServer>(
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(cFileSize) + "\r\n\r\n" +
                    FileBytes(),
                Testing::LoopbackTlsServer::Ending::Cut, options);
        } catch (const std::exception& error) {
            failed = error.what();
        }
    }).join();
    ASSERT_EQ(failed, "");
    // The offers come from the same namespace; the trickling server holds the HTTPS port.
    const FailingPeer offers(network->Agent(0), b->Address(), relay->AgentUdpPort(), Hex(),
                             FailingPeer::Kind::OffersOnly);
    StartB({.retryAtOnce = false});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BAsksThePeerAt(a->Address(), 120s)) << offers.Failure() << Failure();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        b->WaitUntil([&] { return ReadFile(b->TestFile("got.bin")) == FileBytes(); }, 5s + 60s))
        << offers.Failure() << Failure();
    EXPECT_TRUE(b->WaitForLog(cEnded, 30s)) << Failure();
    // B took the trickle's head and was given bytes, then turned to the relay.
    EXPECT_GT(server->Asked(), 0);
    EXPECT_EQ(FileRequests().size(), 1u) << Failure();
    std::printf("B had the file from the relay %lld s after it asked the trickling peer\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
    EXPECT_EQ(offers.Failure(), "");
}

// Five downloads from a peer agent's own loopback (with the deployment's peer certificate) that
// ask to be sent one byte a second: they hold every transfer the serving agent allows, so it
// answers every other peer busy. They end when this is destroyed.
class BusyHolder : public SubnetHostThread {
public:
    BusyHolder(std::string networkNamespace, std::uint16_t port, std::string path)
        : port_(port), path_(std::move(path)) {
        Start(std::move(networkNamespace), [this] { Run(); });
    }
    ~BusyHolder() { Stop(); }

private:
    void Run() {
        std::vector<std::unique_ptr<Testing::PeerClient>> holders;
        for (int i = 0; i < 5; ++i) {
            Testing::PeerClientOptions options;
            options.role = "peer";
            options.sourceAddress = "127.0.0." + std::to_string(2 + i);
            holders.push_back(std::make_unique<Testing::PeerClient>(port_, options));
            if (!holders.back()->Connected() ||
                !holders.back()->Send("GET " + path_ +
                                      " HTTP/1.1\r\nHost: peer\r\n"
                                      "x-zel-download-bytespersecond: 1\r\n\r\n"))
                return Fail("holder " + std::to_string(i) + " did not get its download going");
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(15);
        while (!Stopping() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    const std::uint16_t port_;
    const std::string path_;
};

// A holds the file but answers busy to every attempt: B's busy answers are not counted, but once
// A has answered busy for longer than the waiting-remote time-out (300 s, its least value) B gives
// A up and the relay serves the file. Run by hand (--gtest_also_run_disabled_tests): it takes
// about seven minutes, with B asking again at the default retry interval.
TEST_F(PeerAgents, DISABLED_APeerBusyAtEveryAttemptIsGivenUpForTheRelay) {
    AFetchesTheFile({.retryAtOnce = false});
    if (HasFatalFailure()) return;
    const BusyHolder busy(network->Agent(0), relay->AgentUdpPort(), "/" + Hex());
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(busy.Failure(), "");
    StartB({.retryAtOnce = false});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BAsksThePeerAt(a->Address(), 120s)) << Failure();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(b->WaitUntil([&] { return ReadFile(b->TestFile("got.bin")) == FileBytes(); }, 600s))
        << Failure();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_GE(took, 300s);
    EXPECT_NE(b->PeersLog().find("Vornhive: Peer " + a->Address() + " has answered busy for file " +
                                 Hex() + " for more than 300 seconds."),
              std::string::npos)
        << Failure();
    // A served it once, to the relay's second fetch: B's.
    EXPECT_EQ(FileRequests().size(), 2u) << Failure();
    std::printf(
        "B had the file %lld s after it first asked A\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(took).count()));
}

// How many addresses of A's loopback flood A's server, with how many connects each.
struct FloodShape {
    int addresses;
    int perAddress;
};

class ZELClientPeerFloodTest : public PeerAgents, public ::testing::WithParamInterface<FloodShape> {
protected:
    // A thousand silent connects to A's server from addresses of A's loopback, each opened again
    // as soon as the server lets it go; waits until they crowd the server and its listen queue.
    void Flood(std::unique_ptr<Testing::ConnectFlood>& flood) {
        Testing::ConnectFloodOptions options;
        options.port = relay->AgentUdpPort();
        options.addresses = GetParam().addresses;
        options.perAddress = GetParam().perAddress;
        options.networkNamespace = network->Agent(0);
        flood = std::make_unique<Testing::ConnectFlood>(options);
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (flood->Established() < 200 && std::chrono::steady_clock::now() < end &&
               flood->Failure().empty())
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(flood->Failure(), "");
        ASSERT_GE(flood->Established(), 200u);
    }
    // A's size follows what it holds.
    std::vector<std::string> ServingEnvironment() const override {
        return WithFreedMemoryReturned(Environment());
    }
    // A's resident size once it has let the flood's last connections go.
    std::size_t SettledSize() const {
        std::this_thread::sleep_for(5s);
        return a->ResidentBytes();
    }
};

// While a thousand connects from many addresses hold A's server, B still gets the file (from A,
// which serves a peer that completes its handshake and asks, or else from the relay once B gives
// A up) within the response time-out plus a minute. A second flood of the same size grows A by
// little: what a flood takes is given back.
TEST_P(ZELClientPeerFloodTest, APeerGetsTheFileWhileAThousandConnectsHoldTheServer) {
    if (!RoomForDescriptors(4096)) GTEST_SKIP() << "too low a descriptor limit";
    AFetchesTheFile({.retryAtOnce = false});
    if (HasFatalFailure()) return;
    std::size_t ended = 0;
    {
        std::unique_ptr<Testing::ConnectFlood> flood;
        Flood(flood);
        if (HasFatalFailure()) return;
        StartB({.retryAtOnce = false});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(BAsksThePeerAt(a->Address(), 120s)) << Failure();
        EXPECT_TRUE(
            b->WaitUntil([&] { return ReadFile(b->TestFile("got.bin")) == FileBytes(); }, 5s + 60s))
            << Failure();
        EXPECT_TRUE(b->WaitForLog(cEnded, 30s)) << Failure();
        // The server let the flood's connections go as new ones came, not only at their
        // handshake time-out.
        ended = flood->EndedByServer();
        EXPECT_GT(ended, 1000u);
    }
    const std::size_t first = SettledSize();
    {
        std::unique_ptr<Testing::ConnectFlood> flood;
        Flood(flood);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(flood->WaitForEnded(ended, 120s)) << flood->EndedByServer() << " of " << ended;
    }
    const std::size_t second = SettledSize();
    EXPECT_LE(second, first + 2 * 1024 * 1024) << first << " then " << second;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ZELClientPeerFloodTest,
                         ::testing::Values(FloodShape{1000, 1}, FloodShape{200, 5}),
                         [](const ::testing::TestParamInfo<FloodShape>& info) {
                             return std::to_string(info.param.addresses) + "Addresses";
                         });

} // namespace
} // namespace PeerShareTesting
