// The persistent connection end to end: the program, with the persistent connection enabled,
// against a relay that entitles it at registration. Sixty seconds after registering the agent
// opens the connection over TLS with its persistent request; the relay's heartbeats and a notice
// written on the open stream reach the service loop, and the relay's close of the stream sends
// the connection back to reopening.
#include "agent/client/tests/ProgramFixture.h"

namespace {

using namespace ProgramTesting;

class ZELClientPersistentTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        options.serveArguments = {"--set", "persistent=0", "--set", "persistent-heartbeat=2"};
        return options;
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

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPersistentTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
