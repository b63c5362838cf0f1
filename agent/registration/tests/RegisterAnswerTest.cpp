// The reading of the registration answer: the computer-id value and the report sequence, the
// refusal statuses, the stored identity and versions, the authentication requirement; and the
// server time: the apparent server date's correction and the system clock.
#include "agent/registration/tests/RelayRegistrationFixture.h"

#include "agent/main/ProcessTableBuild.h"

namespace {

using RegisterAnswerTest = RelayRegistrationFixture;

TEST_F(RegisterAnswerTest, ComputerIdValues) {
    struct Case {
        const char* value;
        std::uint32_t nextSequence;
        bool registered;
        std::vector<std::string> calls;
        std::uint32_t nextAfter;
    };
    const Case cases[] = {
        {"123,4,52311", 10, true, {"NotifyRegistrationSuccess"}, 10},
        {"123,4,65534", 10, true, {"NotifyRegistrationSuccess"}, 10},
        {"123,4,52311,1,17", 10, true, {"SetRefreshPending", "NotifyRegistrationSuccess"}, 18},
        {"123,4,52311,1,8", 10, true, {"SetPartialRefresh 9", "NotifyRegistrationSuccess"}, 10},
        {"123,4,52311,1,0", 10, true, {"SetRefreshPending", "NotifyRegistrationSuccess"}, 10},
        {"123,4,52311,1,9", 10, true, {"NotifyRegistrationSuccess"}, 10},
        // The flag must be "0" or "1": the report part is ignored.
        {"123,4,52311,2,17", 10, true, {"NotifyRegistrationSuccess"}, 10},
        // Without a sequence number after the flag the report part is ignored too: no refresh
        // is asked for and the measure log is left alone.
        {"123,4,52311,1,", 10, true, {"NotifyRegistrationSuccess"}, 10},
        {"123,4,52311,1,abc", 10, true, {"NotifyRegistrationSuccess"}, 10},
        {"123,4,52311,0,", 10, true, {"NotifyRegistrationSuccess"}, 10},
        {"0,4,52311", 10, false, {}, 10},
        {"123;4,52311", 10, false, {}, 10},
        {"123,4,0", 10, false, {}, 10},
        {"123,4,65535", 10, false, {}, 10},
        {"123,4", 10, false, {}, 10},
        {"99999999999999999999999,4,52311", 10, false, {}, 10},
        {"", 10, false, {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        services.log.clear();
        services.calls.clear();
        options().SetComputerId(123);
        options().SetReportSequenceNumber(c.nextSequence);
        // An empty setting is the relay's own value; an empty value is sent as a blank header.
        relay_->Set("computerid-value", *c.value ? c.value : " ");
        const Attempt attempt = Register();
        EXPECT_EQ(attempt.registered, c.registered);
        EXPECT_EQ(attempt.badResponse, !c.registered);
        EXPECT_EQ(services.calls, c.calls);
        EXPECT_EQ(options().GetReportSequenceNumber(), c.nextAfter);
        if (c.registered) {
            EXPECT_EQ(options().ComputerId(), 123u);
            EXPECT_EQ(options().ListenPort(),
                      c.value == std::string("123,4,65534") ? 65534 : 52311);
            EXPECT_TRUE(services.LoggedStart("Registered with url '"));
        } else {
            EXPECT_TRUE(services.Logged("RegisterOnce: Bad response format"));
        }
    }
}

TEST_F(RegisterAnswerTest, RefusalsInAnyCase) {
    struct Case {
        const char* status;
        const char* marker;
        const char* line;
        bool rejected, forwardFailed;
    };
    const Case cases[] = {
        {"INVALID sequence NUMBER", "",
         "RegisterOnce: Server requests invalidation of my computer id.", false, false},
        {"", "Error: unknown request type", nullptr, true, false},
        {"", "Error: Different Deployment",
         "RegisterOnce: Response indicates relay is part of a different deployment.", true, false},
        {"relayrejectclient", "", "RegisterOnce: Server rejects client.", true, false},
        {"", "Error: (ForwardRegisterMe)", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + c.marker);
        services.log.clear();
        relay_->Set("status", c.status);
        relay_->Set("marker", c.marker);
        const Attempt attempt = Register();
        EXPECT_FALSE(attempt.registered);
        EXPECT_EQ(attempt.rejected, c.rejected);
        EXPECT_EQ(attempt.forwardFailed, c.forwardFailed);
        if (c.line) {
            EXPECT_TRUE(services.Logged(c.line));
        }
        if (c.forwardFailed) {
            ASSERT_EQ(services.log.size(), 2u) << services.log.back();
            EXPECT_EQ(services.log[1], "Response: Error: (ForwardRegisterMe)  ");
        }
    }
}

TEST_F(RegisterAnswerTest, SignatureStatusesResetTheId) {
    for (const char* status : {"Client Signature Required", "invalid registration signature"}) {
        SCOPED_TRACE(status);
        options().SetComputerId(77);
        control.ClearClientResetPending();
        relay_->Set("status", status);
        EXPECT_FALSE(Register().registered);
        EXPECT_EQ(options().ComputerId(), 0u);
        EXPECT_TRUE(control.GetClientResetPending());
    }
}

TEST_F(RegisterAnswerTest, NewIdIdentityVersionsAndAuthentication) {
    relay_->Set("computerid-value", "5,4,52311");
    relay_->Set("server", " 7;main ");
    relay_->Set("version", " 9.5.1.2 build");
    relay_->Set("relay-version", "9.5.0.0");
    relay_->Set("authenticating", "TRUE");
    relay_->Set("relay-chain", "r:5(relayA)");
    ASSERT_TRUE(Register().registered);
    EXPECT_EQ(options().ComputerId(), 5u);
    EXPECT_TRUE(control.GetClientResetPending());
    EXPECT_NE(
        std::find(services.calls.begin(), services.calls.end(), "SendComputerIdChangeNotice 5"),
        services.calls.end());
    EXPECT_TRUE(services.Logged("Scheduling client reset; Computer id changed to 5"));
    EXPECT_EQ(options().GetServerId(), 7u);
    EXPECT_EQ(options().GetServerName(), "main");
    EXPECT_EQ(options().GetRegistrationServerVersionString(), "9.5.1.2");
    EXPECT_EQ(options().GetRelayVersionString(), "9.5.0.0");
    EXPECT_TRUE(options().GetAuthenticationRequired());
    EXPECT_TRUE(services.Logged("Relay requires client authentication."));
    EXPECT_TRUE(services.Logged("Registration Server version 9.5.1.2 , Relay version 9.5.0.0"));
    EXPECT_FALSE(control.IsUnregistered());

    relay_->Set("server", "x;main");
    relay_->Set("authenticating", "false");
    control.ClearClientResetPending();
    // Required authentication makes the TLS set-up check the relay against a store this test
    // does not have.
    options().SetAuthenticationRequired(false);
    ASSERT_TRUE(Register().registered);
    EXPECT_EQ(options().GetServerId(), 0u);
    EXPECT_EQ(options().GetServerName(), "");
    EXPECT_FALSE(control.GetClientResetPending());
    EXPECT_TRUE(services.Logged("Relay does not require authentication."));
}

TEST_F(RegisterAnswerTest, ForceRefreshAndPersistentConnectionCommands) {
    relay_->Set("forcerefresh", "True");
    ASSERT_TRUE(Register().registered);
    EXPECT_TRUE(control.gatherAllPending);
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "SetRefreshPending"),
              services.calls.end());
    relay_->Set("forcerefresh", "");

    RegistrationOptionValues().boolean[53] = true; // _ZELClient_PersistentConnection_Enabled
    struct Case {
        const char* value;
        const char* line;
    };
    const Case cases[] = {
        {"0", "RegisterOnce: Client is entitled to open a persistent connection."},
        {"3", "RegisterOnce: Client is not eligible for a persistent connection. It will be "
              "served by other clients in this subnet."},
        {"x", "RegisterOnce: Client is not eligible for a persistent connection. It is connected "
              "to the root server or to the local relay, or the connected relay does not have "
              "persistent connection enabled."},
        {"9", "RegisterOnce: Client is not eligible for a persistent connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        services.log.clear();
        relay_->Set("persistent", c.value);
        ASSERT_TRUE(Register().registered);
        EXPECT_TRUE(services.Logged(c.line));
    }
    // The request asks for a persistent connection.
    EXPECT_EQ(LastRegistration().Header("x-zel-persistent-connection"), "1");
}

// After a registration a local relay (or Pellmarch) service asks its parent, the relay at the
// relay-selection port on the loopback address, over TLS, to open its persistent connection; the
// main gather service does not, nor a machine without those services.
TEST_F(RegisterAnswerTest, LocalRelayAsksItsParentForAPersistentConnection) {
    RegistrationOptionValues().boolean[72] = true; // _ZELRelay_PersistentConnection_OpenParent
    options().SetConfiguration(
        false, URLPath(StdToUTF8Ref("127.0.0.1:" + std::to_string(relay_->Port()))));
    relay_->Set("computerid-value", "123,4,52311");
    struct Case {
        const char* name;
        std::vector<const char*> services;
        bool asks;
    };
    const Case cases[] = {
        {"relay", {"exists relay service"}, true},
        {"Pellmarch", {"exists pellmarch service"}, true},
        {"main gather beside a relay",
         {"exists main gather service", "exists relay service"},
         false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.relevance.clear();
        services.debug.clear();
        for (const char* expression : c.services)
            services.relevance[expression] = "True";
        const auto before = relay_->Requests().size();
        ASSERT_TRUE(Register().registered);
        std::vector<RelayRequest> asked;
        const auto requests = relay_->Requests();
        for (auto it = requests.begin() + static_cast<std::ptrdiff_t>(before); it != requests.end();
             ++it)
            if (it->path.find("OpenPersistentConnection") != std::string::npos)
                asked.push_back(*it);
        EXPECT_TRUE(std::find(services.debug.begin(), services.debug.end(),
                              "RegisterOnce: PersistentConnection_OpenParent enabled") !=
                    services.debug.end());
        const bool sent = std::any_of(services.debug.begin(), services.debug.end(), [](auto& l) {
            return l.rfind("RegisterOnce: OpenPersistentConnection request sent. Status: ", 0) == 0;
        });
        EXPECT_EQ(sent, c.asks);
        ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_TRUE(asked[0].tls);
            EXPECT_EQ(asked[0].path, "/OpenPersistentConnection");
            EXPECT_NE(asked[0].target.find("?computer-id=123"), std::string::npos)
                << asked[0].target;
        }
    }
}

TEST_F(RegisterAnswerTest, ServerTimeAgainstTheRelay) {
    relay_->Set("skew", "75");
    ASSERT_TRUE(Register().registered);
    EXPECT_TRUE(services.LoggedStart(
        "Server time is greater than expected.  Increasing apparent server time by "));
    services.log.clear();
    relay_->Set("skew", "-75");
    ASSERT_TRUE(Register().registered);
    EXPECT_TRUE(services.LoggedStart(
        "Server time is less than expected.  Reducing apparent server time by "));
    EXPECT_TRUE(services.clockSets.empty());
}

// Once the clock was set from a registration, later registrations leave it alone: the date is
// not authenticated.
TEST_F(RegisterAnswerTest, SyncToServerTimeSetsTheClockOnce) {
    EXPECT_TRUE(manager.SyncToServerTime());
    EXPECT_TRUE(control.IsForceRegister());
    ASSERT_TRUE(Register().registered);
    ASSERT_EQ(services.clockSets.size(), 1u);
    EXPECT_NEAR(static_cast<double>(services.clockSets[0]),
                static_cast<double>(Instant::Now().Microseconds() / 1000000), 5.0);
    EXPECT_TRUE(services.Logged("Set time from registration server time"));
    relay_->Set("skew", "600");
    ASSERT_TRUE(Register().registered);
    EXPECT_EQ(services.clockSets.size(), 1u);
    EXPECT_TRUE(services.LoggedStart("Server time is greater than expected."));
}

class CorrectTimeTest : public RegistrationFixture {
protected:
    // A handler that read `date` as the answer's "date:" header.
    static std::unique_ptr<RIDezeviHeaderHandler> Answer(const std::string& date) {
        auto handler = std::make_unique<RIDezeviHeaderHandler>(
            U8("test"), std::initializer_list<UStringRef<UTF8>>{});
        const std::string head = "http/1.0 200 ok\r\ndate: " + date + "\r\n";
        handler->ProcessResponseHeader(StdToUTF8Ref(head));
        return handler;
    }
    // 2024-03-05 10:00:00 GMT.
    static constexpr std::int64_t march5 = 1709632800LL * 1000000;
};

TEST_F(CorrectTimeTest, LowerCaseDateAndTheMinuteEitherWay) {
    struct Case {
        std::int64_t aheadSeconds;
        const char* start;
    };
    const Case cases[] = {
        {61, "Server time is greater than expected.  Increasing apparent server time by "},
        {60, nullptr},
        {-60, nullptr},
        {-61, "Server time is less than expected.  Reducing apparent server time by "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aheadSeconds);
        services.log.clear();
        Instant expected(march5 - c.aheadSeconds * 1000000);
        auto answer = Answer("tue, 05 mar 2024 10:00:00 gmt");
        manager.CorrectTime(*answer, false, expected);
        EXPECT_EQ(manager.GetApparentServerDate().Microseconds(), march5);
        if (c.start) {
            EXPECT_TRUE(services.LoggedStart(c.start));
        } else {
            EXPECT_TRUE(services.log.empty()) << services.log.front();
        }
    }
    // The apparent date runs on the monotonic clock from there.
    services.monotonic += 2500;
    EXPECT_EQ(manager.GetApparentServerDate().Microseconds(), march5 + 2500000);
}

// A date before 1970, or one that does not read, is no date: the apparent date and the stored
// clock shift stay, nothing is written and nothing is thrown.
TEST_F(CorrectTimeTest, DatesBefore1970AndUnreadableDatesAreIgnored) {
    Instant expected(march5);
    auto first = Answer("Tue, 05 Mar 2024 10:00:00 GMT");
    manager.CorrectTime(*first, false, expected);
    const std::int64_t before = manager.GetApparentServerDate().Microseconds();
    const TimeInterval shift = options().GetLastKnownClockShift();
    for (const char* date : {"Fri, 01 Jan 1960 00:00:00 GMT", "Thu, 01 Jan 1970 00:00:00 GMT",
                             "not a date", "Tue, 45 Mar 2024 99:00:00 GMT"}) {
        SCOPED_TRACE(date);
        auto answer = Answer(date);
        EXPECT_NO_THROW(manager.CorrectTime(*answer, true, expected));
        EXPECT_EQ(manager.GetApparentServerDate().Microseconds(), before);
        EXPECT_EQ(options().GetLastKnownClockShift().Microseconds(), shift.Microseconds());
        EXPECT_TRUE(services.clockSets.empty());
    }
}

TEST_F(CorrectTimeTest, ExpiryAgainstTheApparentDate) {
    Instant expected(march5);
    auto answer = Answer("Tue, 05 Mar 2024 10:00:00 GMT");
    manager.CorrectTime(*answer, false, expected);
    EXPECT_TRUE(manager.IsExpired(U8("Tue, 05 Mar 2024 10:00:00 GMT"), true));
    EXPECT_TRUE(manager.IsExpired(U8("Tue, 05 Mar 2024 09:59:59 GMT"), true));
    EXPECT_FALSE(manager.IsExpired(U8("Tue, 05 Mar 2024 10:00:01 GMT"), true));
}

TEST_F(CorrectTimeTest, StartDateTakesTheStoredShift) {
    options().SetLastKnownClockShift(TimeInterval(-3600LL * 1000000));
    manager = RegistrationManager();
    EXPECT_EQ(manager.GetApparentServerDate().Microseconds(),
              services.now.Microseconds() + 3600LL * 1000000);
}

// The agent's clock hook reads the apparent server date once the manager exists.
TEST_F(CorrectTimeTest, AgentClockIsTheApparentServerDate) {
    RegistrationManager::The();
    Instant expected(march5);
    auto answer = Answer("Tue, 05 Mar 2024 10:00:00 GMT");
    manager.CorrectTime(*answer, false, expected);
    EXPECT_EQ(ProcessTableClock().Microseconds(), march5);
    SetProcessTableClock(nullptr);
}

} // namespace
