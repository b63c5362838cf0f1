// The companion agent's channel in this form: no server runs, no session opens, and the
// quarantine state is never known, so the loop keeps its saved state.
#include "agent/net/a2a/A2AServer.h"

#include <gtest/gtest.h>

namespace {

TEST(A2AServer, HasNoSessionAndNeverKnowsTheQuarantineState) {
    A2AServer server;
    EXPECT_FALSE(server.Start());
    EXPECT_FALSE(server.IsNewSession());
    EXPECT_FALSE(server.IsNewPipeOpenFailed());
    server.SendComputerNameChangeNotice(true, "host");
    server.SendComputerIdChangeNotice(true, "12");
    server.SendRelaySelectNotice(true, "relay:52311");
    EXPECT_NE(server.GetQuarantineState(nullptr, nullptr), 0);
    std::uint32_t status = 7, state = 8;
    EXPECT_NE(server.GetQuarantineState(&status, &state), 0);
    EXPECT_EQ(status, 7u);
    EXPECT_EQ(state, 8u);
    EXPECT_FALSE(server.IsQuarantineEnabled());
    EXPECT_FALSE(server.IsSyncRemediationEnabled());

    EXPECT_FALSE(server.IsStopRequested());
    server.RequestStop();
    EXPECT_TRUE(server.IsStopRequested());
}

} // namespace
