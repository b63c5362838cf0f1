// The companion-agent commands over a context that stands in for the companion: it answers -1024
// (no answer yet) and then a result. The quarantine notice's channels, the undo request after a
// failed isolation, the channel limit, pass-through requests, and the parent relay's channels.
#include "agent/actions/script/QuarantineNotice.h"
#include "agent/actions/script/tests/CommandFixture.h"
#include "foundation/io/net/IPAddressText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

class CompanionCommandsTest : public Testing::CommandFixture {
protected:
    CompanionCommandsTest() { context.matchedSession = true; }
    ~CompanionCommandsTest() override { command.ResetAllDoQuarantineStates(); }
    bool Pass(const std::string& line) {
        context.calls.clear();
        return Run(line);
    }
    bool Sent(const std::string& text) const {
        return std::find(context.calls.begin(), context.calls.end(),
                         "DoSendQuarantineNotice:" + text) != context.calls.end();
    }
};

TEST_F(CompanionCommandsTest, AnUnknownProductSendsNothing) {
    context.matchedSession = false;
    EXPECT_FALSE(Pass("quarantine product-x -all"));
    EXPECT_EQ(command.waitExitCode, -1025);
    EXPECT_EQ(log.lines.back(), "Command failed (Unrecognized Product ID. )|product-x|5|84|0");
    EXPECT_FALSE(Pass("agent interface product-x scan now"));
    EXPECT_EQ(command.waitExitCode, -1025);
    for (const std::string& call : context.calls)
        EXPECT_EQ(call.find("Send"), std::string::npos) << call;
}

TEST_F(CompanionCommandsTest, IsolationWithOneChannelWaitsForTheAnswer) {
    EXPECT_TRUE(Pass("quarantine product-x -all in \"8080 tcp 10.0.0.5\""));
    EXPECT_TRUE(reexecute);
    EXPECT_TRUE(Sent("quarantine -all in \"8080 tcp 10.0.0.5\""));
    ASSERT_NE(context.lastNotice, nullptr);
    const auto& notice = *static_cast<const QuarantineNotice*>(context.lastNotice);
    EXPECT_EQ(notice.mode, 2u);
    ASSERT_EQ(notice.count, 1u);
    EXPECT_EQ(notice.channels[0].flags, 0x4);
    EXPECT_EQ(notice.channels[0].port, 8080);
    const std::uint8_t address[16] = {10, 0, 0, 5};
    EXPECT_EQ(std::memcmp(notice.channels[0].address, address, 16), 0);
    context.a2aResult = -1024;
    EXPECT_TRUE(Pass("quarantine product-x -all in \"8080 tcp 10.0.0.5\""));
    EXPECT_TRUE(reexecute);
    context.a2aResult = 0;
    EXPECT_TRUE(Pass("quarantine product-x -all in \"8080 tcp 10.0.0.5\""));
    EXPECT_FALSE(reexecute);
    EXPECT_EQ(log.lines.back(), "Command succeeded (GetQuarantineResponse returned success)|"
                                "product-x -all in \"8080 tcp 10.0.0.5\"|5|84|0");
    EXPECT_NE(std::find(context.calls.begin(), context.calls.end(), "ForceRelaySelectCommand"),
              context.calls.end());
}

TEST_F(CompanionCommandsTest, ChannelTextFailures) {
    const struct {
        std::string channel;
        std::string reason;
    } cases[] = {
        {"00 tcp 10.0.0.5", "Illegal Port value."},
        {"1234567 tcp 10.0.0.5", "Illegal Port value."},
        {"65536 tcp 10.0.0.5", "Illegal Port value."},
        {"-1 tcp 10.0.0.5", "Illegal Port value."},
        {"", "Illegal Port value."},
        {"80 sctp 10.0.0.5", "Unrecognized protocol. "},
        {"80 udp 10.0.0", "Unrecognized address format."},
        {"80 udp", "Unrecognized address format."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Pass("quarantine product-x -all in \"" + c.channel + "\"")) << c.channel;
        EXPECT_EQ(command.waitExitCode, -1030) << c.channel;
        EXPECT_EQ(log.lines.back().rfind("Command failed (" + c.reason + ")|", 0), 0u)
            << log.lines.back();
        EXPECT_FALSE(Sent("quarantine -all in \"" + c.channel + "\""));
    }
    EXPECT_FALSE(Pass("quarantine product-x -sideways"));
    EXPECT_EQ(log.lines.back(), "Command failed (Unrecognized mode type. )|-sideways|5|84|0");
    EXPECT_FALSE(Pass("quarantine product-x -all up \"80 tcp 10.0.0.5\""));
    EXPECT_EQ(log.lines.back(), "Command failed (Unrecognized direction. )|up|5|84|0");
    // Port "0" is accepted.
    EXPECT_TRUE(Pass("quarantine product-x -all out \"0 udp ::1\""));
}

// Channel texts that are far too long or hold a NUL are refused like any bad channel: exit code
// -1030, the failure echo, nothing sent to the companion.
TEST_F(CompanionCommandsTest, OverLongAndNulHoldingChannelTexts) {
    const std::string nul(1, '\0');
    const struct {
        std::string channel;
        std::string reason;
    } cases[] = {
        {"80" + nul + " tcp 10.0.0.5", "Illegal Port value."},
        {nul + "80 tcp 10.0.0.5", "Illegal Port value."},
        {std::string(100000, '8') + " tcp 10.0.0.5", "Illegal Port value."},
        {"80 tc" + nul + "p 10.0.0.5", "Unrecognized protocol. "},
        {"80 " + std::string(100000, 't') + " 10.0.0.5", "Unrecognized protocol. "},
        {"80 tcp 10.0.0.5" + nul, "Unrecognized address format."},
        {"80 tcp 10.0" + nul + ".0.5", "Unrecognized address format."},
        {"80 tcp " + std::string(100000, '1'), "Unrecognized address format."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel.substr(0, 40));
        context.calls.clear();
        EXPECT_FALSE(Pass("quarantine product-x -all in \"" + c.channel + "\""));
        EXPECT_EQ(command.waitExitCode, -1030);
        EXPECT_EQ(log.lines.back().rfind("Command failed (" + c.reason + ")|", 0), 0u)
            << log.lines.back().substr(0, 120);
        for (const std::string& call : context.calls)
            EXPECT_EQ(call.rfind("Send", 0), std::string::npos) << call.substr(0, 80);
    }
}

TEST_F(CompanionCommandsTest, TheSevenHundredSixtyEighthChannelIsRefused) {
    std::string channels;
    for (int i = 0; i < 767; ++i)
        channels += " in \"80 tcp 10.0.0.5\"";
    EXPECT_TRUE(Pass("quarantine product-x -all" + channels));
    command.ResetAllDoQuarantineStates();
    EXPECT_FALSE(Pass("quarantine product-x -all" + channels + " in \"80 tcp 10.0.0.5\""));
    EXPECT_EQ(command.waitExitCode, -1032);
    EXPECT_EQ(log.lines.back().rfind("Command failed (Number of Control Channels exceeded.)|", 0),
              0u);
}

TEST_F(CompanionCommandsTest, AFailedIsolationIsUndoneAndStillFails) {
    EXPECT_TRUE(Pass("quarantine product-x -all"));
    // The companion fails with mode 0: the undo request follows.
    context.agentStatus = 5;
    context.quarantineState = 0;
    EXPECT_TRUE(Pass("quarantine product-x -all"));
    EXPECT_TRUE(reexecute);
    EXPECT_TRUE(Pass("quarantine product-x -all"));
    EXPECT_TRUE(Sent("quarantine -off"));
    context.agentStatus = 0;
    EXPECT_FALSE(Pass("quarantine product-x -all"));
    EXPECT_EQ(command.waitExitCode, 5);
    EXPECT_EQ(log.lines.back(),
              "Command failed (GetQuarantineResponse() Agent Failure: result 5, mode 0)|"
              "product-x -all|5|84|0");
}

TEST_F(CompanionCommandsTest, AFailedLiftFollowedByAGoodUndoSucceeds) {
    EXPECT_TRUE(Pass("quarantine product-x -off"));
    context.agentStatus = 3;
    EXPECT_TRUE(Pass("quarantine product-x -off"));
    EXPECT_TRUE(Pass("quarantine product-x -off"));
    context.agentStatus = 0;
    EXPECT_TRUE(Pass("quarantine product-x -off"));
    EXPECT_FALSE(reexecute);
}

TEST_F(CompanionCommandsTest, AgentInterfacePassesThePayloadThrough) {
    EXPECT_TRUE(Pass("agent interface product-x scan now"));
    EXPECT_TRUE(reexecute);
    EXPECT_NE(std::find(context.calls.begin(), context.calls.end(),
                        "SendPassthroughNotice:scan now,false"),
              context.calls.end());
    context.a2aResult = -1024;
    EXPECT_TRUE(Pass("agent interface product-x scan now"));
    EXPECT_TRUE(reexecute);
    context.a2aResult = 0;
    context.passthroughText = "done";
    EXPECT_TRUE(Pass("agent interface product-x scan now"));
    EXPECT_FALSE(reexecute);
    EXPECT_EQ(log.lines.back(), "Command succeeded (GetPassthroughResponse returned success: "
                                "done)|product-x scan now|5|85|0");
}

TEST_F(CompanionCommandsTest, ResetAsksTheCompanionAndSucceeds) {
    context.a2aResult = 7;
    EXPECT_TRUE(Pass("reset a2a agent"));
    EXPECT_EQ(context.calls.back(), "ResetA2AAgent");
}

TEST(ParentRelayChannelTest, ThreeChannelsPerAddressUpToTheLimit) {
    auto notice = std::make_unique<QuarantineNotice>();
    std::memset(notice.get(), 0, sizeof(QuarantineNotice));
    EXPECT_EQ(AddChannelForParentRelayCallback(nullptr, TextToIPAddress(ConstData("10.0.0.5")), 1),
              -1);
    EXPECT_EQ(AddChannelForParentRelayCallback(notice.get(), TextToIPAddress(ConstData("10.0.0.5")),
                                               52311),
              0);
    ASSERT_EQ(notice->count, 3u);
    EXPECT_EQ(notice->channels[0].flags, 0x6);
    EXPECT_EQ(notice->channels[1].flags, 0x8);
    EXPECT_EQ(notice->channels[2].flags, 0x4);
    EXPECT_EQ(notice->channels[0].port, 52311);
    const std::uint8_t ipv4[16] = {10, 0, 0, 5};
    EXPECT_EQ(std::memcmp(notice->channels[0].address, ipv4, 16), 0);
    EXPECT_EQ(
        AddChannelForParentRelayCallback(notice.get(), TextToIPAddress(ConstData("fe80::1")), 1),
        0);
    EXPECT_EQ(notice->channels[3].flags, 0x7);
    notice->count = 766;
    EXPECT_EQ(
        AddChannelForParentRelayCallback(notice.get(), TextToIPAddress(ConstData("10.0.0.5")), 1),
        -1);
    EXPECT_EQ(notice->count, 766u);
    notice->count = 765;
    EXPECT_EQ(
        AddChannelForParentRelayCallback(notice.get(), TextToIPAddress(ConstData("10.0.0.5")), 1),
        0);
}

} // namespace
