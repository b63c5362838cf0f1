// The companion agent's channel in this form: no server runs, no session opens, and the
// quarantine state is never known, so the loop keeps its saved state.
#include "agent/net/a2a/A2AServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(A2AServer, BeforeItsStartItHasNoSessionAndNeverKnowsTheQuarantineState) {
    A2AServer server;
    EXPECT_FALSE(server.IsNewSession());
    EXPECT_FALSE(server.IsNewPipeOpenFailed());
    EXPECT_EQ(server.GetPipeOpenError(), 14);
    EXPECT_EQ(server.SendNotify(true, 1, std::string(384, 'n')), A2AServer::StatusNoSession);
    // The length is checked before the session.
    EXPECT_EQ(server.SendNotify(true, 1, std::string(385, 'n')), A2AServer::StatusInvalidArgument);
    EXPECT_EQ(server.SendPushNotification(std::string(65, 'n'), ""),
              A2AServer::StatusInvalidArgument);
    EXPECT_EQ(server.SendPushNotification("name", std::string(257, 'd')),
              A2AServer::StatusInvalidArgument);
    EXPECT_EQ(server.GetQuarantineState(nullptr, nullptr), A2AServer::StatusNoSession);
    std::uint32_t status = 7, state = 8;
    EXPECT_EQ(server.GetQuarantineState(&status, &state), A2AServer::StatusNoSession);
    EXPECT_EQ(status, 7u);
    EXPECT_EQ(state, 8u);
    EXPECT_EQ(server.GetQuarantineLastExitCode(), A2AServer::StatusNoSession);
    EXPECT_FALSE(server.IsQuarantineEnabled());
    EXPECT_FALSE(server.IsSyncRemediationEnabled());

    EXPECT_FALSE(server.IsStopRequested());
    server.RequestStop();
    EXPECT_TRUE(server.IsStopRequested());
}

TEST(A2AServer, QuarantineModeTexts) {
    const std::pair<std::uint32_t, const char*> cases[] = {{0, "Off"},
                                                           {1, "Tarnel"},
                                                           {2, "All"},
                                                           {3, "Undefined state(mode)"},
                                                           {7, "Undefined state(mode)"}};
    for (const auto& [mode, text] : cases)
        EXPECT_STREQ(A2AServer::TranslateQuarantineModeToState(mode), text) << mode;
}

// Over this system's endpoint: the failed open is logged once, a connect is tried after each
// pause, and the failure is reported once, until the first clear.
TEST(A2AServer, OverThisSystemsEndpointNoSessionEverOpens) {
    std::mutex lock;
    std::vector<std::string> lines;
    UnixPlatform::A2AWaitEvents events;
    A2AServer* started = nullptr;
    int pauses = 0;
    int errorInFirstPause = 0, errorInThirdPause = 0;
    bool failedOnce = false;
    std::promise<void> done;
    A2AThread::Setup setup;
    setup.events = &events;
    setup.pause = [&] {
        ++pauses;
        if (pauses == 1) {
            errorInFirstPause = started->GetPipeOpenError();
            failedOnce = started->IsNewPipeOpenFailed() && !started->IsNewPipeOpenFailed();
        }
        if (pauses == 3) {
            errorInThirdPause = started->GetPipeOpenError();
            done.set_value();
            return true;
        }
        return false;
    };
    A2AServer server(
        [&](const std::string& line) {
            const std::lock_guard<std::mutex> hold(lock);
            lines.push_back(line);
        },
        setup);
    started = &server;
    std::vector<std::string> agentLines;
    server.SetAgentLog([&](const std::string& line) { agentLines.push_back(line); });
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(agentLines, std::vector<std::string>{"A2AServer::Start()."});
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    server.RequestStop();
    EXPECT_EQ(errorInFirstPause, 26);
    EXPECT_TRUE(failedOnce);
    EXPECT_EQ(errorInThirdPause, 14);
    EXPECT_FALSE(server.IsNewPipeOpenFailed());
    EXPECT_FALSE(server.IsNewSession());
    EXPECT_EQ(server.SendNotify(false, 3, "12345"), A2AServer::StatusNoSession);
    const auto count = [&](const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    EXPECT_EQ(count("A2AThread: Pipe open failed: 26."), 1);
    EXPECT_EQ(count("A2AThread: Pipe error 26, resetting connection."), 1);
    EXPECT_EQ(count("A2AThread: Pipe Thread stopping."), 1);
    EXPECT_EQ(lines.front(), "A2AThread: (A2AMainThread thread (");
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
