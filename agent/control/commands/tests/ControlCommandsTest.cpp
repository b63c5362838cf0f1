// Pending commands from the listener queue and the registration and relay-selection triggers,
// with a queue double and a clock the tests move.
#include "agent/control/commands/ControlCommands.h"
#include "agent/control/commands/tests/FakeControlCommandServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

ControlCommand Command(ClientCommandID type, std::uint32_t a1 = 0, std::uint32_t a2 = 0) {
    ControlCommand command;
    command.type = type;
    command.argument1 = a1;
    command.argument2 = a2;
    return command;
}

struct ControlCommandsTest : ::testing::Test {
    FakeControlCommandServices services;
    ControlCommands control{&services};

    void Queue(const ControlCommand& command) { services.queue.push_back(command); }
    bool Logged(const std::string& line) const {
        return std::count(services.agentLog.begin(), services.agentLog.end(), line) == 1;
    }
    // Registered, relay just selected, triggers settled at the current time.
    void Settle() {
        control.Registered();
        control.RelaySelected("http://relay.example:52311");
        bool relay = false, delay = false;
        control.NeedToRegister({}, relay, delay);
    }
    bool NeedToRegister() {
        bool relay = false, delay = false;
        return control.NeedToRegister({}, relay, delay);
    }
};

TEST_F(ControlCommandsTest, GatherActionOfTheHeldVersionIsSkipped) {
    services.actionVersion = 42;
    Queue(Command(ClientCommandID::GatherAction, 42));
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(Logged("GatherAction command received.  Version up to date, gathering skipped."));

    Queue(Command(ClientCommandID::GatherAction, 43));
    EXPECT_TRUE(control.IsPendingCommand());
    EXPECT_EQ(control.GetPendingCommand().argument1, 43u);
    EXPECT_FALSE(control.IsPendingCommand());
}

TEST_F(ControlCommandsTest, GatherActionMVComparesTheChecksum) {
    services.actionVersion = 7;
    services.actionChecksum = 0xDEADBEEF;
    Queue(Command(ClientCommandID::GatherActionMV, 0xDEADBEEF));
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(Logged("GatherActionMV command received.  Version up to date, gathering skipped."));
    Queue(Command(ClientCommandID::GatherActionMV, 7));
    EXPECT_TRUE(control.IsPendingCommand());
}

TEST_F(ControlCommandsTest, GatherActionWithoutActionSiteIsDroppedSilently) {
    services.actionSite = false;
    Queue(Command(ClientCommandID::GatherAction, 1));
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(services.agentLog.empty());
}

TEST_F(ControlCommandsTest, GatherHashWithoutMatchLogsWhy) {
    Queue(Command(ClientCommandID::GatherHash, 5, 6));
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(Logged("GatherHash command received. No matching site"));
}

TEST_F(ControlCommandsTest, GatherHashNamesTheSiteAlreadyHeld) {
    struct Held : FakeControlCommandServices {
        bool due = false;
        bool WouldGatherMatchingSites(bool& found, std::string& name, std::string& version,
                                      std::uint32_t, bool multiVersion, std::uint32_t) override {
            found = multiVersion;
            name = "Gr\xc3\xbc\xc3\x9f\x65 site";
            version = "12";
            return due;
        }
    } held;
    ControlCommands commands(&held);
    held.queue.push_back(Command(ClientCommandID::GatherHashMV, 1, 2));
    EXPECT_FALSE(commands.IsPendingCommand());
    EXPECT_EQ(held.agentLog.back(),
              "GatherHashMV command received. Already have site 'Gr\xc3\xbc\xc3\x9f\x65 site' "
              "(version 12)");
    held.due = true;
    held.queue.push_back(Command(ClientCommandID::GatherHash, 1, 2));
    EXPECT_TRUE(commands.IsPendingCommand());
}

TEST_F(ControlCommandsTest, DownloadAvailableLogsTheSixtyFourBitId) {
    Queue(Command(ClientCommandID::DownloadAvailable, 5, 1));
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(Logged("DownloadPing command received (ID=4294967301)"));
    EXPECT_EQ(services.downloadPings, std::vector<std::uint64_t>{4294967301ull});
}

TEST_F(ControlCommandsTest, CommandsWithoutLoopTurn) {
    Queue(Command(ClientCommandID::DownloadCRC, 9));
    Queue(Command(ClientCommandID::WakeFromDeepSleep));
    Queue(Command(ClientCommandID::NoCommand));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(Logged("DownloadCRCPing command received"));
    EXPECT_TRUE(Logged("WakeFromDeepSleep command received"));
}

// A flood of commands that need no loop turn must not keep one that needs a turn waiting a loop
// turn for each: one call handles them up to that command, or up to cCommandsHandledPerCall.
TEST_F(ControlCommandsTest, OneCallHandlesTheCommandsThatNeedNoTurnUpToOneThatDoes) {
    for (std::uint32_t id = 1; id <= 5; ++id)
        Queue(Command(ClientCommandID::DownloadAvailable, id));
    Queue(Command(ClientCommandID::Register, 1));
    Queue(Command(ClientCommandID::DownloadAvailable, 6));
    EXPECT_TRUE(control.IsPendingCommand());
    EXPECT_EQ(services.downloadPings, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(control.GetPendingCommand().type, ClientCommandID::Register);
    EXPECT_EQ(services.queue.size(), 1u);

    services.queue.clear();
    for (std::uint32_t id = 0; id <= ControlCommands::cCommandsHandledPerCall; ++id)
        Queue(Command(ClientCommandID::DownloadCRC, id));
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_EQ(services.queue.size(), 1u);
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(services.queue.empty());
}

// Any sender on the network can make these commands, each with a line of its own: the lines of
// the first cNetworkCommandsLoggedPerMinute commands of a minute are written, the others counted
// in one line at most once a minute; the commands still take effect.
TEST_F(ControlCommandsTest, CommandLinesAreWrittenUpToTheMinutesNumber) {
    services.actionVersion = 42;
    struct Case {
        ClientCommandID type;
        std::uint32_t argument1;
        const char* line;
    };
    const std::string counted =
        "Log lines of commands from the network not written, more than 30 came in a minute: ";
    for (const Case& c :
         {Case{ClientCommandID::DownloadAvailable, 7, "DownloadPing command received (ID=7)"},
          Case{ClientCommandID::DownloadCRC, 7, "DownloadCRCPing command received"},
          Case{ClientCommandID::WakeFromDeepSleep, 7, "WakeFromDeepSleep command received"},
          Case{ClientCommandID::GatherHash, 7, "GatherHash command received. No matching site"},
          Case{ClientCommandID::GatherAction, 42,
               "GatherAction command received.  Version up to date, gathering skipped."}}) {
        SCOPED_TRACE(c.line);
        FakeControlCommandServices fresh;
        ControlCommands commands(&fresh);
        const std::size_t perMinute = ControlCommands::cNetworkCommandsLoggedPerMinute;
        fresh.actionVersion = 42;
        for (std::size_t n = 0; n < perMinute + 10; ++n)
            fresh.queue.push_back(Command(c.type, c.argument1));
        EXPECT_FALSE(commands.IsPendingCommand());
        EXPECT_EQ(fresh.agentLog.size(), perMinute + 1);
        EXPECT_EQ(std::count(fresh.agentLog.begin(), fresh.agentLog.end(), c.line),
                  static_cast<long>(perMinute));
        EXPECT_EQ(fresh.agentLog.back(), counted + "1");

        fresh.now = fresh.now + TimeInterval::Second() * 61;
        fresh.agentLog.clear();
        for (std::size_t n = 0; n <= perMinute; ++n)
            fresh.queue.push_back(Command(c.type, c.argument1));
        EXPECT_FALSE(commands.IsPendingCommand());
        EXPECT_EQ(fresh.agentLog.size(), perMinute + 1);
        // The nine of the first minute after its telling, and this one.
        EXPECT_EQ(fresh.agentLog.back(), counted + "10");
    }
    FakeControlCommandServices pings;
    ControlCommands commands(&pings);
    for (std::uint32_t id = 0; id < 100; ++id)
        pings.queue.push_back(Command(ClientCommandID::DownloadAvailable, id));
    EXPECT_FALSE(commands.IsPendingCommand());
    EXPECT_EQ(pings.downloadPings.size(), 100u);
}

// What the relay sends over its own connection (its heartbeats among them) is not a datagram that
// anyone may send: its lines are all written, and it leaves the datagrams' number a minute alone.
TEST_F(ControlCommandsTest, TheRelaysConnectionCommandsAreWrittenAndLeaveTheDatagramsNumber) {
    const std::size_t perMinute = ControlCommands::cNetworkCommandsLoggedPerMinute;
    for (std::size_t n = 0; n < perMinute + 10; ++n) {
        ControlCommand streamed = Command(ClientCommandID::DownloadCRC, 7);
        streamed.fromPersistentConnection = true;
        services.queue.push_back(streamed);
    }
    for (std::size_t n = 0; n < perMinute; ++n)
        services.queue.push_back(Command(ClientCommandID::DownloadAvailable, 7));
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_EQ(std::count(services.agentLog.begin(), services.agentLog.end(),
                         "DownloadCRCPing command received"),
              static_cast<long>(perMinute + 10));
    EXPECT_EQ(std::count(services.agentLog.begin(), services.agentLog.end(),
                         "DownloadPing command received (ID=7)"),
              static_cast<long>(perMinute));
    EXPECT_EQ(services.agentLog.size(), 2 * perMinute + 10);
}

// A double whose sites 1 and 2 (the checksums of their URLs) would be gathered by any hash
// command, and which keeps the kind and sequence number of each command command polling hears of.
struct TwoSitesToGather : FakeControlCommandServices {
    bool WouldGatherMatchingSites(bool& found, std::string& name, std::string& version,
                                  std::uint32_t, bool, std::uint32_t site) override {
        found = false;
        name.clear();
        version.clear();
        return site == 1 || site == 2;
    }
    void CommandPollNewMessageArrived(std::uint32_t type, std::uint32_t id, std::uint32_t,
                                      std::uint32_t argument2) override;
    std::map<std::string, std::uint32_t> newestTold;
    std::size_t told = 0;
};

// Of each kind that takes a turn of the loop, a command new in every way: a version never held,
// arguments from its number, a sequence number of its own.
ControlCommand TurnCommand(std::uint32_t n) {
    const std::uint32_t version = 1000000 + n;
    ControlCommand command;
    switch (n % 12) {
    case 0:
        command = Command(ClientCommandID::GatherAction, version);
        break;
    case 1:
        command = Command(ClientCommandID::GatherActionMV, version);
        break;
    case 2:
        command = Command(ClientCommandID::GatherHash, version, 1 + n % 2);
        break;
    case 3:
        command = Command(ClientCommandID::GatherHashMV, version, 2);
        break;
    case 4:
        command = Command(ClientCommandID::ForceRefresh, n);
        break;
    case 5:
        command = Command(ClientCommandID::ForceRefreshMV, n);
        break;
    case 6:
        command = Command(ClientCommandID::Register, n);
        break;
    case 7:
        command = Command(ClientCommandID::ResendReport, n, n + 1);
        break;
    case 8:
        command = Command(static_cast<ClientCommandID>(25), n);
        break;
    case 9:
        command = Command(static_cast<ClientCommandID>(27), n);
        break;
    case 10:
        command = Command(static_cast<ClientCommandID>(3), n, n);
        break;
    default:
        command = Command(static_cast<ClientCommandID>(100 + n), n, n);
        break;
    }
    command.argument3 = 0x40000000 + n;
    command.text = "UDP " + std::to_string(n);
    return command;
}

// The kind a command waits as: one per id the loop acts on, a gather by hash one per site, one
// for every other id.
std::string KindOf(std::uint32_t id, std::uint32_t argument2) {
    if (id == 9 || id == 16) return std::to_string(id) + "/" + std::to_string(argument2);
    for (std::uint32_t acted : {2u, 4u, 7u, 12u, 13u, 14u, 25u, 27u})
        if (id == acted) return std::to_string(id);
    return "other";
}

void TwoSitesToGather::CommandPollNewMessageArrived(std::uint32_t type, std::uint32_t id,
                                                    std::uint32_t, std::uint32_t argument2) {
    newestTold[KindOf(type, argument2)] = id;
    ++told;
}

// Three minutes at 1,000 a second of commands that take a turn, every one new, read as the
// loop's interrupt checks read them (every 10 ms) while the loop turns twice a second: the loop
// is handed at most cTurnsPerMinute of them in any minute, each the newest of its kind read, one
// of each kind waits, the replaced ones are counted, and command polling hears of every one. A
// genuine command after the flood is handed out within the spacing of the turns, newest first.
TEST_F(ControlCommandsTest, CommandsFromDatagramsTakeTheirTurnsWithinTheAllowance) {
    TwoSitesToGather sites;
    sites.actionVersion = 7;
    ControlCommands commands(&sites);
    std::vector<Instant> handed;
    std::uint32_t n = 0;
    for (int step = 0; step < 18000; ++step) {
        for (int i = 0; i < 10; ++i)
            sites.queue.push_back(TurnCommand(n++));
        commands.IsPendingCommand();
        if (step % 50 == 49) {
            const ControlCommand got = commands.GetPendingCommand();
            if (got.type != ClientCommandID::NoCommand) {
                handed.push_back(sites.now);
                // No command is read once one is handed out, until the loop has taken it.
                const std::string kind =
                    KindOf(static_cast<std::uint32_t>(got.type), got.argument2);
                EXPECT_EQ(got.argument3, sites.newestTold.at(kind)) << kind;
                EXPECT_EQ(got.text, "UDP " + std::to_string(got.argument3 - 0x40000000)) << kind;
            }
        }
        sites.now += TimeInterval::Millisecond() * 10;
    }
    EXPECT_LE(sites.queue.size(), ControlCommands::cCommandsHandledPerCall);
    EXPECT_EQ(sites.told, n - sites.queue.size());
    EXPECT_EQ(sites.usedCommands.size(), handed.size());
    std::size_t most = 0;
    for (std::size_t first = 0; first < handed.size(); ++first) {
        std::size_t inMinute = 0;
        for (std::size_t next = first;
             next < handed.size() && handed[next] - handed[first] <= TimeInterval::Minute(); ++next)
            ++inMinute;
        most = std::max(most, inMinute);
    }
    EXPECT_EQ(most, NetworkCommandTurns::cTurnsPerMinute);
    // The first at once, then one every spacing.
    const std::size_t spaced = 180 / (NetworkCommandTurns::cTurnSpacing.Microseconds() / 1000000);
    EXPECT_GE(handed.size(), NetworkCommandTurns::cTurnsAtOnce + spaced - 1);
    EXPECT_LE(handed.size(), NetworkCommandTurns::cTurnsAtOnce + spaced);
    const std::string replaced = "Commands from the network replaced by a newer one of their kind "
                                 "before their turn, the loop takes at most 18 of them a minute: ";
    std::uint64_t toldReplaced = 0;
    std::size_t lines = 0;
    for (const std::string& line : sites.agentLog) {
        if (line.rfind(replaced, 0) != 0) continue;
        toldReplaced += std::stoull(line.substr(replaced.size()));
        ++lines;
    }
    EXPECT_LE(lines, 4u);
    EXPECT_GT(toldReplaced, sites.told * 2 / 3);
    EXPECT_LE(toldReplaced, sites.told);

    // When the flood ends the kinds that waited are handed out, newest first; a genuine gather
    // sent two seconds later goes first.
    for (int step = 0; step < 4; ++step) {
        commands.IsPendingCommand();
        sites.now += TimeInterval::Millisecond() * 500;
    }
    sites.queue.push_back(Command(ClientCommandID::GatherAction, 8));
    const Instant sent = sites.now;
    for (;;) {
        const ControlCommand got = commands.GetPendingCommand();
        if (got.type == ClientCommandID::GatherAction && got.argument1 == 8) break;
        sites.now += TimeInterval::Millisecond() * 500;
        ASSERT_LE(sites.now - sent, NetworkCommandTurns::cTurnSpacing);
    }
}

// Past its allowance, a command from a datagram waits, one of its kind: the newest of a kind
// replaces the one before, the newest kind goes first, and a gather by hash waits per site. A
// command from the persistent connection's stream waits for no turn. Nothing waits for a turn
// that is spent on nothing.
TEST_F(ControlCommandsTest, CommandsWaitOneOfEachKindAndTheNewestGoesFirst) {
    TwoSitesToGather sites;
    ControlCommands commands(&sites);
    for (std::uint32_t n = 0; n < NetworkCommandTurns::cTurnsAtOnce; ++n) {
        sites.queue.push_back(Command(ClientCommandID::Register, n));
        EXPECT_EQ(commands.GetPendingCommand().argument1, n);
    }
    for (const ControlCommand& command :
         {Command(ClientCommandID::Register, 10), Command(ClientCommandID::GatherHash, 11, 1),
          Command(ClientCommandID::ForceRefresh, 12), Command(ClientCommandID::GatherHash, 13, 2),
          Command(ClientCommandID::Register, 14), Command(ClientCommandID::GatherHash, 15, 1)})
        sites.queue.push_back(command);
    EXPECT_FALSE(commands.IsPendingCommand());
    EXPECT_TRUE(sites.queue.empty());

    ControlCommand stream = Command(ClientCommandID::GatherAction, 16);
    stream.fromPersistentConnection = true;
    sites.queue.push_back(stream);
    EXPECT_EQ(commands.GetPendingCommand().argument1, 16u);

    std::vector<std::uint32_t> order;
    for (int turn = 0; turn < 6; ++turn) {
        sites.now += NetworkCommandTurns::cTurnSpacing;
        order.push_back(commands.GetPendingCommand().argument1);
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{15, 14, 13, 12, 0, 0}));
    // The two turns not spent are still there.
    sites.queue.push_back(Command(ClientCommandID::ResendReport, 17, 1));
    sites.queue.push_back(Command(ClientCommandID::ForceRefreshMV, 18));
    EXPECT_EQ(commands.GetPendingCommand().argument1, 17u);
    EXPECT_EQ(commands.GetPendingCommand().argument1, 18u);
    EXPECT_EQ(commands.GetPendingCommand().type, ClientCommandID::NoCommand);
}

TEST_F(ControlCommandsTest, UnknownIdsBecomePendingAndUnreadableOnesAreDropped) {
    services.queue.push_back(std::nullopt);
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(services.queue.empty());

    Queue(Command(static_cast<ClientCommandID>(0xFFFFFFFFu), 1, 2));
    EXPECT_TRUE(control.IsPendingCommand());
    EXPECT_EQ(control.GetPendingCommand().type, static_cast<ClientCommandID>(0xFFFFFFFFu));
    EXPECT_EQ(services.pollMessages, std::vector<std::uint32_t>{0xFFFFFFFFu});
    EXPECT_EQ(services.usedCommands, std::vector<std::uint32_t>{0xFFFFFFFFu});
}

TEST_F(ControlCommandsTest, AFullPayloadAndTheTextTravelWhole) {
    ControlCommand command = Command(ClientCommandID::ForceRefresh, 3);
    command.text = "Gr\xc3\xbc\xc3\x9f\x65 %41";
    for (std::size_t i = 0; i < command.payload.size(); ++i)
        command.payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Queue(command);
    const ControlCommand got = control.GetPendingCommand();
    EXPECT_EQ(got.text, command.text);
    EXPECT_EQ(got.payload, command.payload);
    EXPECT_EQ(control.GetPendingCommand().type, ClientCommandID::NoCommand);
}

TEST_F(ControlCommandsTest, ACommandWhileUnregisteredForcesRegistration) {
    control.RunUnregistered(true);
    Queue(Command(ClientCommandID::Register));
    control.GetPendingCommand();
    EXPECT_TRUE(control.IsForceRegister());
    EXPECT_EQ(control.GetRegistrationReason(), RegisterOrRelaySelectReason::ServerIsUp);

    ControlCommands registered(&services);
    registered.Registered();
    Queue(Command(ClientCommandID::Register));
    registered.GetPendingCommand();
    EXPECT_FALSE(registered.IsForceRegister());
}

TEST_F(ControlCommandsTest, TheFirstForcedReasonStays) {
    control.ForceRegister(RegisterOrRelaySelectReason::SettingChange);
    control.ForceRegister(RegisterOrRelaySelectReason::ClientReset);
    EXPECT_EQ(control.GetRegistrationReason(), RegisterOrRelaySelectReason::SettingChange);
    EXPECT_EQ(GetRegisterOrRelaySelectReasonDescription(control.GetRegistrationReason()),
              "Setting change");
    EXPECT_EQ(GetRegisterOrRelaySelectReasonDescription(18), "No reason specified");
    EXPECT_EQ(GetRegisterOrRelaySelectReasonDescription(-1), "No reason specified");
}

TEST_F(ControlCommandsTest, ListenerConfiguration) {
    struct Forwarding : FakeControlCommandServices {
        bool GetWolForwardingEnabled() override { return true; }
    } forwarding;
    forwarding.wolNetInfo = "not an adapter";
    ControlCommands withForwarding(&forwarding);
    withForwarding.Registered();
    ASSERT_EQ(forwarding.listenConfigs.size(), 1u);
    EXPECT_TRUE(forwarding.listenConfigs[0].listen);
    EXPECT_FALSE(forwarding.listenConfigs[0].forwarding);
    EXPECT_EQ(forwarding.agentLog.back(),
              "Configuring listener failed to initialize as wake-on-lan "
              "forwarder(AdapterInfo=not an adapter).");
    EXPECT_TRUE(forwarding.peerCacheMayAnswer);

    control.RunUnregistered(true);
    EXPECT_EQ(services.agentLog.back(), "Configuring listener without wake-on-lan");
    EXPECT_FALSE(services.peerCacheMayAnswer);
}

TEST_F(ControlCommandsTest, ListenerAsWakeOnLanForwarder) {
    struct Forwarding : FakeControlCommandServices {
        bool GetWolForwardingEnabled() override { return true; }
        std::uint32_t GetWolForwardingRate() override { return 25; }
        std::string GetWolForwardingPassword() override { return "pw\xc3\xa9"; }
    } forwarding;
    forwarding.wolNetInfo = "00-11-22-33-44-55_10.1.2.0/24_10.1.2.3_0";
    ControlCommands commands(&forwarding);
    commands.ListenForCommands();
    ASSERT_EQ(forwarding.listenConfigs.size(), 1u);
    const UIListenConfigData& config = forwarding.listenConfigs[0];
    EXPECT_TRUE(config.forwarding);
    EXPECT_EQ(config.forwardingRate, 25u);
    EXPECT_EQ(config.adapter.address, IPAddressUnified(10, 1, 2, 3));
    const std::array<std::uint8_t, 8> password{'p', 'w', 0xc3, 0xa9, 0, 0, 0, 0};
    EXPECT_EQ(config.password, password);
    EXPECT_EQ(forwarding.agentLog.back(),
              "Configuring listener as wake-on-lan forwarder(AdapterInfo="
              "00-11-22-33-44-55_10.1.2.0/24_10.1.2.3_0).");
}

TEST_F(ControlCommandsTest, ShortDelayHoldsRegistrationBackForItsMinute) {
    Settle();
    control.ForceRegister(RegisterOrRelaySelectReason::SettingChange);
    control.DelayReRegistration(TimeInterval::Minute());
    services.now += TimeInterval::Second() * 59;
    EXPECT_FALSE(NeedToRegister());
    services.now += TimeInterval::Second() * 2;
    EXPECT_TRUE(NeedToRegister());
}

TEST_F(ControlCommandsTest, LongDelayIsNotHonouredInItsFirstFiveMinutes) {
    Settle();
    control.ForceRegister(RegisterOrRelaySelectReason::SettingChange);
    control.DelayReRegistration(TimeInterval::Minute() * 10);
    EXPECT_TRUE(NeedToRegister());
    services.now += TimeInterval::Minute() * 4;
    EXPECT_TRUE(NeedToRegister());
    services.now += TimeInterval::Minute() * 2;
    EXPECT_FALSE(NeedToRegister());
}

TEST_F(ControlCommandsTest, ClockSetBackSixMinutesForcesBoth) {
    Settle();
    EXPECT_FALSE(NeedToRegister());
    services.now -= TimeInterval::Minute() * 6;
    bool relay = false, delay = false;
    EXPECT_TRUE(control.NeedToRegister({}, relay, delay));
    EXPECT_TRUE(relay);
    EXPECT_EQ(control.GetRegistrationReason(), RegisterOrRelaySelectReason::BackwardClockShift);
    EXPECT_EQ(control.GetRelaySelectReason(), RegisterOrRelaySelectReason::BackwardClockShift);
    EXPECT_EQ(services.relaySelectLog.back(), "Registration triggered Backward clock shift");
}

TEST_F(ControlCommandsTest, ClockSetBackFourMinutesForcesNeither) {
    Settle();
    services.now -= TimeInterval::Minute() * 4;
    bool relay = false, delay = false;
    EXPECT_FALSE(control.NeedToRegister({}, relay, delay));
    EXPECT_FALSE(relay);
    EXPECT_FALSE(control.IsForceRegister());
    EXPECT_FALSE(control.IsForceRelaySelect());
}

TEST_F(ControlCommandsTest, RegistrationIntervalAndRetryTimerForceTheirReason) {
    Settle();
    services.now += TimeInterval::Second() * 86401;
    bool relay = false, delay = false;
    EXPECT_TRUE(control.NeedToRegister({}, relay, delay));
    EXPECT_EQ(control.GetRegistrationReason(), RegisterOrRelaySelectReason::ConfiguredInterval);
    EXPECT_TRUE(relay);
    EXPECT_EQ(control.GetRelaySelectReason(), RegisterOrRelaySelectReason::ConfiguredInterval);
}

TEST_F(ControlCommandsTest, IPListIsRefreshedAtMostOnceAMinute) {
    const Instant start = services.now;
    control.IPChanged(start);
    control.IPChanged(start + TimeInterval::Second() * 30);
    EXPECT_EQ(services.interfaceReads, 1);
    control.IPChanged(start + TimeInterval::Second() * 60);
    EXPECT_EQ(services.interfaceReads, 2);
}

TEST_F(ControlCommandsTest, AnIPChangeForcesRegistrationWithDelay) {
    Settle();
    services.interfaceAddresses = {IPAddressUnified(10, 1, 2, 3)};
    services.now += TimeInterval::Minute() * 2;
    bool relay = false, delay = false;
    EXPECT_TRUE(control.NeedToRegister({}, relay, delay));
    EXPECT_EQ(control.GetRegistrationReason(), RegisterOrRelaySelectReason::IPAddressChanged);
    EXPECT_EQ(control.GetRelaySelectReason(), RegisterOrRelaySelectReason::IPAddressChanged);
    EXPECT_TRUE(delay);
}

TEST_F(ControlCommandsTest, AnIPChangeKeepingTheAdapterAddressDoesNotCount) {
    services.wolNetInfo = "00-11-22-33-44-55_10.1.2.0/24_10.1.2.3_0";
    Settle();
    services.interfaceAddresses = {IPAddressUnified(10, 1, 2, 3)};
    services.now += TimeInterval::Minute() * 2;
    EXPECT_FALSE(NeedToRegister());
    EXPECT_NE(std::find(services.debugLog.begin(), services.debugLog.end(),
                        "IP contained in IP Address List: not triggering a new relay select."),
              services.debugLog.end());
}

TEST_F(ControlCommandsTest, MinimumVersions) {
    control.SetMinimumSupportedClient("9.5.1");
    control.SetMinimumSupportedRelay("9.5.2");
    control.SetMinimumSupportedClient("");
    control.SetMinimumSupportedRelay("");
    EXPECT_EQ(control.MinimumSupportedClient().AsString(), "9.5.1");
    EXPECT_EQ(control.MinimumSupportedRelay().AsString(), "0.0.0.0");
}

TEST_F(ControlCommandsTest, ClientResetFlags) {
    control.SetSoftClientResetPending();
    EXPECT_TRUE(control.GetClientResetPending());
    EXPECT_FALSE(control.GetHardClientResetPending());
    control.SetHardClientResetPending();
    control.ClearClientResetPending();
    EXPECT_FALSE(control.GetClientResetPending());
}

} // namespace
