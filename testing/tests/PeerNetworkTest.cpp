// The peer network fixture: the agents' namespaces reach each other and the hub, by TCP and by
// multicast, and nothing beyond the subnet; the host's namespace gains nothing; a program run in
// the private folders enters a namespace by name; the relay runs in the hub and takes its
// control commands from outside; the destructor ends what runs in the namespaces and deletes
// them.
#include "testing/PeerNetwork.h"

#include "testing/ChildProcess.h"
#include "testing/Fixtures.h"
#include "testing/LoopbackRelay.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Testing::PeerNetwork;

// Socket probes run inside a namespace: each prints one line of what it saw.
const char* const cProbe = R"(
import socket, struct, sys
role = sys.argv[1]
if role == "listen":
    s = socket.socket(); s.bind((sys.argv[2], int(sys.argv[3]))); s.listen(1)
    print("ready", flush=True)
    c, peer = s.accept(); c.sendall(b"hello"); print("accepted", peer[0], flush=True)
elif role == "connect":
    try:
        s = socket.create_connection((sys.argv[2], int(sys.argv[3])), timeout=5)
        print("ok", s.recv(5).decode(), flush=True)
    except OSError as e:
        print("error", e.errno, flush=True)
elif role == "get":
    s = socket.create_connection((sys.argv[2], int(sys.argv[3])), timeout=10)
    s.sendall(("GET " + sys.argv[4] + " HTTP/1.0\r\n\r\n").encode())
    print(s.makefile("rb").readline().decode().strip(), flush=True)
elif role == "mreceive":
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("", int(sys.argv[2])))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                 struct.pack("4s4s", socket.inet_aton("224.0.0.75"), socket.inet_aton("0.0.0.0")))
    s.settimeout(30)
    print("ready", flush=True)
    data, peer = s.recvfrom(100)
    print("got", data.decode(), "from", peer[0], flush=True)
elif role == "msend":
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.sendto(b"probe", ("224.0.0.75", int(sys.argv[2])))
    print("sent", flush=True)
)";

std::string ReadIfThere(const std::string& path) {
    try {
        return Testing::ReadWholeFile(path);
    } catch (const std::runtime_error&) {
        return {};
    }
}

bool WaitForText(const std::string& path, const std::string& text,
                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ReadIfThere(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool Exists(const std::string& name) {
    struct stat status {};
    return ::stat(("/run/netns/" + name).c_str(), &status) == 0;
}

class PeerNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!PeerNetwork::Available(why)) GTEST_SKIP() << why;
        probe = work.WriteFile("probe.py", cProbe);
    }
    std::vector<std::string> Probe(const std::string& name,
                                   const std::vector<std::string>& arguments) const {
        std::vector<std::string> command = {ZEL_PYTHON3, probe};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return PeerNetwork::InNamespace(name, command);
    }
    // Runs a probe to its end; its output.
    std::string RunProbe(const std::string& name, const std::vector<std::string>& arguments) {
        const std::string output = work.Child("run" + std::to_string(++runs));
        const int status = Testing::RunProgram(Probe(name, arguments),
                                               Testing::ServiceEnvironment("C"), output, 60s);
        EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadIfThere(output);
        return ReadIfThere(output);
    }
    // Agent `from` connects by TCP to agent `to`, which sees it come from `from`'s address.
    void ExpectConnects(const PeerNetwork& network, int from, int to) {
        const std::string listening = work.Child("listening" + std::to_string(++runs));
        const std::string address = PeerNetwork::AgentAddress(to);
        Testing::ChildProcess listener(Probe(network.Agent(to), {"listen", address, "40001"}),
                                       Testing::ServiceEnvironment("C"), listening);
        ASSERT_TRUE(WaitForText(listening, "ready", 30s)) << ReadIfThere(listening);
        EXPECT_EQ(RunProbe(network.Agent(from), {"connect", address, "40001"}), "ok hello\n");
        EXPECT_TRUE(WaitForText(listening, "accepted " + PeerNetwork::AgentAddress(from), 30s))
            << ReadIfThere(listening);
    }
    // The host namespace's interfaces, addresses and routes, as the ip program lists them.
    std::string HostNetwork() {
        std::string text;
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{ZEL_IP_PROGRAM, "-o", "link"},
              std::vector<std::string>{ZEL_IP_PROGRAM, "-o", "addr"},
              std::vector<std::string>{ZEL_IP_PROGRAM, "route"}}) {
            const std::string output = work.Child("host" + std::to_string(++runs));
            Testing::RunProgram(command, Testing::ServiceEnvironment("C"), output, 30s);
            text += ReadIfThere(output);
        }
        return text;
    }

    Testing::TemporaryFolder work;
    std::string probe;
    int runs = 0;
};

TEST_F(PeerNetworkTest, TheAgentsReachEachOtherAndTheHubAndNothingElse) {
    const std::string before = HostNetwork();
    PeerNetwork network(2);
    for (const std::string& name : {network.Hub(), network.Agent(0), network.Agent(1)}) {
        EXPECT_TRUE(Exists(name)) << name;
        EXPECT_NE(name.find(std::to_string(::getpid())), std::string::npos) << name;
        EXPECT_NE(ReadIfThere(Testing::PeerNetworkRecordFile()).find(name + "\n"),
                  std::string::npos)
            << name;
    }
    EXPECT_EQ(PeerNetwork::AgentAddress(1), "10.77.0.2");

    // TCP from one agent to the other, and to the hub's address.
    ExpectConnects(network, 0, 1);
    const std::string hubListening = work.Child("hub-listening");
    Testing::ChildProcess hub(Probe(network.Hub(), {"listen", PeerNetwork::cHubAddress, "40002"}),
                              Testing::ServiceEnvironment("C"), hubListening);
    ASSERT_TRUE(WaitForText(hubListening, "ready", 30s)) << ReadIfThere(hubListening);
    EXPECT_EQ(RunProbe(network.Agent(1), {"connect", PeerNetwork::cHubAddress, "40002"}),
              "ok hello\n");

    // A multicast datagram of one agent reaches the other through the bridge.
    const std::string receiving = work.Child("receiving");
    Testing::ChildProcess receiver(Probe(network.Agent(1), {"mreceive", "40003"}),
                                   Testing::ServiceEnvironment("C"), receiving);
    ASSERT_TRUE(WaitForText(receiving, "ready", 30s)) << ReadIfThere(receiving);
    // A port of the bridge may still be coming up: a few sends, a second apart.
    for (int i = 0; i < 10 && !WaitForText(receiving, "got", 1s); ++i)
        RunProbe(network.Agent(0), {"msend", "40003"});
    EXPECT_NE(ReadIfThere(receiving).find("got probe from 10.77.0.1"), std::string::npos)
        << ReadIfThere(receiving);

    // Nothing beyond the subnet: no default route, and the host's loopback is not theirs.
    const int host = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(host, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(host, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(host, 1), 0);
    ASSERT_EQ(::getsockname(host, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string hostPort = std::to_string(ntohs(address.sin_port));
    EXPECT_EQ(RunProbe(network.Agent(0), {"connect", "127.0.0.1", hostPort}),
              "error " + std::to_string(ECONNREFUSED) + "\n");
    ::close(host);
    EXPECT_EQ(RunProbe(network.Agent(0), {"connect", "192.0.2.1", "80"}),
              "error " + std::to_string(ENETUNREACH) + "\n");
    EXPECT_EQ(RunProbe(network.Hub(), {"connect", "192.0.2.1", "80"}),
              "error " + std::to_string(ENETUNREACH) + "\n");

    EXPECT_EQ(HostNetwork(), before);
}

// A subnet of 32 agents: the last reaches the first; a 33rd is refused.
TEST_F(PeerNetworkTest, ThirtyTwoAgentsShareTheSubnet) {
    EXPECT_THROW(PeerNetwork(PeerNetwork::cMostAgents + 1), std::invalid_argument);
    PeerNetwork network(PeerNetwork::cMostAgents);
    ASSERT_EQ(network.Agents(), 32);
    EXPECT_EQ(PeerNetwork::AgentAddress(31), "10.77.0.32");
    ExpectConnects(network, 31, 0);
}

// The cleanup step deletes every namespace a record names, the hub and agents past the tenth
// alike, and empties the record.
TEST_F(PeerNetworkTest, TheCleanupDeletesEveryNamespaceOfARecord) {
    PeerNetwork network(12);
    std::string record;
    std::vector<std::string> names = {network.Hub()};
    for (int i = 0; i < network.Agents(); ++i)
        names.push_back(network.Agent(i));
    for (const std::string& name : names)
        record += name + "\n";
    const std::string path = work.WriteFile("record", record);
    const std::string output = work.Child("cleanup.out");
    const int status = Testing::RunProgram(
        {ZEL_PYTHON3, Testing::SourcePath("testing/peer-network-cleanup"), path, ZEL_IP_PROGRAM},
        Testing::ServiceEnvironment("C"), output, 120s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadIfThere(output);
    for (const std::string& name : names)
        EXPECT_FALSE(Exists(name)) << name << "\n" << ReadIfThere(output);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The destructor ends what runs in the namespaces, a program that ignores SIGTERM 10 s later by
// SIGKILL, then deletes the namespaces.
TEST_F(PeerNetworkTest, TheDestructorEndsItsProcessesThenDeletesTheNamespaces) {
    auto network = std::make_unique<PeerNetwork>(2);
    const std::vector<std::string> names = {network->Hub(), network->Agent(0), network->Agent(1)};
    const std::string output = work.Child("output");
    Testing::ChildProcess sleeper(
        PeerNetwork::InNamespace(network->Agent(0), {"/bin/sleep", "600"}),
        Testing::ServiceEnvironment("C"), output);
    Testing::ChildProcess stubborn(
        PeerNetwork::InNamespace(network->Hub(),
                                 {ZEL_PYTHON3, "-c",
                                  "import signal, time; signal.signal(signal.SIGTERM, "
                                  "signal.SIG_IGN); print('ready', flush=True); time.sleep(600)"}),
        Testing::ServiceEnvironment("C"), output);
    ASSERT_TRUE(WaitForText(output, "ready", 30s)) << ReadIfThere(output);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (network->Processes(network->Agent(0)).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(network->Processes(network->Agent(0)), std::vector<pid_t>{sleeper.Pid()});

    network.reset();
    const std::optional<int> slept = sleeper.Wait(5s);
    const std::optional<int> held = stubborn.Wait(5s);
    ASSERT_TRUE(slept && held);
    EXPECT_EQ(Testing::DescribeWaitStatus(*slept), "signal 15");
    EXPECT_EQ(Testing::DescribeWaitStatus(*held), "signal 9");
    for (const std::string& name : names)
        EXPECT_FALSE(Exists(name)) << name;
}

// A program run in the private folders can be put in a namespace by its name; a name that is no
// plain name, or names no namespace, stops the run with the reason.
TEST_F(PeerNetworkTest, AProgramInThePrivateFoldersRunsInTheNamespaceNamed) {
    PeerNetwork network(1);
    Testing::TemporaryFolder varOpt, etcOpt;
    varOpt.WriteFile("marker", "var-opt");
    Testing::OptFoldersInvocation invocation;
    invocation.varOpt = varOpt.Path();
    invocation.etcOpt = etcOpt.Path();
    invocation.networkNamespace = network.Agent(0);
    invocation.arguments = {"-o", "addr"};
    const Testing::OptFoldersRun run = Testing::RunInPrivateOptFolders(ZEL_IP_PROGRAM, invocation);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("inet 10.77.0.1/24"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("10.77.0.254"), std::string::npos) << run.out;
    invocation.arguments = {"/var/opt/marker"};
    EXPECT_EQ(Testing::RunInPrivateOptFolders("/bin/cat", invocation).out, "var-opt");

    struct Case {
        std::string name;
        const char* error;
    };
    const Case cases[] = {
        {"../" + network.Agent(0), "not a network namespace name"},
        {network.Agent(0) + "/x", "not a network namespace name"},
        {network.Agent(0) + "-none", "opening /run/netns/"},
    };
    for (const Case& c : cases) {
        invocation.networkNamespace = c.name;
        const Testing::OptFoldersRun refused =
            Testing::RunInPrivateOptFolders("/bin/cat", invocation);
        EXPECT_EQ(refused.status, 127) << c.name;
        EXPECT_NE(refused.err.find(c.error), std::string::npos) << c.name << ": " << refused.err;
        EXPECT_EQ(refused.out, "") << c.name;
    }
}

// The relay in the hub: it answers on the hub's address, the deployment's settings name it as the
// agent's relay, and its control commands come through its socket from this namespace.
TEST_F(PeerNetworkTest, TheRelayRunsInTheHubWithItsControlCommandsFromOutside) {
    PeerNetwork network(1);
    Testing::LoopbackRelayOptions options;
    options.networkNamespace = network.Hub();
    options.address = PeerNetwork::cHubAddress;
    Testing::LoopbackRelay relay(options);
    EXPECT_EQ(relay.Url("/x"), "http://10.77.0.254:" + std::to_string(relay.Port()) + "/x");
    EXPECT_NE(
        Testing::ReadWholeFile(relay.SettingsPath())
            .find("\"http://10.77.0.254:" + std::to_string(relay.Port()) + "/tnmirror/downloads\""),
        std::string::npos);
    EXPECT_EQ(RunProbe(network.Agent(0), {"get", PeerNetwork::cHubAddress,
                                          std::to_string(relay.Port()), "/sites/actionsite"}),
              "HTTP/1.0 200 OK\n");
    const std::vector<Testing::RelayRequest> requests = relay.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().path, "/sites/actionsite");
    EXPECT_EQ(requests.front().status, 200);
}

} // namespace
