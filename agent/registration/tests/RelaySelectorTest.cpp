// The relay selector and the registration loop against the loopback relay: the retry schedule,
// the delayed start, the probes of a local relay, the report of the chosen relay, and the loop's
// ends (registered, the old id, a stop) on an injected clock and an injected sleep.
#include "agent/registration/RelaySelector.h"

#include "agent/control/tests/IdleControlServices.h"
#include "agent/net/relayselect/ICMPTransport.h"
#include "agent/registration/RegisterAgent.h"
#include "agent/registration/tests/SelectionFixture.h"

#include <sys/socket.h>

#include <string>
#include <vector>

namespace {

class RelaySelectorTest : public SelectionFixture {
protected:
    void SetUp() override {
        SelectionFixture::SetUp();
        RelaySelector::The().Uninitialize();
        SetRelayQueries(nullptr);
    }
    void TearDown() override {
        RelaySelector::The().Uninitialize();
        SetRelayQueries(nullptr);
        SelectionFixture::TearDown();
    }
    RelaySelector& selector() { return RelaySelector::The(); }
    void Start(bool delayed = false, bool tryCurrent = false) {
        selector().Initialize(URL(StdToUTF8Ref(actionSite)), DataFolder(), tryCurrent, delayed);
    }
    bool Work(bool& finished) { return selector().DoWork(finished, *logger); }
    bool Work() {
        bool finished = false;
        return Work(finished);
    }
    void Advance(std::int64_t seconds) {
        selection.now = selection.now + TimeInterval::Second() * seconds;
    }
    // Primary: a port where nothing listens; failover: the loopback relay.
    void DeadPrimaryRelayFailover() {
        RegistrationOptionValues().strings[13] = "http://127.0.0.1:1";
        RegistrationOptionValues().strings[21] = "127.0.0.1";
    }
    std::string SelectedLine() const {
        return "Relay selected: localhost at: 127.0.0.1:" + std::to_string(relay_->Port()) +
               " on: IPV4 (Using setting IPV4ThenIPV6)";
    }
};

TEST_F(RelaySelectorTest, TwoAttemptsThenAFreshScheduleThenTheFailover) {
    DeadPrimaryRelayFailover();
    Start();
    EXPECT_FALSE(selector().IsIdle());
    // First attempt: the primary fails, one more is allowed after 30 to 45 s.
    EXPECT_FALSE(Work());
    EXPECT_EQ(selector().RegistrationAttemptsLeft(), 0u);
    const TimeInterval wait = selector().RegistrationRetryTimer().NextTry() - selection.now;
    EXPECT_GE(wait.Microseconds(), (TimeInterval::Second() * 30).Microseconds());
    EXPECT_LE(wait.Microseconds(), (TimeInterval::Second() * 45).Microseconds());
    const std::size_t before = selection.SelectLines("InnerRelaySelector PRIMARY.").size();
    Advance(29);
    EXPECT_FALSE(Work());
    EXPECT_EQ(selection.SelectLines("InnerRelaySelector PRIMARY.").size(), before);
    // Second attempt, the last of the group: the primary is given up, a fresh schedule starts.
    Advance(17);
    EXPECT_FALSE(Work());
    EXPECT_EQ(selection.SelectLines("InnerRelaySelector PRIMARY.").size(), before + 1);
    EXPECT_EQ(selector().RegistrationAttemptsLeft(), 1u);
    EXPECT_TRUE(selector().TimeToRetry());
    // At once: the failover relay.
    bool finished = false;
    ASSERT_TRUE(Work(finished)) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(selector().IsIdle());
    EXPECT_TRUE(selection.Logged(SelectedLine())) << ::testing::PrintToString(selection.log);
    ASSERT_EQ(selection.notices.size(), 1u);
    EXPECT_EQ(selection.notices[0], "127.0.0.1:" + std::to_string(relay_->Port()));
    EXPECT_EQ(selection.cycleFlags, 1);
    // A finished selector does nothing.
    EXPECT_FALSE(Work(finished));
    EXPECT_FALSE(finished);
}

TEST_F(RelaySelectorTest, RetryNowLetsAnUncountedAttemptThrough) {
    DeadPrimaryRelayFailover();
    RegistrationOptionValues().numeric[37] = 3; // three attempts in a group
    Start();
    EXPECT_FALSE(Work());
    EXPECT_EQ(selector().RegistrationAttemptsLeft(), 1u);
    ASSERT_FALSE(selector().TimeToRetry());
    selector().SetRetryNow();
    const std::size_t before = selection.SelectLines("InnerRelaySelector PRIMARY.").size();
    EXPECT_FALSE(Work());
    EXPECT_EQ(selection.SelectLines("InnerRelaySelector PRIMARY.").size(), before + 1);
    EXPECT_EQ(selector().RegistrationAttemptsLeft(), 1u);
    // Used once only.
    EXPECT_FALSE(Work());
    EXPECT_EQ(selection.SelectLines("InnerRelaySelector PRIMARY.").size(), before + 1);
}

TEST_F(RelaySelectorTest, DelayedStartWaitsSixtySeconds) {
    Start(true);
    EXPECT_EQ(selector().CurrentState(), RelaySelector::Delayed);
    const std::size_t before = Registrations(*relay_).size();
    for (int second : {0, 30, 59}) {
        (void)second;
        EXPECT_FALSE(Work());
        Advance(second == 0 ? 30 : 29);
    }
    EXPECT_EQ(Registrations(*relay_).size(), before);
    EXPECT_EQ(selector().CurrentState(), RelaySelector::Delayed);
    Advance(1); // 60 s after the start
    ASSERT_TRUE(Work()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
}

TEST_F(RelaySelectorTest, ClockSetBackEndsThePause) {
    Start(true);
    Advance(-5);
    ASSERT_TRUE(Work());
}

TEST_F(RelaySelectorTest, LocalRelayIsProbedThreeTimesAtMost) {
    selection.relevance["exists relay service"] = "True";
    int probes = 0;
    RelayQueries queries{
        [&probes](std::string_view, const URLInfo&) {
            ++probes;
            return false;
        },
        [](std::string_view, const URLInfo&) { return std::uint64_t{0}; },
        [](std::uint64_t, const URLInfo&) { return false; },
    };
    SetRelayQueries(&queries);
    relay_->Set("status", "relayrejectclient"); // every direct registration is refused
    Start();
    EXPECT_FALSE(Work());
    EXPECT_EQ(probes, 1);
    // Between probes the agent goes direct.
    Advance(10);
    EXPECT_FALSE(Work());
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(selection.SelectLogged("Local relay not responding, going direct."));
    for (int i = 0; i < 10 && !selector().IsIdle(); ++i) {
        Advance(200);
        Work();
    }
    EXPECT_EQ(probes, 3);
    EXPECT_TRUE(selector().IsIdle());
    EXPECT_EQ(selector().ProbeCount(), 3u);
}

TEST_F(RelaySelectorTest, AnsweringLocalRelayIsUsed) {
    selection.relevance["exists relay service"] = "True";
    RelayQueries queries{
        [](std::string_view, const URLInfo&) { return true; },
        [](std::string_view, const URLInfo&) { return std::uint64_t{0}; },
        [](std::uint64_t, const URLInfo&) { return false; },
    };
    SetRelayQueries(&queries);
    Start();
    ASSERT_TRUE(Work()) << ::testing::PrintToString(selection.relaySelect);
    // Through the local relay to the root (the pass goes indirect).
    EXPECT_TRUE(selection.SelectLogged("Going indirect to root."));
}

TEST_F(RelaySelectorTest, MainServerRegistersThroughTheLoopback) {
    selection.relevance["exists main gather service"] = "True";
    Start();
    ASSERT_TRUE(Work()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.SelectLogged("Main Relay"));
    EXPECT_EQ(SelectedHostSelectorEntry().hostName, "127.0.0.1");
    EXPECT_EQ(SelectedHostSelectorEntry().port, relay_->Port());
    EXPECT_TRUE(selection.Logged(SelectedLine())) << ::testing::PrintToString(selection.log);
}

TEST_F(RelaySelectorTest, CurrentRelayFirstThenAFullPass) {
    HostSelectorEntry current;
    current.hostName = "127_0_0_1.";
    current.address = IPAddressUnified(127, 0, 0, 1);
    current.port = relay_->Port();
    SetSelectedHostSelectorEntry(current);
    const std::size_t before = Registrations(*relay_).size();
    Start(false, true);
    ASSERT_TRUE(Work()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.SelectLogged("Skipping relay select. Registering with current relay."));
    EXPECT_TRUE(selection.SelectLines("InnerRelaySelector").empty());
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);

    // A current relay that does not answer, no retry allowed: a full pass next.
    RegistrationOptionValues().numeric[37] = 1;
    current.port = 1;
    SetSelectedHostSelectorEntry(current);
    Start(false, true);
    EXPECT_FALSE(Work());
    EXPECT_EQ(selector().CurrentState(), RelaySelector::StartPass);
    ASSERT_TRUE(Work()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.SelectLogged("InnerRelaySelector ROOT: ROOT selected."));
}

TEST_F(RelaySelectorTest, SelectionErrorsEndTheSelection) {
    bool finished = false;
    // Idle: nothing at all.
    EXPECT_FALSE(Work(finished));
    EXPECT_FALSE(finished);
    // A quarantine toggle in progress ends it.
    Start();
    control.a2aQuarantinePending = true;
    EXPECT_FALSE(Work(finished));
    control.a2aQuarantinePending = false;
    EXPECT_TRUE(finished);
    EXPECT_TRUE(selector().IsIdle());
    EXPECT_TRUE(
        selection.SelectLogged("Unable to relay select while Sentrel agent toggles quarantine."));
    // An address change during the pass ends it and resets the schedule.
    RegistrationOptionValues().boolean[38] = true;
    RegistrationOptionValues().strings[13] = "http://127.0.0.1:1";
    Start();
    EXPECT_FALSE(Work(finished)); // the pass is under way
    EXPECT_FALSE(finished);
    machine.addresses = {IPAddressUnified(192, 0, 2, 77)};
    Advance(61);
    EXPECT_FALSE(Work(finished));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(selection.SelectLogged("IP address changed while performing relay selection."));
    EXPECT_EQ(selector().RegistrationAttemptsLeft(), 1u);
}

TEST_F(RelaySelectorTest, DmzChildWithoutParentEndsTheSelection) {
    selection.relevance["exists relay service"] = "True";
    RegistrationOptionValues().boolean[71] = true; // _ZELRelay_DMZ_ChildEnable
    RelayQueries queries{
        [](std::string_view, const URLInfo&) { return true; },
        [](std::string_view, const URLInfo&) { return std::uint64_t{0}; },
        [](std::uint64_t, const URLInfo&) { return false; },
    };
    SetRelayQueries(&queries);
    Start();
    bool finished = false;
    EXPECT_FALSE(Work(finished));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(selection.SelectLogged(
        "Unable to register with the parent relay until it estabilishes a connection."));
}

TEST_F(RelaySelectorTest, QuarantineSetupListsEachVerifiedAddressOnce) {
    RegistrationOptionValues().boolean[40] = true; // admit through the whitelist
    const std::string relayUrl = "http://127.0.0.1:" + std::to_string(relay_->Port());
    RegistrationOptionValues().strings[13] = relayUrl;
    RegistrationOptionValues().strings[15] = relayUrl;
    RegistrationOptionValues().strings[17] = "127.0.0.1;127.0.0.1";
    RelayQueries queries{
        [](std::string_view, const URLInfo&) { return false; },
        [](std::string_view, const URLInfo&) { return std::uint64_t{42}; },
        [](std::uint64_t, const URLInfo&) { return false; },
    };
    SetRelayQueries(&queries);
    Start();
    std::vector<std::string> admitted;
    selector().SetupRelayQuarantineMode(
        true, &admitted, [](void* context, IPAddressUnified, std::uint16_t port) {
            static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(port));
            return 0;
        });
    EXPECT_EQ(selector().QuarantineRelayIPs(), "127.0.0.1;");
    EXPECT_EQ(admitted.size(), 1u);
    selector().ApplyRelayQuarantineMode(true);
    EXPECT_TRUE(options().GetIsQuarantined());
    EXPECT_TRUE(selector().IsQuarantined());
    EXPECT_EQ(options().QuarantineModeRelayList(), "127.0.0.1;");
    EXPECT_EQ(options().ManualRelayListByAddr(), "127.0.0.1;127.0.0.1;");
    // Turned off: empty lists, the flag stored as false.
    selector().SetupRelayQuarantineMode(false, nullptr, nullptr);
    selector().ApplyRelayQuarantineMode(true);
    EXPECT_FALSE(options().GetIsQuarantined());
    EXPECT_EQ(options().QuarantineModeRelayList(), "");
}

// The registration loop.
struct RecordedSleep : IdleControlServices {
    ControlManager* control = nullptr;
    std::uint32_t slept = 0, slices = 0, stopAfter = 0;
    // When set, the selection's clock moves on by each slice slept.
    Instant* clock = nullptr;
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        slept += milliseconds;
        ++slices;
        if (clock) *clock = *clock + TimeInterval::Millisecond() * milliseconds;
        if (stopAfter != 0 && slept >= stopAfter) control->SetStopRequest(RegistrationFailure);
    }
};

class RegisterAgentTest : public RelaySelectorTest {
protected:
    void SetUp() override {
        RelaySelectorTest::SetUp();
        sleeper.control = &control;
        control.SetServices(&sleeper);
        control.SetBypassSleep(false);
    }
    void TearDown() override {
        control.SetServices(nullptr);
        RelaySelectorTest::TearDown();
    }
    bool Run(bool delayed = false) {
        return RegisterAgent(URL(StdToUTF8Ref(actionSite)), DataFolder(), false, *logger, delayed,
                             busy);
    }
    RecordedSleep sleeper;
    bool busy = false;
};

TEST_F(RegisterAgentTest, RegistersThroughTheRoot) {
    ASSERT_TRUE(Run()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.Logged("Beginning Relay Select"));
    EXPECT_TRUE(selection.SelectLogged("InnerRelaySelector ROOT: ROOT selected."));
    EXPECT_EQ(selection.reportResets, 1);
    EXPECT_LT(sleeper.slept, cRegistrationRoundPauseMilliseconds);
    EXPECT_FALSE(busy);
}

TEST_F(RegisterAgentTest, RefusedWithAStoredIdRunsOnTheOldId) {
    relay_->Set("status", "relayrejectclient");
    options().SetComputerId(77);
    ASSERT_TRUE(Run());
    EXPECT_TRUE(control.IsUnregistered());
    EXPECT_LT(sleeper.slept, cRegistrationRoundPauseMilliseconds);
}

TEST_F(RegisterAgentTest, RefusedWithoutAnIdWaitsTwoMinutesBetweenRounds) {
    relay_->Set("status", "relayrejectclient");
    sleeper.stopAfter = 2 * cRegistrationRoundPauseMilliseconds;
    const std::size_t before = Registrations(*relay_).size();
    EXPECT_FALSE(Run());
    EXPECT_EQ(sleeper.slept, 240000u);
    EXPECT_EQ(sleeper.slices, 960u); // 250 ms slices
    EXPECT_EQ(Registrations(*relay_).size(), before + 2);
    EXPECT_EQ(selection.registrationFailedMessages, 1);
    EXPECT_FALSE(busy);
}

TEST_F(RegisterAgentTest, StopRequestEndsAtOnce) {
    control.SetStopRequest(RegistrationFailure);
    const std::size_t before = Registrations(*relay_).size();
    busy = true;
    EXPECT_FALSE(Run());
    EXPECT_EQ(selection.registrationFailedMessages, 1);
    EXPECT_EQ(Registrations(*relay_).size(), before);
    // A busy flag the caller had set stays set.
    EXPECT_TRUE(busy);
}

TEST_F(RegisterAgentTest, DelayedStartRestartsASelectionUnderWay) {
    RegistrationOptionValues().strings[13] = "http://127.0.0.1:1";
    RegistrationOptionValues().numeric[37] = 3;
    Start();
    EXPECT_FALSE(Work()); // under way: the primary is retried later
    ASSERT_FALSE(selector().IsIdle());
    sleeper.stopAfter = 1;
    // Delayed: a fresh selection, which waits its 60 s and registers nothing meanwhile.
    const std::size_t before = Registrations(*relay_).size();
    EXPECT_FALSE(Run(true));
    EXPECT_TRUE(selection.SelectLogged("Initiating delayed registration"));
    EXPECT_EQ(Registrations(*relay_).size(), before);
}

// A relay that answers garbage or breaks the connection: every attempt fails and is retried on
// the selection's schedule, round after round, until the agent stops; nothing is taken for a
// registration. The answer carries a body here, so that a reset after the head or in the body
// always cuts it: a reset after a whole answer of no body would leave a complete answer, taken
// or lost as the reset happens to overtake it. The faults that pad a body do not apply.
struct RelayFault {
    const char* name;
    const char* kind;
    std::vector<std::pair<std::string, std::string>> parameters;
};

class RegisterAgentFaultTest : public RegisterAgentTest,
                               public ::testing::WithParamInterface<RelayFault> {
protected:
    void SetUp() override {
        RegisterAgentTest::SetUp();
        relay_->Set("marker", "Content1");
    }
    void TearDown() override {
        relay_->ClearFaults();
        RegisterAgentTest::TearDown();
    }
};

TEST_P(RegisterAgentFaultTest, EveryRoundFailsAndIsRetriedAfterThePause) {
    const RelayFault& fault = GetParam();
    relay_->ArmFault("*", fault.kind, "always", fault.parameters);
    sleeper.clock = &selection.now;
    sleeper.stopAfter = 3 * cRegistrationRoundPauseMilliseconds;
    const std::size_t before = relay_->Requests().size();
    EXPECT_FALSE(Run()) << ::testing::PrintToString(selection.log);
    EXPECT_EQ(sleeper.slept, 3 * cRegistrationRoundPauseMilliseconds);
    EXPECT_GE(relay_->Requests().size(), before + 2);
    EXPECT_EQ(options().ComputerId(), 0u);
    EXPECT_FALSE(busy);
}

// The same answer without a fault registers: the rounds above fail for their fault alone.
TEST_F(RegisterAgentFaultTest, TheAnswerWithABodyRegistersWithoutAFault) {
    ASSERT_TRUE(Run()) << ::testing::PrintToString(selection.log);
    EXPECT_NE(options().ComputerId(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RegisterAgentFaultTest,
    ::testing::Values(RelayFault{"ServerError", "status", {{"status", "500"}}},
                      RelayFault{"GarbageWithStatus200", "status", {{"status", "200"}}},
                      RelayFault{"WrongLength", "bad-length", {}},
                      RelayFault{"ResetAtAccept", "reset-accept", {}},
                      RelayFault{"ResetAfterHead", "reset-head", {}},
                      RelayFault{"ResetInBody", "reset-body", {}}),
    [](const ::testing::TestParamInfo<RelayFault>& info) { return std::string(info.param.name); });

// End to end over the loopback relay's deployment: no relay settings, the root measured with
// the machine's ICMP sockets.
TEST_F(RegisterAgentTest, EndToEndRecordsTheRootAtDistanceZero) {
    UnixICMPTransport probe;
    int error = 0;
    const int descriptor = probe.Open(AF_INET, error);
    if (descriptor == -1)
        GTEST_SKIP() << "no ICMP socket on this machine (error " << error
                     << "): run as root or with CAP_NET_RAW to measure the root";
    probe.Close(descriptor);
    RegistrationOptionValues().numeric[32] = 255; // ManualMaximumTTLToPing
    RegistrationOptionValues().numeric[34] = 100; // MaxPingResponseMilliseconds
    ASSERT_TRUE(Run()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.SelectLogged("InnerRelaySelector ROOT: ROOT selected."));
    const HostSelectorEntry& selected = SelectedHostSelectorEntry();
    EXPECT_EQ(selected.address, IPAddressUnified(127, 0, 0, 1));
    EXPECT_EQ(selected.port, relay_->Port());
    EXPECT_EQ(selected.distanceLow, 0);
    EXPECT_EQ(selected.distanceHigh, 0);
}

} // namespace
