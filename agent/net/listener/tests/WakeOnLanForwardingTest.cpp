// Wake-on-LAN forwarding: pacing, table sizing, requests and other forwarders' packets, the
// magic packet's bytes and the debug lines.
#include "agent/net/listener/WakeOnLanForwarding.h"

#include "agent/net/listener/tests/ListenerDoubles.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

const Instant start(1700000000000000LL);

ClientWOLForwardingParameters Parameters(std::uint8_t prefix, std::uint32_t rate = 10) {
    ClientWOLForwardingParameters parameters;
    parameters.enabled = true;
    parameters.debugLogging = true;
    parameters.ownAddress = IPAddressUnified(10, 1, 0, 20);
    parameters.subnetMask = IPAddressUnified(false, true).createSubnetMask(prefix);
    parameters.subnetAddress = parameters.ownAddress.maskThisAddress(parameters.subnetMask, false);
    parameters.packetsPerSecond = rate;
    return parameters;
}

std::vector<std::uint8_t> Macs(std::initializer_list<std::uint64_t> macs) {
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t mac : macs) {
        for (int shift = 40; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(mac >> shift));
    }
    bytes.resize(6 * 20);
    return bytes;
}

class ForwardingTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        logger.Configure(true, &ioMan);
        activity.Initialize(Parameters(24), true, start);
    }
    IPSubnetUnified OwnSubnet() { return IPSubnetUnified(IPAddressUnified(10, 1, 0, 0), 24); }

    RecordingIOMan ioMan;
    WOLActivityLogger logger;
    WOLActivity activity;
};

} // namespace

TEST(RateLimiterTest, SetClampsTheRateAndDerivesDrainAndTick) {
    struct Case {
        std::uint32_t given, rate, drain;
        std::int64_t tick;
    } const cases[] = {{0, 1, 1, 1000000},
                       {250, 100, 10, 10000},
                       {15, 15, 1, 66666},
                       {100, 100, 10, 10000},
                       {10, 10, 1, 100000}};
    for (const Case& c : cases) {
        RateLimiter limiter;
        limiter.count = 7;
        limiter.delay = true;
        limiter.Set(c.given, start);
        EXPECT_EQ(limiter.rate, c.rate) << c.given;
        EXPECT_EQ(limiter.drain, c.drain) << c.given;
        EXPECT_EQ(limiter.tickInterval.Microseconds(), c.tick) << c.given;
        EXPECT_EQ(limiter.count, 0u);
        EXPECT_FALSE(limiter.delay);
        EXPECT_EQ(limiter.lastActivity, start);
    }
}

TEST(RateLimiterTest, DelayHoldsSendingForOneMinuteOfQuiet) {
    RateLimiter limiter;
    limiter.Set(10, start);
    EXPECT_TRUE(limiter.Sending(start));
    limiter.delay = true;
    EXPECT_FALSE(limiter.Sending(start + TimeInterval::Second() * 59));
    EXPECT_TRUE(limiter.Sending(start + TimeInterval::Minute()));
    EXPECT_FALSE(limiter.delay);
}

TEST(WOLActivityTest, TableSizeFollowsTheMaskUpTo1023) {
    struct Case {
        std::uint8_t prefix;
        std::uint32_t capacity;
    } const cases[] = {{24, 255}, {16, 1023}, {22, 1023}, {23, 511}, {30, 3}};
    for (const Case& c : cases) {
        WOLActivity activity;
        EXPECT_FALSE(activity.IsForwarding());
        activity.Initialize(Parameters(c.prefix), false, start);
        EXPECT_TRUE(activity.IsForwarding());
        EXPECT_EQ(activity.Capacity(), c.capacity) << int(c.prefix);
    }
}

TEST_F(ForwardingTest, UnchangedParametersKeepTheTableAndAChangeEmptiesIt) {
    const auto macs = Macs({0x0a0b0c0d0e0fULL});
    activity.ProcessWolfPacket(start, 20, OwnSubnet(), 1, macs.data(), logger);
    activity.Initialize(Parameters(24), true, start);
    EXPECT_EQ(activity.EntryCount(), 1u);
    activity.Initialize(Parameters(24, 11), true, start);
    EXPECT_EQ(activity.EntryCount(), 0u);
    EXPECT_EQ(activity.BroadcastAddress(), IPAddressUnified(10, 1, 0, 255));
}

TEST_F(ForwardingTest, RequestsAddPendingEntriesOnceAndOnlyForOurSubnet) {
    const auto macs = Macs({0x001122334455ULL, 0x0000000000aaULL});
    activity.ProcessWolfPacket(start, 20, OwnSubnet(), 2, macs.data(), logger);
    EXPECT_EQ(activity.EntryCount(), 2u);
    EXPECT_EQ(activity.PendingCount(), 2u);
    EXPECT_TRUE(ioMan.LoggedEnding(": Recv wolf packet(add) 00-11-22-33-44-55, pending."));
    activity.ProcessWolfPacket(start, 20, OwnSubnet(), 1, macs.data(), logger);
    EXPECT_TRUE(
        ioMan.LoggedEnding(": Recv wolf packet(already in table) 00-11-22-33-44-55, pending."));
    EXPECT_EQ(activity.EntryCount(), 2u);

    const auto other = Macs({0x665544332211ULL});
    activity.ProcessWolfPacket(start, 20, OwnSubnet(), 21, other.data(), logger);
    activity.ProcessWolfPacket(start, 19, OwnSubnet(), 1, other.data(), logger);
    activity.ProcessWolfPacket(start, 20, IPSubnetUnified(IPAddressUnified(10, 2, 0, 0), 24), 1,
                               other.data(), logger);
    activity.ProcessWolfPacket(start, 20, IPSubnetUnified(IPAddressUnified(10, 1, 0, 0), 23), 1,
                               other.data(), logger);
    EXPECT_EQ(activity.EntryCount(), 2u);
}

TEST_F(ForwardingTest, AFullTableDropsNewAddresses) {
    activity.Initialize(Parameters(30), true, start);
    const auto macs = Macs({1, 2, 3, 4});
    activity.ProcessWolfPacket(start, 20, IPSubnetUnified(IPAddressUnified(10, 1, 0, 20), 30), 4,
                               macs.data(), logger);
    EXPECT_EQ(activity.EntryCount(), 3u);
    EXPECT_TRUE(ioMan.LoggedEnding(": Recv wolf packet(ignore table full)."));
}

TEST_F(ForwardingTest, OwnMagicPacketIsIgnoredAndDoesNotCount) {
    const auto macs = Macs({0x001122334455ULL});
    activity.ProcessMagicPacket(start, IPAddressUnified(10, 1, 0, 20), macs.data(), logger);
    EXPECT_TRUE(ioMan.LoggedEnding(": Recv magic packet(ignore self)."));
    EXPECT_EQ(activity.Limiter().count, 0u);
    EXPECT_EQ(activity.EntryCount(), 0u);
    activity.ProcessMagicPacket(start, IPAddressUnified(10, 9, 0, 1), macs.data(), logger);
    EXPECT_TRUE(ioMan.LoggedEnding(": Recv magic packet(ignore subnet mismatch)."));
    EXPECT_EQ(activity.Limiter().count, 0u);
}

TEST_F(ForwardingTest, OtherForwardersPacketsSettleEntriesAndALowerSenderDelaysUs) {
    const auto macs = Macs({0x001122334455ULL, 0x00000000beefULL});
    activity.ProcessWolfPacket(start, 20, OwnSubnet(), 2, macs.data(), logger);
    BroadcastCommand packet;
    ASSERT_TRUE(activity.MoreWork(start, logger, packet));
    EXPECT_EQ(packet.macAddress, 0x001122334455ULL);
    EXPECT_EQ(packet.destination, IPAddressUnified(10, 1, 0, 255));
    EXPECT_TRUE(ioMan.LoggedEnding(": Send magic packet 00-11-22-33-44-55, sent."));

    // A higher forwarder sends the one we sent; a lower one the one still pending.
    activity.ProcessMagicPacket(start, IPAddressUnified(10, 1, 0, 30), macs.data(), logger);
    EXPECT_TRUE(ioMan.LoggedEnding(": Recv magic packet(from higher IP) 00-11-22-33-44-55, sent."));
    EXPECT_FALSE(activity.Limiter().delay);
    activity.ProcessMagicPacket(start, IPAddressUnified(10, 1, 0, 5), macs.data() + 6, logger);
    EXPECT_TRUE(ioMan.LoggedEnding(": Recv magic packet(became not pending) 00-00-00-00-be-ef."));
    EXPECT_EQ(activity.PendingCount(), 0u);
    activity.ProcessMagicPacket(start, IPAddressUnified(10, 1, 0, 5), macs.data(), logger);
    EXPECT_TRUE(activity.Limiter().delay);
    EXPECT_EQ(activity.Limiter().count, 4u);

    const auto unknown = Macs({0x777777777777ULL});
    activity.ProcessMagicPacket(start, IPAddressUnified(10, 1, 0, 5), unknown.data(), logger);
    EXPECT_TRUE(ioMan.LoggedEnding(": Recv magic packet(add not pending) 77-77-77-77-77-77."));
    EXPECT_EQ(activity.PendingCount(), 0u);
}

TEST_F(ForwardingTest, SendingStopsAtTheRateAndResumesAfterATick) {
    activity.Initialize(Parameters(24, 2), true, start);
    const auto macs = Macs({1, 2, 3});
    activity.ProcessWolfPacket(start, 20, OwnSubnet(), 3, macs.data(), logger);
    BroadcastCommand packet;
    EXPECT_TRUE(activity.MoreWork(start, logger, packet));
    EXPECT_TRUE(activity.MoreWork(start, logger, packet));
    EXPECT_FALSE(activity.MoreWork(start, logger, packet));
    EXPECT_FALSE(activity.Tick(start));
    EXPECT_FALSE(activity.Tick(start + TimeInterval(500000)));
    EXPECT_TRUE(activity.Tick(start + TimeInterval(500001)));
    EXPECT_EQ(activity.Limiter().count, 1u);
    EXPECT_TRUE(activity.MoreWork(start, logger, packet));
    EXPECT_EQ(packet.macAddress, 3u);
    EXPECT_FALSE(activity.MoreWork(start, logger, packet));
}

TEST_F(ForwardingTest, QuietTableIsEmptiedAfterFiveMinutes) {
    const auto macs = Macs({1});
    activity.ProcessWolfPacket(start, 20, OwnSubnet(), 1, macs.data(), logger);
    activity.Limiter().delay = true;
    EXPECT_FALSE(
        activity.CleanupIfQuiet(start + TimeInterval::Minute() * 5, TimeInterval::Minute() * 5));
    EXPECT_TRUE(activity.CleanupIfQuiet(start + TimeInterval::Minute() * 5 + TimeInterval(1),
                                        TimeInterval::Minute() * 5));
    EXPECT_EQ(activity.EntryCount(), 0u);
    EXPECT_FALSE(activity.Limiter().delay);
}

TEST_F(ForwardingTest, LinesCarryTheTimeAndTheDebugFlagAndNeedDebugOn) {
    logger.Log(start, ConstData("x"));
    ASSERT_FALSE(ioMan.logs.empty());
    EXPECT_EQ(ioMan.logs.back().first, "UDPMessage Tue, 14 Nov 2023 22:13:20 +0000: x");
    EXPECT_TRUE(ioMan.logs.back().second);
    const std::size_t before = ioMan.logs.size();
    logger.Configure(false, &ioMan);
    logger.Log(start, ConstData("y"), MACWOLItem{1, 1, 1});
    WOLActivityLogger noManager;
    noManager.Configure(true, nullptr);
    noManager.Log(start, ConstData("z"));
    EXPECT_EQ(ioMan.logs.size(), before);
}

TEST(MagicPacketTest, PayloadIs112BytesOr120WithThePassword) {
    BroadcastCommand packet;
    packet.macAddress = 0x0102030405a6ULL;
    std::vector<std::uint8_t> bytes = MakeWOLPayload(packet);
    ASSERT_EQ(bytes.size(), 112u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "ZELWol");
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 6, bytes.begin() + 12),
              std::vector<std::uint8_t>(6, 0xFF));
    for (int copy = 0; copy < 16; ++copy) {
        const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 0xa6};
        EXPECT_EQ(std::memcmp(bytes.data() + 12 + 6 * copy, mac, 6), 0) << copy;
    }
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "DONE");

    std::memcpy(packet.password.data(), "secret!!", 8);
    bytes = MakeWOLPayload(packet);
    ASSERT_EQ(bytes.size(), 120u);
    EXPECT_EQ(std::string(bytes.begin() + 108, bytes.begin() + 116), "secret!!");
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "DONE");
}

TEST(MagicPacketTest, OneDatagramReachesTheAddressAndPort) {
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(receiver, -1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
    timeval wait{5, 0};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    BroadcastCommand packet;
    packet.macAddress = 0xa1a2a3a4a5a6ULL;
    packet.destination = IPAddressUnified(127, 0, 0, 1);
    std::memcpy(packet.password.data(), "pw", 2);
    BroadcastWOLMessage(ntohs(address.sin_port), packet);
    std::uint8_t buffer[600];
    const ssize_t received = recv(receiver, buffer, sizeof buffer, 0);
    close(receiver);
    ASSERT_EQ(received, 120);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + received), MakeWOLPayload(packet));
}

TEST(MagicPacketTest, SendFailureIsReportedWithItsCode) {
    BroadcastCommand packet;
    packet.destination = IPAddressUnified(false, true);
    // Port 0 cannot be sent to.
    try {
        BroadcastWOLMessage(0, packet);
        FAIL() << "no error";
    } catch (const BroadcastWOLError& error) {
        EXPECT_EQ(error.Message(), "BroadcastWOLMessage: cannot send message");
        EXPECT_NE(error.Code(), 0);
    }
}

TEST(SubnetBytesTest, ReadsAddressAndPrefixAndRejectsBadOnes) {
    const std::uint8_t good[] = {10, 1, 2, 0, 24, 9};
    IPSubnetUnified subnet;
    const ConstData rest = ConstData(good, sizeof good) >> subnet;
    EXPECT_EQ(rest.Size(), 1u);
    EXPECT_EQ(subnet.Address(), IPAddressUnified(10, 1, 2, 0));
    EXPECT_EQ(subnet.PrefixLength(), 24);

    const std::uint8_t hostBits[] = {10, 1, 2, 5, 24};
    EXPECT_THROW(ConstData(hostBits, sizeof hostBits) >> subnet, NonCanonicalSubnetAddress);
    const std::uint8_t tooLong[] = {10, 1, 2, 0, 33};
    EXPECT_THROW(ConstData(tooLong, sizeof tooLong) >> subnet, SubnetPrefixLengthTooLarge);
    EXPECT_THROW(ConstData(good, 4) >> subnet, NotAnIPSubnet);
}
