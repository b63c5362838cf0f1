// The companion agent's channel in this form: no server runs, no session opens, and the
// quarantine state is never known, so the loop keeps its saved state.
#include "agent/net/a2a/A2AServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

TEST(A2AServer, AnswersEveryExchangeAsWithoutASession) {
    A2AServer server;
    int status = 5;
    std::string text = "kept";
    EXPECT_EQ(server.SendPassthroughNotice("quarantine on", false), A2AServer::StatusNoSession);
    EXPECT_EQ(server.GetPassthroughResponse(status, text), A2AServer::StatusNoSession);
    EXPECT_EQ(server.SendSyncRemediationNotice(std::vector<std::uint8_t>{1, 2}),
              A2AServer::StatusNoSession);
    EXPECT_EQ(server.GetSyncRemediationResponse(status), A2AServer::StatusNoSession);
    EXPECT_EQ(server.SendEdrAgentReset(), A2AServer::StatusNoSession);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(server.FoundMatchedSession("product-a"));
    EXPECT_EQ(server.GetEffectiveInterfaceVersionMin(), 0u);
    EXPECT_EQ(server.GetEffectiveInterfaceVersionMax(), 0u);
}

TEST(A2AServer, TheQuarantineModeIsTheRecordsFirstWord) {
    A2AServer server;
    const std::int32_t record[] = {2, 0};
    EXPECT_EQ(server.GetQuarantineMode(record), 2);
    const std::int32_t other[] = {1, 3};
    EXPECT_EQ(server.GetQuarantineMode(other), 1);
    EXPECT_EQ(server.GetQuarantineMode(nullptr), -1);
}

} // namespace
